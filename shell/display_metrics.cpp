/*
 * Measures the screen once. Resolution and colour depth come from the screen's device
 * capabilities, and the system font's character height comes from selecting that font into the
 * screen context. The line count and the card scaling divisor are derived from that height. When
 * the height cannot be measured, they keep their defaults of 0 lines and divisor 1.
 */
#include "shell/display_metrics.h"

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

#include <algorithm>

namespace shell {

namespace {

constexpr uint16_t kManyColours = 32767;
constexpr uint16_t kCountedDepthLimit = 16;

} // namespace

DisplayMetrics measure_display(HFONT system_font)
{
    DisplayMetrics m;
    HDC screen = GetDC(0);
    m.screen_width = static_cast<uint16_t>(GetDeviceCaps(screen, HORZRES));
    m.screen_height = static_cast<uint16_t>(GetDeviceCaps(screen, VERTRES));
    m.width_in_eighths = static_cast<uint16_t>(m.screen_width >> 3);
    m.colour_depth = static_cast<uint16_t>(GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL));
    // Depth 4 gives 16 colours and depth 8 gives 256. From 16 bits up, 1 shifted by the depth
    // would not fit the word, so the count is 32767.
    m.colour_count = m.colour_depth < kCountedDepthLimit ? static_cast<uint16_t>(1u << m.colour_depth) : kManyColours;

    HGDIOBJ previous = SelectObject(screen, system_font);
    TEXTMETRIC tm {};
    // A failed or non-positive measurement leaves font_height at 0, which skips the divisions
    // below.
    if (GetTextMetrics(screen, &tm) && tm.tmHeight > 0)
        m.font_height = static_cast<uint16_t>(tm.tmHeight);
    if (previous)
        SelectObject(screen, previous);
    ReleaseDC(0, screen);

    if (m.font_height) {
        // For example, 480 pixels over a 16-pixel font gives 30 lines.
        m.height_in_lines = static_cast<uint16_t>(m.screen_height / m.font_height);
        // Integer division: a 16-pixel font gives 154 / 16 = 9, and a 200-pixel font gives 0,
        // which is raised to 1.
        m.scaling_divisor = static_cast<uint16_t>(std::max(1, kLineUnitsPerLine / m.font_height));
    }
    m.unit = 1;
    return m;
}

} // namespace shell
