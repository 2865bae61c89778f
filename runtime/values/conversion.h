// Value and text conversion: numbers to the text a user sees, prints or writes to a file, and typed
// text back to numbers, with the international characters of intl.h. VAR2STRING and STRING2NUMBER
// (runtime/tavlib.h) are faces over these; the routine libraries' text conversions call them too.
#pragma once

#include <cstdint>
#include <string>

namespace tav {

// The format word: the low byte holds flags, the high byte a digit count d (for integers the least
// number of digits, for decimals the number of decimals).
namespace format_flag {
constexpr uint8_t kThousands = 0x02;  // thousands separators in the integer part
constexpr uint8_t kCurrency = 0x04;   // the currency symbol in front (after a minus sign)
constexpr uint8_t kScientific = 0x08; // exponent form; separators and currency are then left out
// Integers ignore d; decimals show the shortest digits that read back as the same value, at most 15
// decimals, no trailing zeros.
constexpr uint8_t kFree = 0x10;
} // namespace format_flag

constexpr uint16_t make_format(uint8_t digits, uint8_t flags) { return static_cast<uint16_t>(flags | (digits << 8)); }

// The working text of a number is at most this long (its zero excluded).
constexpr size_t kNumberTextMax = 79;

// A 32-bit integer (codes 4 and 5) as text.
std::string integer_text(int32_t value, uint16_t format);
// A decimal as text. Digits are rounded correctly to the asked decimals, halves away from zero.
std::string decimal_text(double value, uint16_t format);

// Reads a number of type 4, 5 or 6 (any other code above 5 reads as a decimal) from a text and stores
// it in its byte form at `value`. Returns the bytes read up to the byte that ended the number, that byte
// included unless it is the text's zero.
// REQUIRES: the text ends with a zero byte, and its tab marks are whole (the byte 9 and two more).
uint32_t text_to_number(uint8_t type, uint8_t* value, const char* text);

} // namespace tav
