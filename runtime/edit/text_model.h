// The text model of the run time's fields: the platform's shared model of edit controls read in the
// fields' own form (see edit_format.h), so the control, its tests and the fuzz target share one reading
// of the bytes with the dialogs' plain field.
#pragma once

#include "platform/user/text_model.h"
#include "runtime/edit/edit_format.h"

#include <cstdint>
#include <string>

namespace edit {

static_assert(format::kObjectByte == text::kObjectByte && format::kFixedByte == text::kFixedByte
    && format::kObjectUnit == text::kObjectUnit && format::kLineFeed == text::kFieldText.first
    && format::kReturn == text::kFieldText.second);

using text::Line;
using text::Located;
using text::Span;

inline uint16_t unit_length(const uint8_t* t, uint16_t pos, uint16_t length)
{
    return text::unit_length(t, pos, length, text::kFieldText);
}
inline bool is_break_at(const uint8_t* t, uint16_t pos, uint16_t length)
{
    return text::is_break_at(t, pos, length, text::kFieldText);
}
inline bool is_soft_break_at(const uint8_t* t, uint16_t pos, uint16_t length)
{
    return pos < length && t[pos] == text::kFieldText.second;
}
inline Line line_at(const uint8_t* t, uint16_t start, uint16_t length)
{
    return text::line_at(t, start, length, text::kFieldText);
}
inline uint16_t previous_unit(const uint8_t* t, uint16_t line_start, uint16_t pos, uint16_t length)
{
    return text::previous_unit(t, line_start, pos, length, text::kFieldText);
}
inline Located locate(const uint8_t* t, uint16_t from_start, uint16_t from_number, uint16_t pos, uint16_t length)
{
    return text::locate(t, from_start, from_number, pos, length, text::kFieldText);
}
inline uint16_t count_breaks(const uint8_t* t, uint16_t from, uint16_t to, uint16_t length)
{
    return text::count_breaks(t, from, to, length, text::kFieldText);
}
inline Span word_at(const uint8_t* t, uint16_t pos, uint16_t length, const Line& line)
{
    return text::word_at(t, pos, length, line, text::kFieldText);
}
inline std::string clipboard_text(const uint8_t* t, uint16_t from, uint16_t to, uint16_t length)
{
    return text::clipboard_text(t, from, to, length, text::kFieldText);
}
inline std::string buffer_text(const std::string& clipboard, bool single_line, uint16_t& refused)
{
    return text::from_clipboard(clipboard, single_line, refused, text::kFieldText);
}

} // namespace edit
