// Opens the demonstration's windows in the SDL2 window, lets them paint and show, then takes a
// screenshot of the whole X display and writes it as PNG. It prints where, on the window manager's
// screen, the active and the inactive caption lie, so that a test can look for their colours.
//
// With --click it then finds the screen on the display, clicks the inactive window's caption through
// the X server as a hand would, and prints where the window manager saw the pointer ("pointer X Y"),
// where it was meant to be ("clicked X Y") and whether that window became the active one
// ("activated 0|1"). With --wait it waits on the idle screen until it is closed or sent SIGTERM. With
// --type it presses keys through the X server under whatever keyboard layout the server has (o-umlaut,
// z, Shift+2, dead circumflex then e, AltGr+E, Ctrl+C) and prints each character the main window
// receives ("char|syschar CODE SCAN", in hex) and the key-downs of C ("keydown VK SCAN"). Run under
// xvfb-run by the screen tests.
#include "platform/backend/backend.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tools/window_demo/demo_windows.h"
#include "tools/window_demo/screen_check/x11_screenshot.h"

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

// The check drives the host's display stack (SDL with the X and session-bus libraries it loads and
// unloads at run time), which keeps allocations of its own until the process ends, in libraries no
// longer mapped when the leak checker of the sanitizer build looks. The platform's own clean-up at exit
// is checked by the headless tests; here the leak checker stays out.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

void let_it_show()
{
    // Let the X server map the window and the loop paint and present, for about half a second.
    for (int i = 0; i < 25; ++i) {
        user::pump_messages();
        user::present();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

uint32_t pixel(cairo_surface_t* s, int x, int y)
{
    const uint8_t* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
}

// Clicks a screen point where the display shows it: the screen's corner is the display's first pixel
// of the desktop colour, its scale the run of that colour along the top row.
bool click_screen_point(cairo_surface_t* shot, int x, int y)
{
    const uint32_t desktop = 0x008080;
    int width = cairo_image_surface_get_width(shot);
    int height = cairo_image_surface_get_height(shot);
    int ox = -1, oy = -1;
    for (int yy = 0; yy < height && ox < 0; ++yy)
        for (int xx = 0; xx < width; ++xx)
            if (pixel(shot, xx, yy) == desktop) {
                ox = xx;
                oy = yy;
                break;
            }
    if (ox < 0)
        return false;
    int screen_w = user::screen_width();
    int scale = 1;
    while (ox + screen_w * (scale + 1) <= width && pixel(shot, ox + screen_w * (scale + 1) - 1, oy) == desktop)
        ++scale;
    return screen_check::click_x_display(ox + x * scale + scale / 2, oy + y * scale + scale / 2);
}

// Presses the keys of the German layout's check and prints what the main window gets of them.
int type_keys(HWND main)
{
    SetFocus(main);
    const char* const chords[]
        = { "odiaeresis", "z", "Shift_L+2", "dead_circumflex", "e", "ISO_Level3_Shift+e", "Control_L+c" };
    if (!screen_check::press_x_keys(chords, static_cast<int>(std::size(chords)))) {
        std::fprintf(stderr, "sdl_screen_check: no test extension to type with\n");
        return 7;
    }
    for (int i = 0; i < 25; ++i) {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            unsigned scan = (static_cast<uint32_t>(msg.lParam) >> 16) & 0xFF;
            if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
                std::printf("%s %02x %02x\n", msg.message == WM_CHAR ? "char" : "syschar",
                    static_cast<unsigned>(msg.wParam), scan);
            else if (msg.message == WM_KEYDOWN && msg.wParam == 'C')
                std::printf("keydown %02x %02x\n", static_cast<unsigned>(msg.wParam), scan);
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        user::present();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    user::shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sdl_screen_check OUT.png [--click | --wait | --type]\n");
        return 2;
    }
    bool click = argc > 2 && std::strcmp(argv[2], "--click") == 0;
    bool wait = argc > 2 && std::strcmp(argv[2], "--wait") == 0;
    bool type = argc > 2 && std::strcmp(argv[2], "--type") == 0;
    backend::select_backend(backend::BackendKind::Sdl);
    user::start();
    if (user::headless()) {
        std::fprintf(stderr, "sdl_screen_check: no SDL display\n");
        return 3;
    }
    demo::DemoWindows w = demo::open_demo_windows();
    let_it_show();
    if (type)
        return type_keys(w.main);
    if (wait) {
        // An idle screen until the user closes the window or the program is asked to end (SIGTERM).
        std::printf("ready\n");
        std::fflush(stdout);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        user::shutdown();
        return 0;
    }
    cairo_surface_t* shot = screen_check::grab_x_display();
    if (!shot) {
        std::fprintf(stderr, "sdl_screen_check: no X display to grab\n");
        return 4;
    }
    if (cairo_surface_write_to_png(shot, argv[1]) != CAIRO_STATUS_SUCCESS)
        return 5;
    int frame = GetSystemMetrics(SM_CXFRAME);
    int box = GetSystemMetrics(SM_CXSIZE);
    HWND inactive = 0;
    POINT target {};
    for (HWND h : { w.main, w.side }) {
        RECT r;
        GetWindowRect(h, &r);
        POINT at { static_cast<int16_t>(r.left + frame + box + 4), static_cast<int16_t>(r.top + frame + 4) };
        std::printf("%s %d %d\n", h == GetActiveWindow() ? "active" : "inactive", at.x, at.y);
        if (h != GetActiveWindow()) {
            inactive = h;
            target = at;
        }
    }
    if (click) {
        if (!click_screen_point(shot, target.x, target.y)) {
            std::fprintf(stderr, "sdl_screen_check: no test extension to click with\n");
            return 6;
        }
        let_it_show();
        POINT pointer {};
        GetCursorPos(&pointer);
        std::printf("pointer %d %d\nclicked %d %d\nactivated %d\n", pointer.x, pointer.y, target.x, target.y,
            GetActiveWindow() == inactive ? 1 : 0);
    }
    cairo_surface_destroy(shot);
    std::printf("screen %d %d\n", user::screen_width(), user::screen_height());
    user::shutdown();
    return 0;
}
