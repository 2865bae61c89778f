/*
 * Keeps the one drawing-style record and the one pen for the whole run: the record is allocated on
 * its first request, and SET_DRAW_STYLE copies a caller's style into it.
 */
#include "shell/drawing_style.h"

#include "runtime/tavlib.h"

#include <cstring>

namespace shell {

uint8_t* drawing_style()
{
    static uint8_t* style = nullptr;
    // If the allocation fails, style stays null and the next call tries again.
    if (!style)
        style = static_cast<uint8_t*>(TAVALLOC(kDrawStyleSize));
    return style;
}

Pen& pen()
{
    static Pen current;
    return current;
}

} // namespace shell

void SET_DRAW_STYLE(const void* style)
{
    uint8_t* target = shell::drawing_style();
    if (!target || !style)
        return;
    const auto* source = static_cast<const uint8_t*>(style);
    std::memcpy(target, source, shell::kDrawStyleValues);
    constexpr size_t kNameRoom = shell::kDrawStyleSize - shell::kDrawStyleValues;
    size_t length = strnlen(reinterpret_cast<const char*>(source + shell::kDrawStyleValues), kNameRoom - 1);
    // The name room is cleared before the copy, so a shorter name leaves no bytes of the previous
    // one behind.
    std::memset(target + shell::kDrawStyleValues, 0, kNameRoom);
    std::memcpy(target + shell::kDrawStyleValues, source + shell::kDrawStyleValues, length);
}
