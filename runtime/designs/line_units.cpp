#include "runtime/designs/line_units.h"

#include "runtime/designs/design_format.h"

#include <algorithm>

namespace cards {

namespace {

// The system font of the run time is 16 pixels high on the screens it was made for.
uint16_t g_font_height = 16;

} // namespace

void set_system_font_height(uint16_t pixels)
{
    if (pixels)
        g_font_height = pixels;
}

uint16_t system_font_height() { return g_font_height; }

uint16_t line_unit_divisor(uint16_t font_height)
{
    if (font_height == 0)
        return design::kLineUnitsPerLine;
    return static_cast<uint16_t>(std::max(1, design::kLineUnitsPerLine / font_height));
}

uint16_t card_size_to_pixels(uint16_t value, uint16_t font_height)
{
    uint32_t lines = value / design::kLineUnitsPerLine;
    uint32_t rest = value % design::kLineUnitsPerLine;
    uint32_t pixels = lines * font_height + rest / line_unit_divisor(font_height);
    return static_cast<uint16_t>(std::min<uint32_t>(pixels, 0xFFFF));
}

int16_t position_to_pixels(int16_t value, uint16_t font_height)
{
    return static_cast<int16_t>(value / line_unit_divisor(font_height));
}

} // namespace cards
