// The readers of numbers typed into texts, shared by the text-to-number routines and their fuzz target.
// They never fail: a text that holds no number at the position reads as 0.
#pragma once

#include "routines/std/library_frame.h"

#include <cstdint>

namespace baslib {

// The highest position a reader starts at: a number must begin within the first 79 characters.
constexpr int16_t kLastReadPosition = 79;

// A 32767 number: dollar signs and blanks skipped, thousands separators and '+' passed over, one '-',
// digits gathered as an unsigned 16-bit value until one more would overflow.
int16_t read_32767(const char* text, int16_t position, Separators separators);
// A 2-billion number or a decimal: the number's characters gathered into a bounded work copy (the
// decimal separator becoming '.') and read by the standard conversions. A 2-billion number beyond the
// 32-bit range reads as the nearest 32-bit value.
int32_t read_2_billion(const char* text, int16_t position, Separators separators);
double read_decimal(const char* text, int16_t position, Separators separators);

} // namespace baslib
