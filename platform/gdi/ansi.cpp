/*
 * Maps Windows-1252 bytes to Unicode code points and whole byte strings to UTF-8. Only bytes
 * 0x80..0x9F go through the table; every other byte is its own code point, and utf8_of_ansi
 * encodes each byte's code point in one to three UTF-8 bytes.
 */
#include "platform/gdi/ansi.h"

namespace gdi {

uint32_t unicode_of_ansi(uint8_t b)
{
    // Bytes 0x80..0x9F are where Windows-1252 differs from Latin-1.
    static const uint16_t high[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };
    if (b >= 0x80 && b < 0xA0)
        return high[b - 0x80];
    return b;
}

std::string utf8_of_ansi(const char* text, size_t count)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = unicode_of_ansi(static_cast<uint8_t>(text[i]));
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Every code point the table holds is below 0x10000, so three bytes are enough; byte
            // 0xE9 takes this branch and gives 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace gdi
