// Number routines: reading the three number types from texts, writing them into texts through the run
// time's number formatter, check boxes and rounding. The separators are the system settings' at each
// call.
#include "routines/std/baslib.h"
#include "routines/std/library_frame.h"
#include "routines/std/number_reading.h"
#include "runtime/tavlib.h"
#include "runtime/values/conversion.h"
#include "runtime/values/intl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint8_t kRightAlign = 0x01; // the writers' own flag: the number ends just before the position

// Writes a formatted number over a text from a 1-based position (or ending just before it), padding a
// short text with blanks and keeping one byte of the capacity for the terminator.
void write_number(uint16_t capacity, char* text, int16_t position, uint8_t flags, const std::string& number)
{
    if (text == nullptr || position < 1 || position >= capacity)
        return;
    size_t length = strnlen(text, capacity);
    if (length == capacity) {
        length = capacity - 1u;
        text[length] = 0;
    }
    auto start = static_cast<size_t>(position - 1);
    if (length < start) {
        memset(text + length, ' ', start - length);
        text[start] = 0;
    }
    if (flags & kRightAlign)
        start = number.size() > start ? 0 : start - number.size();
    for (size_t k = 0; k < number.size() && start + k + 1 < capacity; ++k) {
        char* at = text + start + k;
        bool was_end = *at == 0;
        *at = number[k];
        if (was_end)
            at[1] = 0;
    }
}

void number_to_text(
    uint8_t type, const void* value, uint16_t capacity, char* text, int16_t position, uint16_t places, uint16_t flags)
{
    if (value == nullptr || text == nullptr || position < 1 || position >= capacity)
        return;
    // The formatter takes the separators from the run time's copy of the settings; read them afresh.
    tav::load_intl_chars();
    auto format = static_cast<uint16_t>(((places & 0xFF) << 8) | (flags & 0xFF & ~kRightAlign));
    char formatted[tav::kNumberTextMax + 1] {};
    uint16_t n = VAR2STRING(type, format, value, std::min<uint16_t>(capacity, sizeof formatted), formatted);
    write_number(capacity, text, position, static_cast<uint8_t>(flags), std::string(formatted, n ? n - 1u : 0));
}

// Rounds the digits of a plain number text at its last two places: the first of the two cut digits
// decides, and a carry moves left over the decimal separator, a minus sign and the guard digit in front.
bool round_text(std::string& text)
{
    if (text.size() < 2 || text.find_first_of("eE") != std::string::npos)
        return false;
    text.insert(text.begin(), '0');
    char decider = text[text.size() - 2];
    text.resize(text.size() - 2);
    if (decider >= '5') {
        for (size_t i = text.size(); i-- > 0;) {
            char c = text[i];
            if (c == '-') {
                text[i] = '1';
                text[i - 1] = '-'; // the guard is in front, so there is always a place left of the sign
                break;
            }
            if (c < '0' || c > '9')
                continue;
            if (c != '9') {
                ++text[i];
                break;
            }
            text[i] = '0';
        }
    }
    if (text[0] == '0')
        text.erase(0, 1);
    for (char& c : text)
        if (c != '-' && (c < '0' || c > '9'))
            c = '.';
    return true;
}

} // namespace

extern "C" {

void TEXT_TO____32767(const char* text, int16_t position, int16_t* number, HWND)
{
    baslib::store_number(number, baslib::read_32767(text, position, baslib::current_separators()));
}

void TEXT_TO____2_BILLION(const char* text, int16_t position, int32_t* number, HWND)
{
    if (number)
        *number = baslib::read_2_billion(text, position, baslib::current_separators());
}

void TEXT_TO_DECIMAL(const char* text, int16_t position, double* number, HWND)
{
    if (number)
        *number = baslib::read_decimal(text, position, baslib::current_separators());
}

void ___32767_TO_TEXT(
    const int16_t* number, uint16_t capacity, char* text, int16_t position, uint16_t places, uint16_t flags, HWND)
{
    number_to_text(5, number, capacity, text, position, places, flags);
}

void ___2_BILLION_TO_TEXT(
    const int32_t* number, uint16_t capacity, char* text, int16_t position, uint16_t places, uint16_t flags, HWND)
{
    number_to_text(4, number, capacity, text, position, places, flags);
}

void DECIMAL_TO_TEXT(
    const double* number, uint16_t capacity, char* text, int16_t position, uint16_t places, uint16_t flags, HWND)
{
    number_to_text(6, number, capacity, text, position, places, flags);
}

void NUMBER_TO_CHECKBOX(uint8_t* checkbox, int16_t number, HWND)
{
    if (checkbox)
        *checkbox = static_cast<uint8_t>(number & 0xFF);
}

void CHECKBOX_TO_NUMBER(const uint8_t* checkbox, int16_t* number, HWND)
{
    if (checkbox)
        baslib::store_number(number, *checkbox);
}

void ROUND_A_NUMBER(double* number, int16_t places, HWND)
{
    if (number == nullptr || !std::isfinite(*number))
        return;
    // Two more decimals than asked, and no more than the work text of 79 characters can hold.
    int decimals = std::clamp<int>(places, 0, 60) + 2;
    std::string text = tav::decimal_text(*number, tav::make_format(static_cast<uint8_t>(decimals), 0));
    if (text.empty() || text.size() > tav::kNumberTextMax || !round_text(text))
        return;
    *number = strtod(text.c_str(), nullptr);
}

} // extern "C"
