// Typed text to numbers: STRING2NUMBER.
#include "runtime/tavlib.h"
#include "runtime/values/conversion.h"
#include "runtime/values/intl.h"
#include "runtime/values/list_format.h"
#include "runtime/values/value_types.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace tav {

namespace {

// Reads the number at the front of a filtered text: an optional minus sign and digits, accumulated
// in 32 bits (wrapping as the run time always has); no digits give 0.
uint32_t read_integer(const std::string& text)
{
    size_t i = 0;
    bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    return negative ? 0u - value : value;
}

// Reads a decimal at the front of a filtered text, which holds only digits, "-", "." "e" and "E".
// The reading does not depend on the process's locale: the filter already made the point ".".
double read_decimal(const std::string& text)
{
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c_locale);
}

} // namespace

uint32_t text_to_number(uint8_t type, uint8_t* value, const char* text)
{
    using namespace list_format;
    const IntlChars& intl = intl_chars();
    auto* bytes = reinterpret_cast<const uint8_t*>(text);

    // Everything but the sign, the digits, the point and the exponent letter is dropped: spaces, plus
    // signs, the currency symbol, letters and the thousands separators.
    std::string filtered;
    uint32_t pos = 0;
    while (true) {
        uint8_t b = bytes[pos];
        if (b == kTabMark) {
            pos += kTabMarkSize;
            continue;
        }
        if (b < kFirstPlainCharacter)
            break;
        char c = static_cast<char>(b);
        char kept = 0;
        if (c == intl.thousands)
            kept = 0;
        else if (c == intl.decimal)
            kept = '.';
        else if (c == '-' || c == 'e' || c == 'E' || (c >= '0' && c <= '9'))
            kept = c;
        if (kept && filtered.size() < kNumberTextMax)
            filtered.push_back(kept);
        ++pos;
    }
    uint32_t consumed = bytes[pos] ? pos + 1 : pos;

    if (type == type_code::kBillion)
        put_u32(value, read_integer(filtered));
    else if (type == type_code::k32767)
        put_u16(value, static_cast<uint16_t>(read_integer(filtered)));
    else if (type > type_code::k32767)
        put_f64(value, read_decimal(filtered));
    return consumed;
}

} // namespace tav

extern "C" uint16_t STRING2NUMBER(uint16_t type_word, void* value, const char* text)
{
    if (!value || !text)
        return 0;
    uint32_t consumed = tav::text_to_number(static_cast<uint8_t>(type_word & 0xFF), static_cast<uint8_t*>(value), text);
    return static_cast<uint16_t>(std::min<uint32_t>(consumed, 0xFFFF));
}
