// Pictures on cards: display pictures, picture objects and picture buttons, drawn by the picture
// routines from an image description or from the card's cardfile.
#pragma once

#include "platform/gdi/gdi_records.h"
#include "platform/types.h"
#include "runtime/windows/card_chain.h"

#include <cstdint>

namespace windows {

enum class PictureStyle : uint8_t { Plain, Transparent };

// Draws the picture an image description names (38 bytes, or a 30-byte descriptor) at the rectangle;
// a description whose picture lives in the card's cardfile is resolved by `number` through the
// instance's cardfile. False when nothing could be drawn (no cardfile, no such picture).
bool draw_picture(HWND window, HDC dc, const ChainElement& instance, const uint8_t* description, uint32_t number,
    const RECT& r, PictureStyle style);

// Draws picture `number` of the instance's cardfile; false when there is none.
bool draw_cardfile_picture(
    HWND window, HDC dc, const ChainElement& instance, uint32_t number, const RECT& r, PictureStyle style);

} // namespace windows
