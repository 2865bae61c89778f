/*
 * Chooses and makes the screen backend. An explicit select_backend() choice wins; otherwise
 * DRAVIK_BACKEND decides on each call. make_backend wraps either backend in the environment's
 * input-script replayer. save_fitted draws a frame scaled into a fit rectangle on a black image of
 * the output size and writes it as PNG.
 */
#include "platform/backend/backend.h"

#include "platform/backend/headless.h"
#include "platform/backend/input_script.h"
#include "platform/backend/sdl_backend.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace backend {

namespace {

BackendKind g_kind = BackendKind::Default;

} // namespace

void select_backend(BackendKind kind) { g_kind = kind; }

BackendKind selected_backend()
{
    // With Default selected, the environment is read afresh on each call.
    if (g_kind != BackendKind::Default)
        return g_kind;
    const char* env = std::getenv("DRAVIK_BACKEND");
    // Compared without case, so "SDL" works too. An unset variable or any other value, "headless"
    // included, gives the headless screen.
    if (env && strcasecmp(env, "sdl") == 0)
        return BackendKind::Sdl;
    return BackendKind::Headless;
}

std::unique_ptr<Backend> make_backend(BackendKind kind, int width, int height, Fit fit)
{
    if (kind == BackendKind::Default)
        kind = selected_backend();
    // A recorded input script is replayed through whichever backend the run has.
    if (kind == BackendKind::Sdl)
        return with_input_script_from_environment(make_sdl_backend(width, height, fit));
    return with_input_script_from_environment(std::make_unique<HeadlessBackend>());
}

const char* screenshot_path()
{
    const char* path = std::getenv("DRAVIK_SCREENSHOT");
    return path && *path ? path : "dravik-screen.png";
}

bool save_fitted(cairo_surface_t* frame, int out_w, int out_h, const FitRect& r, const char* path)
{
    // A missing frame or any non-positive size writes nothing and gives false.
    if (!frame || out_w <= 0 || out_h <= 0 || r.width <= 0 || r.height <= 0)
        return false;
    cairo_surface_flush(frame);
    cairo_surface_t* view = cairo_image_surface_create(CAIRO_FORMAT_RGB24, out_w, out_h);
    cairo_t* cr = cairo_create(view);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // The black fill shows wherever the fit rectangle leaves the output uncovered.
    cairo_paint(cr);
    cairo_translate(cr, r.x, r.y);
    // The scale maps the frame onto r: a 640x480 frame into a 1280x960 rectangle scales by 2 in
    // each direction.
    cairo_scale(cr, static_cast<double>(r.width) / cairo_image_surface_get_width(frame),
        static_cast<double>(r.height) / cairo_image_surface_get_height(frame));
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), r.filtered ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(view, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(view);
    return ok;
}

} // namespace backend
