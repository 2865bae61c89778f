// The screen's measurements as the program keeps them for the whole run, taken once at start-up from
// the screen device and the run time's system font.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace shell {

// A line of the system font measures this many line units in the card designs.
constexpr uint16_t kLineUnitsPerLine = 154;

struct DisplayMetrics {
    uint16_t screen_width = 0;     // pixels
    uint16_t screen_height = 0;    // pixels
    uint16_t width_in_eighths = 0; // screen width / 8
    uint16_t height_in_lines = 0;  // screen height / font height
    uint16_t colour_depth = 0;     // planes x bits per pixel
    uint16_t colour_count = 0;     // 2 to the colour depth below 16 bits, else 32767
    uint16_t font_height = 0;      // character height of the system font
    uint16_t unit = 1;
    // 154 / font height: the card display divides line-unit coordinates by it. A font taller than 154
    // pixels (or one that could not be measured) gives 1, so that no card divides by zero.
    uint16_t scaling_divisor = 1;
};

// Measures the screen and the font's character height (the font is selected into the screen's context
// for the measurement and the previous font put back).
DisplayMetrics measure_display(HFONT system_font);

} // namespace shell
