// Line units: a card design with card flag 0x0080 gives vertical positions and heights in units of
// which 154 make one line of the system font, so cards keep their proportions whatever the height of
// the system font on the screen. Horizontal values are always pixels.
#pragma once

#include <cstdint>

namespace cards {

// The character height of the system font in pixels. The card windows measure it when the run time
// starts and set it here; until then conversions assume the 16-pixel system font. 0 is ignored.
void set_system_font_height(uint16_t pixels);
uint16_t system_font_height();

// The divisor that turns line units into pixels: 154 / h (integer division), at least 1 so that a
// font taller than a line unit's whole line cannot divide by zero.
uint16_t line_unit_divisor(uint16_t font_height);

// A size of the card as a whole: (v / 154) * h + (v mod 154) / (154 / h), at most 0xFFFF.
uint16_t card_size_to_pixels(uint16_t value, uint16_t font_height);
// A position or the height of an object or display entry: v / (154 / h).
int16_t position_to_pixels(int16_t value, uint16_t font_height);

} // namespace cards
