// How much room an object's variable takes in the card's data area, and how large a list may grow.
// The design, the clearing and copying of cards, design matching and the cardfile all size
// variables by these rules, so they live in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cards {

class ObjectRecord;

// A list header in front of the items (16 bytes).
constexpr uint16_t kListHeaderSize = 16;
namespace list_header {
constexpr size_t kTopOffset = 0x00;     // word: byte offset of the top item from the first item
constexpr size_t kCurrentOffset = 0x02; // word: byte offset of the current item
constexpr size_t kUsedBytes = 0x04;     // word: length of the item data
constexpr size_t kCount = 0x06;         // word: item count
constexpr size_t kTopIndex = 0x08;      // word: 0-based
constexpr size_t kCurrentIndex = 0x0A;  // word: 0-based
constexpr size_t kCapacity = 0x0C;      // word: items (number lists) or data bytes (text lists)
} // namespace list_header

// A detached list's variable is a 10-byte cell; its header and items live in a block of their own.
constexpr uint16_t kListCellSize = 10;
namespace list_cell {
constexpr size_t kFlags = 0x00;       // word: CellFlag
constexpr size_t kBlock = 0x02;       // far pointer to the block (offset word, then selector word)
constexpr size_t kStoredList = 0x06;  // dword: the cardfile's stored-list entry last saved, 0 for none
} // namespace list_cell
enum CellFlag : uint16_t {
    kCellHasBlock = 0x0001,
    kCellShared = 0x0002, // the block belongs to another card's list; clearing this card keeps it
};
// A list's data never makes the header and items exceed one 64 KB segment.
constexpr uint32_t kMaxListData = 65519;

// Width of one item of a number list (4, 5, 6), or of a scalar of the given kind; 0 for kinds
// without a variable (push buttons, the card record) and kinds this run time does not know.
uint16_t scalar_width(uint8_t kind);
// Width of one item of a list of this kind: 4, 2 or 8 for number lists, 1 (a byte of text) for text
// lists, the scalar width otherwise.
uint16_t list_item_width(uint8_t kind);

// The width the variable of `object` occupies in the data area: scalars by kind (texts their
// declared length, check box groups one byte or (boxes + 7) / 8 bytes), inline lists header plus
// items, detached lists their cell.
uint32_t variable_width(const ObjectRecord& object);

// The bytes a list of `object` may hold behind its header: items × width for number lists, the
// declared length for text lists; cut so that header and data stay within 65535 bytes.
uint32_t list_data_room(const ObjectRecord& object);
// The value of a list header's capacity word for `object`: items for number lists, data bytes for
// text lists.
uint16_t list_capacity_word(const ObjectRecord& object);

// The bytes a check box group's variable takes: 1 for radio buttons, (count + 7) / 8 for check boxes.
uint16_t check_box_bytes(const ObjectRecord& object);

} // namespace cards
