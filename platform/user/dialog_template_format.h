// The binary layout of a dialog template in a module's resources, as the 16-bit system reads it.
//
// Header: style (4 bytes), item count (1 byte), x, y, cx, cy (2 bytes each, dialog units), then three
// names: the menu, the window class and the caption. A name is a zero-terminated text; the menu and
// class may instead be the byte 0xFF followed by a 16-bit number (the menu) or nothing (an empty
// text is the standard dialog class). With DS_SETFONT the header goes on with the point size (2
// bytes) and the face name (zero-terminated).
//
// Each item: x, y, cx, cy (2 bytes each), identifier (2 bytes), style (4 bytes), the class (one byte
// 0x80 to 0x85 for the standard controls, or a zero-terminated class name), the text (zero-terminated,
// or 0xFF and a 16-bit number for an icon), and a count byte followed by that many bytes of creation
// data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dialog_format {

constexpr size_t kStyle = 0;
constexpr size_t kItemCount = 4;
constexpr size_t kX = 5;
constexpr size_t kY = 7;
constexpr size_t kWidth = 9;
constexpr size_t kHeight = 11;
constexpr size_t kMenuName = 13; // the first of the variable-length names

// An item's fixed part, from the item's start.
constexpr size_t kItemX = 0;
constexpr size_t kItemY = 2;
constexpr size_t kItemWidth = 4;
constexpr size_t kItemHeight = 6;
constexpr size_t kItemId = 8;
constexpr size_t kItemStyle = 10;
constexpr size_t kItemClass = 14;

constexpr uint8_t kOrdinalMark = 0xFF;

// Standard control classes by their one-byte code.
constexpr uint8_t kClassButton = 0x80;
constexpr uint8_t kClassEdit = 0x81;
constexpr uint8_t kClassStatic = 0x82;
constexpr uint8_t kClassListBox = 0x83;
constexpr uint8_t kClassScrollBar = 0x84;
constexpr uint8_t kClassComboBox = 0x85;

} // namespace dialog_format
