// The display and card entries of a program window: the chain of card instances and display-object
// blocks whose head is window word 0 (kept by the run time). The window procedure paints them, finds the
// card object behind a control in them, and frees them when the window goes.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>

namespace shell {

// Paints the window's entries in chain order on the device context: display-object blocks with
// DRAWWINDOWOBJECTS, and the display texts and pictures of every card that is drawn into the window
// itself (a card in a child window of its own is painted by that window).
void paint_window_entries(HWND window, HDC dc);

// Calls the destroy procedure of every display object that has one, frees the display-object blocks,
// removes the card instances (the controls go with the window) and tells each card that its child
// window in this window is gone.
void destroy_window_entries(HWND window);

// The card object of a control of the window: the first card instance (no display-object block) whose
// identifier range holds the control's identifier and that has a window entry for the control.
struct ControlObject {
    uint8_t* card = nullptr;
    uint8_t* object = nullptr;
    uint32_t cardfile = 0; // the instance's cardfile handle (0 or 0xFFFFFFFF: none)
};
std::optional<ControlObject> object_of_control(HWND window, HWND control);

} // namespace shell
