/*
 * Finds where the screen sits, centred and keeping its shape, inside a window of any size, and
 * maps window points back to screen pixels through that same rectangle, so the pointer lands on
 * the pixel drawn under it. A window or screen size of zero or less gives an empty rectangle, and
 * window_to_screen then maps every point to pixel (0, 0).
 */
#include "platform/backend/screen_fit.h"

#include <algorithm>
#include <strings.h>

namespace backend {

Fit fit_from_name(const char* name)
{
    if (name && strcasecmp(name, "whole") == 0)
        return Fit::Whole;
    if (name && strcasecmp(name, "sharp") == 0)
        return Fit::Sharp;
    return Fit::Smooth;
}

FitRect fit_screen(int out_w, int out_h, int screen_w, int screen_h, Fit fit)
{
    FitRect r;
    if (out_w <= 0 || out_h <= 0 || screen_w <= 0 || screen_h <= 0)
        return r;
    // This is 0 when the window is smaller than the screen either way, and Whole then falls to the
    // proportional fit: a 320x240 window with a 640x480 screen gives 320x240.
    int whole = std::min(out_w / screen_w, out_h / screen_h);
    if (fit == Fit::Whole && whole >= 1) {
        r.width = screen_w * whole;
        r.height = screen_h * whole;
    } else if (static_cast<int64_t>(out_w) * screen_h <= static_cast<int64_t>(out_h) * screen_w) {
        // The window is narrower than the screen's shape: full width, bars above and below.
        r.width = out_w;
        // The 64-bit products keep large sizes from overflowing, and max(1, ...) keeps a very flat
        // window from giving a zero height.
        r.height = std::max(1, static_cast<int>(static_cast<int64_t>(out_w) * screen_h / screen_w));
    } else {
        r.height = out_h;
        r.width = std::max(1, static_cast<int>(static_cast<int64_t>(out_h) * screen_w / screen_h));
    }
    r.x = (out_w - r.width) / 2;
    r.y = (out_h - r.height) / 2;
    // The rectangle is exact when it is the screen times one whole factor in both directions
    // (1280x960 is 2 and 2), so Smooth draws it unfiltered.
    bool exact = r.width % screen_w == 0 && r.height % screen_h == 0 && r.width / screen_w == r.height / screen_h;
    r.filtered = fit == Fit::Smooth && !exact;
    return r;
}

void window_to_screen(const FitRect& r, int screen_w, int screen_h, int wx, int wy, int& sx, int& sy)
{
    if (r.width <= 0 || r.height <= 0) {
        sx = sy = 0;
        return;
    }
    // Floor division, so that a point just left of or above the screen does not round onto its edge.
    auto scale = [](int v, int from, int to) {
        int64_t n = static_cast<int64_t>(v) * to;
        // For negative n this rounds toward minus infinity: wx - r.x = -140 with width 1440 gives
        // -63 here, which the clamp then makes 0.
        return static_cast<int>(n >= 0 ? n / from : -((-n + from - 1) / from));
    };
    sx = std::clamp(scale(wx - r.x, r.width, screen_w), 0, screen_w - 1);
    sy = std::clamp(scale(wy - r.y, r.height, screen_h), 0, screen_h - 1);
}

} // namespace backend
