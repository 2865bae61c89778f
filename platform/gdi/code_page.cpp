/*
 * Converts between UTF-8 and the Windows-1252 code page and compares its bytes ignoring case.
 * ansi_of_utf8 decodes each UTF-8 sequence and asks ansi_of_unicode for a byte, counting every
 * broken or unmapped sequence as refused instead of substituting. The case functions pair letters
 * by the fixed 0x20 distance plus four bytes in 0x80..0x9F, and the comparisons are built on
 * ansi_upper.
 */
#include "platform/gdi/code_page.h"

#include "platform/gdi/ansi.h"

#include <algorithm>

namespace gdi {

// These five bytes have no character; unicode_of_ansi maps them to themselves, but this test keeps
// them from matching on the way back.
bool ansi_defined(uint8_t b) { return b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D; }

std::optional<uint8_t> ansi_of_unicode(uint32_t cp)
{
    // ASCII and 0xA0..0xFF are the same code point and byte, so U+00E9 gives 0xE9 without a
    // search.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<uint8_t>(cp);
    for (unsigned b = 0x80; b < 0xA0; ++b)
        if (ansi_defined(static_cast<uint8_t>(b)) && gdi::unicode_of_ansi(static_cast<uint8_t>(b)) == cp)
            return static_cast<uint8_t>(b);
    return std::nullopt;
}

std::string ansi_of_utf8(std::string_view utf8, uint16_t& refused)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<uint8_t>(utf8[i]);
        // Bytes 0x80..0xBF cannot start a sequence; they get -1, count as broken and consume only
        // themselves.
        int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        uint32_t cp = extra == 0 ? lead : extra == 1 ? (lead & 0x1Fu) : extra == 2 ? (lead & 0x0Fu) : (lead & 0x07u);
        ++i;
        bool broken = extra < 0;
        for (int k = 0; k < extra; ++k, ++i) {
            // A missing continuation byte stops the sequence without consuming that byte, so it is
            // read again as a lead: "\xC3A" refuses one character and still yields 'A'.
            if (i >= utf8.size() || (static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80) {
                broken = true;
                break;
            }
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i]) & 0x3Fu);
        }
        // Code points with no byte, such as U+4E2D, are refused like broken sequences.
        std::optional<uint8_t> b = broken ? std::nullopt : ansi_of_unicode(cp);
        if (b)
            out.push_back(static_cast<char>(*b));
        else if (refused < 0xFFFF)
            ++refused;
    }
    return out;
}

std::string utf8_of_ansi(std::string_view ansi) { return gdi::utf8_of_ansi(ansi.data(), ansi.size()); }

uint8_t ansi_upper(uint8_t b)
{
    if (b >= 'a' && b <= 'z')
        return static_cast<uint8_t>(b - 0x20);
    // 0xF7 is skipped because it has no case pair; 0xFF pairs with 0x9F, outside the 0x20
    // distance.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<uint8_t>(b - 0x20);
    switch (b) {
    case 0x9A: return 0x8A; // š
    case 0x9C: return 0x8C; // œ
    case 0x9E: return 0x8E; // ž
    case 0xFF: return 0x9F; // ÿ
    default: return b;
    }
}

uint8_t ansi_lower(uint8_t b)
{
    if (b >= 'A' && b <= 'Z')
        return static_cast<uint8_t>(b + 0x20);
    // 0xD7 is skipped for the same reason as 0xF7 in ansi_upper.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
        return static_cast<uint8_t>(b + 0x20);
    switch (b) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return b;
    }
}

int ansi_compare_ignoring_case(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = ansi_upper(static_cast<uint8_t>(a[i])), y = ansi_upper(static_cast<uint8_t>(b[i]));
        // The result is the difference of the upper-cased bytes, so "abc" against "ABD" gives 'C'
        // - 'D' = -1.
        if (x != y)
            return x - y;
    }
    // When one string is a prefix of the other, the shorter sorts first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool ansi_starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    // The prefix length is checked first, so substr never cuts a text shorter than the prefix.
    return text.size() >= prefix.size() && ansi_compare_ignoring_case(text.substr(0, prefix.size()), prefix) == 0;
}

} // namespace gdi
