/*
 * Captures the X root window into a cairo image, and sends fake pointer and key events through the
 * X test extension. Each function opens and closes its own display connection. The two input
 * functions load libXtst at run time and return false when the library, a symbol or the display is
 * missing. They call XSync after every fake event, so the server handles each one before the next
 * is sent.
 */
#include "tools/window_demo/screen_check/x11_screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>
#include <dlfcn.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace screen_check {

cairo_surface_t* grab_x_display()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    Window root = DefaultRootWindow(display);
    XWindowAttributes attrs;
    XGetWindowAttributes(display, root, &attrs);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attrs.width),
        static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(display);
        return nullptr;
    }
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, attrs.width, attrs.height);
    unsigned char* data = cairo_image_surface_get_data(out);
    int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < attrs.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < attrs.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            // The fixed shifts read the channel bytes of a 24-bit TrueColor pixel whose masks are
            // 0xFF0000, 0xFF00 and 0xFF. For example, 0x008080 gives r 0, g 0x80 and b 0x80.
            uint32_t r = static_cast<uint32_t>((p & image->red_mask) >> 16) & 0xFF;
            uint32_t g = static_cast<uint32_t>((p & image->green_mask) >> 8) & 0xFF;
            uint32_t b = static_cast<uint32_t>(p & image->blue_mask) & 0xFF;
            // Alpha is forced to opaque, so the premultiplied ARGB32 values equal the plain RGB
            // ones.
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    // The pixels were written straight into the surface's memory, and this tells cairo they
    // changed.
    cairo_surface_mark_dirty(out);
    XDestroyImage(image);
    XCloseDisplay(display);
    return out;
}

bool click_x_display(int x, int y)
{
    // The extension's library is part of every X client installation; its development headers are not,
    // so its three calls are looked up by name.
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!lib)
        return false;
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned int, int, unsigned long);
    auto motion = reinterpret_cast<Motion>(dlsym(lib, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<Button>(dlsym(lib, "XTestFakeButtonEvent"));
    Display* display = motion && button ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        dlclose(lib);
        return false;
    }
    // A screen of -1 means the current screen, and a delay of 0 sends the event at once.
    motion(display, -1, x, y, 0);
    XSync(display, False);
    // Button 1 is pressed and then released, each step synced, which makes one left click at (x,
    // y).
    button(display, 1, True, 0);
    XSync(display, False);
    button(display, 1, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
    dlclose(lib);
    return true;
}

bool press_x_keys(const char* const* chords, int count)
{
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!lib)
        return false;
    using Key = int (*)(Display*, unsigned int, int, unsigned long);
    auto key = reinterpret_cast<Key>(dlsym(lib, "XTestFakeKeyEvent"));
    Display* display = key ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        dlclose(lib);
        return false;
    }
    // The keyboard's focus follows the pointer when no window manager runs: the pointer goes to the
    // display's centre, where the SDL window opens.
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    // The pointer move is optional; without it the keys are still sent wherever the focus is.
    if (auto motion = reinterpret_cast<Motion>(dlsym(lib, "XTestFakeMotionEvent"))) {
        Screen* screen = DefaultScreenOfDisplay(display);
        motion(display, -1, WidthOfScreen(screen) / 2, HeightOfScreen(screen) / 2, 0);
        XSync(display, False);
    }
    bool all = true;
    // The loop stops at the first chord with an unknown symbol. Chords before it have already been
    // typed, yet the result is false.
    for (int i = 0; i < count && all; ++i) {
        std::vector<KeyCode> codes;
        std::istringstream names(chords[i]);
        std::string name;
        // A chord is split on '+', so "Shift_L+2" gives Shift_L and then 2, in press order.
        while (std::getline(names, name, '+')) {
            KeySym sym = XStringToKeysym(name.c_str());
            // Both a name X does not know and a symbol on no key of the current layout give
            // keycode 0.
            KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
            if (!code) {
                all = false;
                break;
            }
            codes.push_back(code);
        }
        if (!all)
            break;
        // A hand's pace between the key events: the desktop's input method composes by time too.
        auto send = [&](KeyCode c, bool press) {
            key(display, c, press ? True : False, 0);
            XSync(display, False);
            // Each event is followed by 15 ms, so a two-key chord takes about 60 ms.
            usleep(15000);
        };
        for (KeyCode c : codes)
            send(c, true);
        // Keys are released in reverse order, so for "Control_L+c" the c goes up while Control is
        // still held.
        for (auto c = codes.rbegin(); c != codes.rend(); ++c)
            send(*c, false);
    }
    XCloseDisplay(display);
    dlclose(lib);
    return all;
}

} // namespace screen_check
