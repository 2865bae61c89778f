// The display objects that the application draws on its current window: texts, variables, lines, boxes,
// ellipses and pictures, kept by the run time in the window's chain so that the window paints them again,
// and drawn at once. Lines, boxes and ellipses take the drawing style's colours and the pen's width and
// style; texts and variables without a font record of their own take the drawing style's face name and
// colour.
//
// Each returns the display object, or null when there is no current window or no memory. Text pointers,
// values and pictures are referred to, not copied: they must live as long as the object.
#pragma once

#include "platform/types.h"

#include <cstdint>

void* DISPLAY_TEXT(int16_t left, int16_t top, int16_t right, int16_t bottom, uintptr_t text, uint16_t text_flags,
    HINSTANCE module, const void* font);
void* DISPLAY_VARIABLE(int16_t left, int16_t top, int16_t right, int16_t bottom, const void* value, uint16_t type_flags,
    uint16_t format, const void* font);
// Mode 2 draws inverting.
void* DISPLAY_LINE(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t mode);
// Fill up to 2 an outline in the pen; 3 to 5 filled black; 6 and more filled with the style's colours.
void* DISPLAY_BOX(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t fill, uint16_t rop);
void* DISPLAY_ELLIPSE(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t fill, uint16_t rop);
// Kind 3: a picture source descriptor; any other kind: a picture variable.
void* DISPLAY_PICTURE(int16_t left, int16_t top, int16_t right, int16_t bottom, const void* picture, uint16_t kind);

namespace shell {

// The font record (54 bytes) that texts without their own take from the drawing style as it is now; the
// same style gives the same record, which lives for the whole run.
const uint8_t* style_font_record();

} // namespace shell
