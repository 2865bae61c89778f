// Starting and stopping the windowing services, the screen surface and presenting it.
#include "platform/user/window_manager.h"

#include "platform/backend/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/profile.h"
#include "platform/user/controls_internal.h"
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

} // namespace

State::~State()
{
    // The backend goes before the surfaces it presents.
    backend.reset();
    if (screen) {
        gdi::set_screen_surface(nullptr);
        cairo_surface_destroy(screen);
    }
    if (frame)
        cairo_surface_destroy(frame);
}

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
        s.screen_width = g_wanted_width;
        s.screen_height = g_wanted_height;
    } else {
        screen_size_from_profile(s.screen_width, s.screen_height);
    }
    s.screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.screen_width, s.screen_height);
    s.frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.screen_width, s.screen_height);
    gdi::set_screen_surface(s.screen);
    gdi::set_screen_size(s.screen_width, s.screen_height);

    backend::BackendKind kind = backend::selected_backend();
    s.backend = backend::make_backend(kind, s.screen_width, s.screen_height);
    if (!s.backend) {
        std::fprintf(stderr, "dravik: the display could not be opened; using the headless screen\n");
        s.backend = backend::make_backend(backend::BackendKind::Headless, s.screen_width, s.screen_height);
    }
    s.backend->set_screen(s.screen);
    s.mouse_x = static_cast<int16_t>(s.screen_width / 2);
    s.mouse_y = static_cast<int16_t>(s.screen_height / 2);
    g_starting = false;

    // The desktop: the parent of every top-level window, painted in the background colour.
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
    wc.lpszClassName = "#32769";
    wc.style = CS_GLOBALCLASS;
    RegisterClass(&wc);
    s.desktop = CreateWindow("#32769", "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, static_cast<int16_t>(s.screen_width),
        static_cast<int16_t>(s.screen_height), 0, 0, 0, nullptr);
    s.cursor = system_cursor(IDC_ARROW);
    ShowWindow(s.desktop, SW_SHOWNA);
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
    for (WindowDc& dc : s.dcs)
        DeleteDC(dc.hdc);
    s.dcs.clear();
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
    auto it = g_state->windows.find(hwnd);
    return it == g_state->windows.end() ? nullptr : it->second.get();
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

cairo_surface_t* screen_surface() { return state().screen; }
int screen_width() { return state().screen_width; }
int screen_height() { return state().screen_height; }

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
        g_state->screen_changed = true;
}

void present()
{
    State& s = state();
    cairo_surface_flush(s.screen);
    cairo_t* cr = cairo_create(s.frame);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, s.screen, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (s.cursor_count >= 0 && s.cursor)
        draw_cursor(s.frame, s.cursor, s.mouse_x, s.mouse_y);
    cairo_surface_flush(s.frame);
    s.backend->present(s.frame);
    s.screen_changed = false;
    s.last_present = now_ms();
}

int pump_messages()
{
    int count = 0;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT)
            break;
        PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++count;
    }
    return count;
}

} // namespace user
