// Text that the desktop's input methods send (UTF-8) made into the characters of the ANSI code page
// (Windows-1252) that the windows receive: every printable character, as the desktop's keyboard layout
// made it. Control characters are left out (the keys that make them are typed by key translation).
// What the code page lacks is refused, so that the backend can beep instead of typing something else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace backend {

struct TextInput {
    std::string characters; // Windows-1252 bytes, no control characters
    uint16_t refused = 0;   // characters (or broken sequences) the code page lacks
};

TextInput characters_of_text_input(std::string_view utf8);

} // namespace backend
