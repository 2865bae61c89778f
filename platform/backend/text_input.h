// Text that the desktop's input methods send (UTF-8) made into the characters of the ANSI code page
// (Windows-1252) that the windows receive. Characters a key of the keyboard types are left out: the
// key itself makes them through key translation, and they must not arrive twice. What the code page
// lacks is refused, so that the backend can beep instead of typing something else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace backend {

struct TextInput {
    std::string characters; // Windows-1252 bytes, 0x80 and above only
    uint16_t refused = 0;   // characters (or broken sequences) the code page lacks
};

TextInput characters_of_text_input(std::string_view utf8);

} // namespace backend
