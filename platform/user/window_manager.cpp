// Starting and stopping the windowing services, the screen surface and presenting it.
#include "platform/user/window_manager.h"

#include "platform/backend/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/profile.h"
#include "platform/user/controls_internal.h"
#include "platform/user/input_state.h"
#include "platform/user/paint_state.h"
#include "platform/user/queue_state.h"
#include "platform/user/timer_state.h"
#include "platform/user/window_internal.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>

namespace user {

namespace {

std::unique_ptr<State> g_state;
bool g_starting = false;
int g_wanted_width = 0;
int g_wanted_height = 0;

void screen_size_from_profile(int& width, int& height)
{
    width = static_cast<int>(GetProfileInt("Screen", "Width", kDefaultScreenWidth));
    height = static_cast<int>(GetProfileInt("Screen", "Height", kDefaultScreenHeight));
    if (width < 320 || width > 4096)
        width = kDefaultScreenWidth;
    if (height < 200 || height > 4096)
        height = kDefaultScreenHeight;
}

// A window realized a palette that changed the system palette: every top-level window hears it (the
// one that realized it too, which knows itself by wParam), so each can realize its own again.
void tell_palette_changed(HDC hdc)
{
    if (!g_state)
        return;
    HWND from = top_level_of(gdi::window_of_dc(hdc));
    Window* d = find_window(g_state->desktop);
    std::vector<HWND> tops = d ? d->children : std::vector<HWND> {};
    for (HWND h : tops)
        SendMessage(h, WM_PALETTECHANGED, from, 0);
}

} // namespace

State::State()
    : input(std::make_unique<InputState>())
    , painting(std::make_unique<PaintState>())
    , queue(std::make_unique<QueueState>())
    , timers(std::make_unique<TimerState>())
{
}

// The backend goes first (it is declared last), before the surfaces it presents. With
// DRAVIK_SCREENSHOT set, what the user saw last is saved before it goes (for problem reports and tests).
State::~State()
{
    const char* path = std::getenv("DRAVIK_SCREENSHOT");
    if (path && *path && backend && !backend->save_view(path))
        std::fprintf(stderr, "dravik: the screen could not be saved as %s\n", path);
}

PaintState::~PaintState()
{
    if (screen) {
        gdi::set_screen_surface(nullptr);
        cairo_surface_destroy(screen);
    }
    if (frame)
        cairo_surface_destroy(frame);
}

InputState& input_state() { return *state().input; }
PaintState& paint_state() { return *state().painting; }
QueueState& queue_state() { return *state().queue; }
TimerState& timer_state() { return *state().timers; }

uint64_t now_ms() { return kernel::clock().milliseconds(); }

void set_screen_size(int width, int height)
{
    g_wanted_width = width;
    g_wanted_height = height;
}

bool started() { return g_state != nullptr && !g_starting; }

void start()
{
    if (g_state)
        return;
    g_starting = true;
    g_state = std::make_unique<State>();
    State& s = *g_state;
    if (g_wanted_width > 0 && g_wanted_height > 0) {
        paint_state().screen_width = g_wanted_width;
        paint_state().screen_height = g_wanted_height;
    } else {
        screen_size_from_profile(paint_state().screen_width, paint_state().screen_height);
    }
    paint_state().screen
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, paint_state().screen_width, paint_state().screen_height);
    paint_state().frame
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, paint_state().screen_width, paint_state().screen_height);
    gdi::set_screen_surface(paint_state().screen);
    gdi::set_screen_size(paint_state().screen_width, paint_state().screen_height);

    backend::BackendKind kind = backend::selected_backend();
    char fit[16] = {};
    GetProfileString("Screen", "Scaling", "smooth", fit, sizeof fit);
    s.backend = backend::make_backend(
        kind, paint_state().screen_width, paint_state().screen_height, backend::fit_from_name(fit));
    if (!s.backend) {
        std::fprintf(stderr, "dravik: the display could not be opened; using the headless screen\n");
        s.backend = backend::make_backend(
            backend::BackendKind::Headless, paint_state().screen_width, paint_state().screen_height);
    }
    s.backend->set_screen(paint_state().screen);
    place_mouse(
        static_cast<int16_t>(paint_state().screen_width / 2), static_cast<int16_t>(paint_state().screen_height / 2));
    g_starting = false;

    // The desktop: the parent of every top-level window, painted in the background colour.
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
    wc.lpszClassName = "#32769";
    wc.style = CS_GLOBALCLASS;
    RegisterClass(&wc);
    s.desktop
        = CreateWindow("#32769", "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, static_cast<int16_t>(paint_state().screen_width),
            static_cast<int16_t>(paint_state().screen_height), 0, 0, 0, nullptr);
    paint_state().cursor = system_cursor(IDC_ARROW);
    ShowWindow(s.desktop, SW_SHOWNA);
    gdi::set_palette_changed_handler(tell_palette_changed);
    // The standard controls are there from the start, so a program can create a "BUTTON" or a
    // "LISTBOX" of its own before any dialog has run.
    register_standard_controls();
}

