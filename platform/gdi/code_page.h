// The ANSI code page (Windows-1252) that all text of the run time is kept in: which bytes it defines,
// the way to and from Unicode and UTF-8 (the desktop's text), and its own upper and lower case, so that
// folding never depends on the host's locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gdi {

// False for the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
bool ansi_defined(uint8_t byte);
// The byte of a Unicode code point, or nothing when the code page lacks it.
std::optional<uint8_t> ansi_of_unicode(uint32_t code_point);
// UTF-8 text in the code page; characters it lacks (and broken sequences) are left out and counted.
std::string ansi_of_utf8(std::string_view utf8, uint16_t& refused);
std::string utf8_of_ansi(std::string_view ansi);
// Case by the code page's table: Latin letters with their accents, Š/š, Œ/œ, Ž/ž, Ÿ/ÿ.
uint8_t ansi_upper(uint8_t byte);
uint8_t ansi_lower(uint8_t byte);
// Compares without regard to case by the code page's table: < 0, 0 or > 0 as a is before, equal to or
// after b. The texts of list boxes, combo boxes and fields fold this way, never by the host's locale.
int ansi_compare_ignoring_case(std::string_view a, std::string_view b);
bool ansi_starts_with_ignoring_case(std::string_view text, std::string_view prefix);

} // namespace gdi
