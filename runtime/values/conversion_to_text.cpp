// Numbers and texts to text: VAR2STRING.
#include "runtime/tavlib.h"
#include "runtime/values/conversion.h"
#include "runtime/values/intl.h"
#include "runtime/values/list_format.h"
#include "runtime/values/value_types.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace tav {

namespace {

constexpr uint8_t flags_of(uint16_t format) { return static_cast<uint8_t>(format & 0xFF); }
constexpr uint8_t digits_of(uint16_t format) { return static_cast<uint8_t>(format >> 8); }

// A decimal's magnitude as a run of digits without leading zeros and the position of the decimal
// point within it (the count of digits before the point; zero or negative for values below 1).
struct DecimalDigits {
    std::string digits;
    int point = 0;
};

// How many decimals the exact value of a finite double has: a double is m x 2^e, and for e < 0 with m
// odd its decimal expansion ends exactly -e places after the point.
int exact_decimals(double magnitude)
{
    if (magnitude == 0)
        return 0;
    int exponent = 0;
    double fraction = std::frexp(magnitude, &exponent);
    auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int binary_exponent = exponent - 53 + std::countr_zero(mantissa);
    return binary_exponent < 0 ? -binary_exponent : 0;
}

// Adds one unit in the last place of a run of digits (a point in it is passed over).
void round_up(std::string& text)
{
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == '.')
            continue;
        if (text[i] != '9') {
            ++text[i];
            return;
        }
        text[i] = '0';
    }
    text.insert(text.begin(), '1');
}

// The digits of a number written in fixed form ("123.45"), without leading zeros.
DecimalDigits digits_of_fixed(const std::string& fixed)
{
    DecimalDigits out;
    size_t dot = fixed.find('.');
    out.point = static_cast<int>(dot == std::string::npos ? fixed.size() : dot);
    for (char c : fixed)
        if (c != '.')
            out.digits.push_back(c);
    size_t zeros = out.digits.find_first_not_of('0');
    if (zeros == std::string::npos)
        zeros = out.digits.size();
    out.digits.erase(0, zeros);
    out.point -= static_cast<int>(zeros);
    return out;
}

// The magnitude rounded to n decimals. std::to_chars rounds correctly, but halves to even; the
// run time rounds halves away from zero (1234.5 with no decimals shows as 1235). A value lies exactly
// halfway only when its exact expansion ends one place after the last decimal kept, with a 5 there;
// that expansion is then exact at n + 1 decimals and is rounded up by hand.
DecimalDigits decimal_digits(double magnitude, int n)
{
    char buffer[720]; // 309 integer digits, the point, at most 256 decimals
    std::string fixed;
    if (exact_decimals(magnitude) == n + 1) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, n + 1);
        fixed.assign(buffer, result.ptr);
        fixed.pop_back(); // the final 5
        if (fixed.back() == '.')
            fixed.pop_back();
        round_up(fixed);
    } else {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, n);
        fixed.assign(buffer, result.ptr);
    }
    return digits_of_fixed(fixed);
}

// The free format's digits: the shortest that read back as the same double, so a value shows as it was
// typed (123.1, not 123.099999999999994), but never more than the 15 decimals the free format shows.
// The shortest digits come in exponent form ("1.231e+02"), where large values carry no digit noise.
DecimalDigits free_digits(double magnitude)
{
    constexpr int kMaxFreeDecimals = 15;
    if (magnitude == 0)
        return {};
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    size_t e = text.find('e');
    DecimalDigits out;
    for (char c : text.substr(0, e))
        if (c != '.')
            out.digits.push_back(c);
    int exponent = 0;
    std::string_view exponent_text = text.substr(e + 1);
    if (!exponent_text.empty() && exponent_text[0] == '+')
        exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    out.point = exponent + 1;
    if (static_cast<int>(out.digits.size()) - out.point > kMaxFreeDecimals)
        return decimal_digits(magnitude, kMaxFreeDecimals);
    return out;
}

// Digit k of the run, or zero once the run is used up.
char digit_at(const std::string& digits, size_t k) { return k < digits.size() ? digits[k] : '0'; }

void drop_trailing_zeros_after_point(std::string& text)
{
    if (text.find('.') == std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

// The separators and the currency symbol, once the number's digits are written. The text holds at most
// one ".", the decimal point.
void decorate(std::string& text, uint8_t flags)
{
    const IntlChars& intl = intl_chars();
    size_t point = text.find('.');
    if (point != std::string::npos)
        text[point] = intl.decimal;
    if (flags & format_flag::kScientific)
        return;
    if ((flags & format_flag::kCurrency) && intl.currency) {
        size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
        text.insert(at, 1, intl.currency);
        if (point != std::string::npos)
            ++point;
    }
    if ((flags & format_flag::kThousands) && intl.thousands) {
        size_t begin = 0;
        while (begin < text.size() && !(text[begin] >= '0' && text[begin] <= '9'))
            ++begin;
        size_t end = point != std::string::npos ? point : text.size();
        // Going left from the point, a separator goes before every group of three digits that still
        // has digits in front of it.
        for (size_t group = end; group >= begin + 4; group -= 3)
            text.insert(group - 3, 1, intl.thousands);
    }
}

} // namespace

std::string integer_text(int32_t value, uint16_t format)
{
    uint8_t flags = flags_of(format);
    if (flags & format_flag::kScientific)
        return decimal_text(value, format);
    uint32_t least = digits_of(format);
    if (least == 0 || least == 255 || (flags & format_flag::kFree))
        least = 1;
    least = std::min<uint32_t>(least, 15);

    std::string text;
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0 || digits.size() < least);
    if (value < 0)
        text.push_back('-');
    text.append(digits.rbegin(), digits.rend());
    decorate(text, flags);
    return text;
}

