// The painting's part of the window manager's state: the screen and the frame presented from it, the
// device contexts handed out for windows, the cursor drawn over the frame and when it was last
// presented. Owned by paint.cpp, cursor.cpp and the window manager's start, stop and present; the
// other files reach it through the painting functions of window_internal.h and window_manager.h.
#pragma once

#include "platform/gdi/region.h"
#include "platform/user/user.h"

#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace user {

// A device context handed out for a window, whose drawing area follows the window.
struct WindowDc {
    HDC hdc = 0;
    HWND hwnd = 0;
    bool whole_window = false;
    bool painting = false;    // from BeginPaint: clipped to the update region it took
    gdi::Region paint_region; // screen coordinates
    bool own = false;         // the window's own context (CS_OWNDC): not released
};

struct PaintState {
    PaintState() = default;
    PaintState(const PaintState&) = delete;
    PaintState& operator=(const PaintState&) = delete;
    ~PaintState(); // frees the surfaces

    std::vector<WindowDc> dcs;
    int screen_width = 0;
    int screen_height = 0;
    cairo_surface_t* screen = nullptr;
    cairo_surface_t* frame = nullptr; // the screen with the cursor, for presenting
    uint64_t last_present = 0;
    bool screen_changed = true;
    HWND lock_update = 0;
    HCURSOR cursor = 0;
    int cursor_count = 0;
};

PaintState& paint_state();

} // namespace user
