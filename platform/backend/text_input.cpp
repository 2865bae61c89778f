/*
 * Converts input-method UTF-8 to Windows-1252 bytes, counting what the code page lacks in refused,
 * then drops bytes below 0x20 and 0x7F.
 */
#include "platform/backend/text_input.h"

#include "platform/gdi/code_page.h"

namespace backend {

TextInput characters_of_text_input(std::string_view utf8)
{
    TextInput in;
    std::string ansi = gdi::ansi_of_utf8(utf8, in.refused);
    for (char c : ansi)
        if (static_cast<uint8_t>(c) >= 0x20 && c != 0x7F)
            in.characters.push_back(c);
    return in;
}

} // namespace backend
