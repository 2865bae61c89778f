// The stored card design of cardfiles of the older version (0x2C5A), where it differs from today's
// (runtime/designs/design_format.h): no card record among the object records, positions as bytes in
// units of 8 pixels and of lines, and a gap between the binding list and the display list.
#pragma once

#include <cstdint>

namespace cardfile::old_design {

// Header bytes that today's header uses otherwise: the card's size in coarse units.
constexpr uint32_t kCardWidthEighths = 0x0E; // byte: card width / 8
constexpr uint32_t kCardHeightLines = 0x0F;  // byte: card height in lines

constexpr uint16_t kLineUnit = 154; // line units per line
constexpr uint16_t kLineRow = 19;   // line units per eighth of a line in a picture's y

// An object record as the older format left it, before conversion.
constexpr uint32_t kObjectPositions = 0x06;  // 4 bytes: x, y, width, height in coarse units
constexpr uint32_t kObjectOldY = 0x08;       // word for pictures: y as lines << 3 | eighths
constexpr uint32_t kObjectOldWord0A = 0x0A;  // word: moves to the kind word, or to a group's entry
constexpr uint32_t kObjectOldWord0C = 0x0C;  // word: a check-box group's kind word
constexpr uint32_t kObjectTextLength = 0x08; // byte for texts: length without the zero
constexpr uint16_t kOldOptionsKept = 0x0007;
constexpr uint8_t kOldFlagLineY = 0x80;

// Display entries: byte type, byte flags, word length, then the coarse positions that widen in place.
constexpr uint32_t kEntryFlags = 1;
constexpr uint32_t kEntryLength = 2;
constexpr uint32_t kEntryPositions = 4; // 4 bytes, become 8
constexpr uint32_t kEntryOldEnd = 8;    // where the 4 bytes of growth go
constexpr uint32_t kEntryLabelText = 0x0E;
constexpr uint32_t kEntryGroupWord = 4; // a check-box group's entry: the group's old word 0x0A
constexpr uint8_t kEntryHasWordPositions = 0x01;
constexpr uint8_t kEntryIsLabel = 0x02;
constexpr uint8_t kEntryTypeText = 1;

constexpr uint8_t kEventByObjectOffset = 0x1E; // event binding type that names its object by offset
constexpr uint16_t kCardFlagsKept = 0x1777;
constexpr uint16_t kCardFlagsConverted = 0x0180;

} // namespace cardfile::old_design
