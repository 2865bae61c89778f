// The drawing style of the display objects that the application adds to its windows: one 48-byte record
// (16 bytes of style values, of which bytes 1 to 3 are the pen colour as blue, green, red, followed by a
// zero-terminated font face name), and the pen's line width and line style. The record lives in the run
// time's memory, so the run time and the routine libraries reach it by its far address.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace shell {

constexpr uint16_t kDrawStyleSize = 48;
constexpr uint16_t kDrawStyleValues = 16;

// The style record (allocated on first use; null only when there is no memory for 48 bytes).
uint8_t* drawing_style();

struct Pen {
    int16_t width = 1;
    int16_t style = 0; // the system's pen styles: 0 solid, 1 dash, … 5 null, 6 inside frame
};
Pen& pen();

} // namespace shell

// Copies the first 16 bytes of `style` and the zero-terminated face name after them into the drawing
// style; a name that does not end within the record is cut so that the record keeps its terminator.
void SET_DRAW_STYLE(const void* style);
