// Reading numbers from texts.
#include "routines/std/number_reading.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace baslib {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters of the number starting at the 1-based position, or null when the text does not reach
// the position: a line end or the terminator before it leaves no number to read.
const char* number_start(const char* text, int16_t position)
{
    if (text == nullptr || position < 1 || position > kLastReadPosition)
        return nullptr;
    for (int16_t i = 0; i < position - 1; ++i)
        if (text[i] == 0 || text[i] == '\r' || text[i] == '\n')
            return nullptr;
    const char* p = text + (position - 1);
    while (*p == '$' || *p == ' ')
        ++p;
    return p;
}

// The work copy of a 2-billion number or a decimal: the thousands separator dropped, the decimal
// separator as '.', and the copy ending after the first character that cannot continue a number.
constexpr size_t kWorkCopy = 80;

void work_copy(const char* p, Separators separators, char (&out)[kWorkCopy])
{
    size_t n = 0;
    for (; *p && n + 1 < kWorkCopy; ++p) {
        char c = *p;
        if (c == separators.thousands)
            continue;
        if (c == separators.decimal)
            c = '.';
        out[n++] = c;
        if (!(is_digit(c) || c == '+' || c == '-' || c == 'e' || c == 'E' || *p == separators.decimal))
            break;
    }
    out[n] = 0;
}

} // namespace

int16_t read_32767(const char* text, int16_t position, Separators separators)
{
    // The first `position` characters must all be above 13: the text reaches the position with no line
    // end before it.
    if (text == nullptr || position < 1 || position > kLastReadPosition)
        return 0;
    for (int16_t i = 0; i < position; ++i)
        if (static_cast<uint8_t>(text[i]) <= 13)
            return 0;
    const char* p = text + (position - 1);
    while (*p == '$' || *p == ' ')
        ++p;
    uint32_t value = 0;
    bool negative = false;
    for (;; ++p) {
        char c = *p;
        if (c == separators.thousands || c == '+')
            continue;
        if (c == '-') {
            if (negative)
                break;
            negative = true;
            continue;
        }
        if (!is_digit(c))
            break;
        if (value * 10 > 0xFFFF)
            break;
        if (value * 10 + static_cast<uint32_t>(c - '0') > 0xFFFF) {
            value *= 10;
            break;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    auto bits = static_cast<uint16_t>(negative ? 0x10000u - value : value);
    return static_cast<int16_t>(bits);
}

int32_t read_2_billion(const char* text, int16_t position, Separators separators)
{
    const char* p = number_start(text, position);
    if (p == nullptr)
        return 0;
    char copy[kWorkCopy];
    work_copy(p, separators, copy);
    errno = 0;
    long long value = strtoll(copy, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

double read_decimal(const char* text, int16_t position, Separators separators)
{
    const char* p = number_start(text, position);
    if (p == nullptr)
        return 0;
    char copy[kWorkCopy];
    work_copy(p, separators, copy);
    return strtod(copy, nullptr);
}

} // namespace baslib
