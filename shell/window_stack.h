// The program's windows: the stack of window records the application opens, the current window (the
// last open one) and the main window (the first one opened).
//
// A window record lives in registered memory (the program's data or a block of the run time), so
// window word 14 can hold its far address. The application opens and closes windows in stack order;
// closing one from the middle takes it out and leaves the others in their order.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

// Creates and shows a window for the record and pushes it on the stack: flags −1 the main window, 0 and
// up a card window, other negative flags a dialog window. Returns the window, or 0 when the record's
// window is already open (nothing changes then) or the window could not be created. A left of
// CW_USEDEFAULT lets the system place and size the window.
HWND OPEN_WINDOW(
    void* record, int16_t flags, const char* title, int16_t left, int16_t top, int16_t right, int16_t bottom);
// Destroys the record's window and makes the window below it current. Closing the main window closes
// help when it was opened and removes the message filter.
void CLOSE_WINDOW(void* record);
// A point between screen and current-window coordinates: x in the high and y in the low 16 bits of the
// result. Without a current window the point comes back as it was.
uint32_t SCREEN_TO_WINDOW(int16_t x, int16_t y);
uint32_t WINDOW_TO_SCREEN(int16_t x, int16_t y);

namespace shell {

constexpr size_t kWindowStackSize = 16;

HWND current_window();
HWND main_window();
// The number of records on the stack.
size_t window_stack_depth();

} // namespace shell