void shutdown()
{
    if (!g_state)
        return;
    State& s = *g_state;
    // Top-level windows first, then the desktop.
    std::vector<HWND> tops;
    if (Window* d = find_window(s.desktop))
        tops = d->children;
    for (HWND h : tops)
        DestroyWindow(h);
    if (s.desktop)
        DestroyWindow(s.desktop);
    for (WindowDc& dc : paint_state().dcs)
        DeleteDC(dc.hdc);
    paint_state().dcs.clear();
    if (s.caret.bitmap)
        s.caret.bitmap = 0;
    // The surfaces and the backend go with the state.
    g_state.reset();
    reset_system_values();
}

State& state()
{
    if (!g_state)
        start();
    return *g_state;
}

Window* find_window(HWND hwnd)
{
    if (!g_state || !hwnd)
        return nullptr;
    return g_state->by_handle[hwnd];
}

bool is_top_level(const Window& w) { return w.parent == state().desktop || w.parent == 0; }

HWND top_level_of(HWND hwnd)
{
    Window* w = find_window(hwnd);
    while (w && (w->style & WS_CHILD)) {
        Window* p = find_window(w->parent);
        if (!p || p->handle == state().desktop)
            break;
        w = p;
    }
    return w ? w->handle : 0;
}

cairo_surface_t* screen_surface() { return paint_state().screen; }
int screen_width() { return paint_state().screen_width; }
int screen_height() { return paint_state().screen_height; }

bool save_screen_png(const char* path)
{
    cairo_surface_t* s = screen_surface();
    cairo_surface_flush(s);
    return cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
}

uint32_t screen_pixel(int x, int y)
{
    cairo_surface_t* s = screen_surface();
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
        return 0xFFFFFFFFu;
    cairo_surface_flush(s);
    const uint8_t* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0x00FFFFFFu;
}

backend::HeadlessBackend* headless() { return dynamic_cast<backend::HeadlessBackend*>(state().backend.get()); }

backend::Backend& current_backend() { return *state().backend; }

void mark_screen_changed()
{
    if (g_state)
        g_state->painting->screen_changed = true;
}

void present_changes(bool at_once)
{
    PaintState& p = paint_state();
    if (!p.screen_changed || !current_backend().has_viewer())
        return;
    if (at_once || now_ms() - p.last_present >= 30)
        present();
}

void present()
{
    PaintState& pa = paint_state();
    State& s = state();
    cairo_surface_flush(pa.screen);
    cairo_t* cr = cairo_create(pa.frame);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, pa.screen, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (pa.cursor_count >= 0 && pa.cursor)
        draw_cursor(pa.frame, pa.cursor, mouse_position().x, mouse_position().y);
    cairo_surface_flush(pa.frame);
    s.backend->present(pa.frame);
    pa.screen_changed = false;
    pa.last_present = now_ms();
}

int pump_messages()
{
    int count = 0;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT)
            break;
        // A paint message is made from the update regions, not taken from the queue: looking for it a
        // second time to remove it would only walk the windows again.
        if (msg.message != WM_PAINT)
            PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++count;
    }
    return count;
}

} // namespace user
