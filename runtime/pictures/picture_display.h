// Drawing pictures on a device context: plain, or with their white pixels transparent.
#pragma once

#include "platform/gdi/gdi.h"
#include "runtime/pictures/dib.h"
#include "runtime/pictures/picture_source.h"

namespace pictures {

enum class Drawing : uint8_t { Plain, Transparent };

// Draws the shown part of the picture at (x, y), cut to width x height. Nothing is drawn when a
// context or bitmap cannot be made.
void draw_picture(
    HDC hdc, const Dib& dib, ShownPart part, int16_t x, int16_t y, int16_t width, int16_t height, Drawing drawing);

} // namespace pictures
