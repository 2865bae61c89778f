// The window manager's own face for the platform's other parts, tools and tests: starting and
// stopping the windowing services, the screen, and pumping the queue. The program itself uses only the
// system's calls in user.h.
#pragma once

#include "platform/backend/backend.h"
#include "platform/types.h"

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace backend {
class HeadlessBackend;
}

namespace user {

constexpr int kDefaultScreenWidth = 640;
constexpr int kDefaultScreenHeight = 480;

// Sets the size of the virtual screen for the next start (the program's command line or profile).
// Without it the profile's [Screen] Width and Height are used, else 640 x 480.
void set_screen_size(int width, int height);

// Starts the windowing services if they are not running (every call in user.h does this itself).
void start();
// Destroys every window, forgets the queue, timers, focus, capture, caret and hooks, and closes the
// backend, so that the next call starts afresh (tests use it between cases).
void shutdown();
bool started();

// The screen surface (ARGB32) that windows are drawn on.
cairo_surface_t* screen_surface();
int screen_width();
int screen_height();
// Writes the screen to a PNG file; false on failure.
bool save_screen_png(const char* path);
// Reads one pixel of the screen as 0x00RRGGBB.
uint32_t screen_pixel(int x, int y);

// The headless backend in use, or null when another one runs.
backend::HeadlessBackend* headless();
backend::Backend& current_backend();

// Dispatches every message that is waiting, the paint messages and due timers included, without
// waiting; stops at WM_QUIT, which stays queued. Returns the number of messages dispatched.
int pump_messages();

// Shows the screen through the backend now (the loops do it themselves before they wait).
void present();

} // namespace user