std::string decimal_text(double value, uint16_t format)
{
    uint8_t flags = flags_of(format);
    bool free_format = flags & format_flag::kFree;
    int d = digits_of(format);
    std::string text;
    if (value < 0)
        text.push_back('-');
    if (!std::isfinite(value)) {
        text += std::isnan(value) ? "nan" : "inf";
        return text;
    }

    DecimalDigits number = free_format ? free_digits(std::fabs(value)) : decimal_digits(std::fabs(value), d);
    if (number.digits.empty())
        number.digits = "0";
    if (free_format)
        d = 255;
    bool trim = free_format || d > 15;
    int shown = std::min(d, 15);
    int p = number.point;
    const std::string& digits = number.digits;

    if ((flags & format_flag::kScientific) || p > 20 || p < -15) {
        std::string rest = digits.substr(1);
        if (trim) {
            rest.erase(rest.find_last_not_of('0') + 1);
            if (rest.empty())
                rest = "0";
        }
        int exponent = p - 1;
        std::string exponent_text = std::to_string(std::abs(exponent));
        exponent_text.insert(0, exponent_text.size() < 3 ? 3 - exponent_text.size() : 0, '0');
        if (exponent < 0)
            exponent_text.insert(0, 1, '-');
        // The digits give way to the exponent when the text would not fit.
        size_t fixed_part = text.size() + 2 + 1 + exponent_text.size();
        if (fixed_part + rest.size() > kNumberTextMax)
            rest.resize(kNumberTextMax > fixed_part ? kNumberTextMax - fixed_part : 0);
        text += digits[0];
        text += '.';
        text += rest;
        text += 'e';
        text += exponent_text;
    } else {
        if (p <= 0) {
            text += "0.";
            text.append(static_cast<size_t>(std::min(-p, d)), '0');
            for (int k = 0; k < shown + p; ++k)
                text += digit_at(digits, static_cast<size_t>(k));
        } else {
            for (int k = 0; k < p; ++k)
                text += digit_at(digits, static_cast<size_t>(k));
            if (d != 0) {
                text += '.';
                for (int k = 0; k < shown; ++k)
                    text += digit_at(digits, static_cast<size_t>(p + k));
            }
        }
        if (text.back() == '.')
            text.pop_back();
        if (trim)
            drop_trailing_zeros_after_point(text);
    }
    decorate(text, flags);
    return text;
}

} // namespace tav

using namespace tav;

namespace {

// Copies a text value: characters up to the first byte below 14 that is no tab mark; tab marks go
// whole while three bytes of room remain.
uint16_t copy_text_value(const uint8_t* value, uint16_t size, char* out)
{
    using namespace list_format;
    uint32_t room = size - 1u;
    uint32_t in = 0;
    uint32_t written = 0;
    while (written < room) {
        uint8_t b = value[in];
        if (b == kTabMark) {
            if (room - written < kTabMarkSize)
                break;
            std::memcpy(out + written, value + in, kTabMarkSize);
            written += kTabMarkSize;
            in += kTabMarkSize;
        } else if (b < kFirstPlainCharacter) {
            break;
        } else {
            out[written++] = static_cast<char>(b);
            ++in;
        }
    }
    out[written] = '\0';
    return static_cast<uint16_t>(written + 1);
}

} // namespace

extern "C" uint16_t VAR2STRING(uint16_t type_word, uint16_t format, const void* value, uint16_t size, char* out)
{
    if (!value || !out || size == 0)
        return 0;
    auto* bytes = static_cast<const uint8_t*>(value);
    std::string text;
    switch (type_word & 0xFF) {
    case type_code::kBillion: text = integer_text(get_i32(bytes), format); break;
    case type_code::k32767: text = integer_text(get_i16(bytes), format); break;
    case type_code::kDecimal: text = decimal_text(get_f64(bytes), format); break;
    case type_code::kText: return copy_text_value(bytes, size, out);
    default: return 0;
    }
    // Number texts are bounded by their working text and by the caller's buffer.
    size_t length = std::min<size_t>({ text.size(), kNumberTextMax, size - 1u });
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<uint16_t>(length + 1);
}
