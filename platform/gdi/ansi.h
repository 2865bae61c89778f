// Text is single-byte ANSI (Windows-1252); cairo and fontconfig want Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gdi {

// The Unicode code point of a Windows-1252 byte (the five unassigned bytes map to themselves).
uint32_t unicode_of_ansi(uint8_t byte);
std::string utf8_of_ansi(const char* text, size_t count);

} // namespace gdi
