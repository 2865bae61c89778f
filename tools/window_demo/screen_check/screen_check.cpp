// Opens the demonstration's windows in the SDL2 window, lets them paint and show, then takes a
// screenshot of the whole X display and writes it as PNG. It prints where, on the window manager's
// screen, the active and the inactive caption lie, so that a test can look for their colours.
// Run under xvfb-run by the backend tests.
#include "platform/backend/backend.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tools/window_demo/demo_windows.h"
#include "tools/window_demo/screen_check/x11_screenshot.h"

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <thread>

// The check drives the host's display stack (SDL with the X and session-bus libraries it loads and
// unloads at run time), which keeps allocations of its own until the process ends, in libraries no
// longer mapped when the leak checker of the sanitizer build looks. The platform's own clean-up at exit
// is checked by the headless tests; here the leak checker stays out.
extern "C" int __lsan_is_turned_off() { return 1; }

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sdl_screen_check OUT.png\n");
        return 2;
    }
    backend::select_backend(backend::BackendKind::Sdl);
    user::start();
    if (user::headless()) {
        std::fprintf(stderr, "sdl_screen_check: no SDL display\n");
        return 3;
    }
    demo::DemoWindows w = demo::open_demo_windows();
    // Let the X server map the window and the loop paint and present, for about half a second.
    for (int i = 0; i < 25; ++i) {
        user::pump_messages();
        user::present();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    cairo_surface_t* shot = screen_check::grab_x_display();
    if (!shot) {
        std::fprintf(stderr, "sdl_screen_check: no X display to grab\n");
        return 4;
    }
    if (cairo_surface_write_to_png(shot, argv[1]) != CAIRO_STATUS_SUCCESS)
        return 5;
    cairo_surface_destroy(shot);
    int frame = GetSystemMetrics(SM_CXFRAME);
    int box = GetSystemMetrics(SM_CXSIZE);
    for (HWND h : { w.main, w.side }) {
        RECT r;
        GetWindowRect(h, &r);
        std::printf(
            "%s %d %d\n", h == GetActiveWindow() ? "active" : "inactive", r.left + frame + box + 4, r.top + frame + 4);
    }
    std::printf("screen %d %d\n", user::screen_width(), user::screen_height());
    user::shutdown();
    return 0;
}
