// How much room an object's variable takes in the card's data area, and how large a list may grow.
// The design, the clearing and copying of cards, design matching and the cardfile all size
// variables by these rules, so they live in one place.
#pragma once

#include "runtime/values/list_format.h"

#include <cstddef>
#include <cstdint>

namespace cards {

class ObjectRecord;

// The list header and the detached list's cell, as the lists lay them out.
constexpr uint16_t kListHeaderSize = tav::list_format::kHeaderSize;
namespace list_header {
constexpr size_t kTopOffset = tav::list_format::kTopOffset;
constexpr size_t kCurrentOffset = tav::list_format::kCurrentOffset;
constexpr size_t kUsedBytes = tav::list_format::kUsedBytes;
constexpr size_t kCount = tav::list_format::kCount;
constexpr size_t kTopIndex = tav::list_format::kTopIndex;
constexpr size_t kCurrentIndex = tav::list_format::kCurrentIndex;
constexpr size_t kCapacity = tav::list_format::kCapacity;
} // namespace list_header

constexpr uint16_t kListCellSize = tav::list_format::kCellSize;
namespace list_cell {
constexpr size_t kFlags = tav::list_format::kCellFlags;
constexpr size_t kBlock = tav::list_format::kCellBlock;
constexpr size_t kStoredList = tav::list_format::kCellStoredList;
} // namespace list_cell
enum CellFlag : uint16_t {
    kCellHasBlock = tav::list_format::kCellHasBlock,
    kCellShared = tav::list_format::kCellShared, // the block belongs to another card's list
};
// A list's data never makes the header and items exceed one 64 KB segment.
constexpr uint32_t kMaxListData = tav::list_format::kMaxDataBytes;

// Width of one item of a number list (4, 5, 6), or of a scalar of the given kind; 0 for kinds
// without a variable (push buttons, the card record) and kinds this run time does not know.
uint16_t scalar_width(uint8_t kind);
// Width of one item of a list of this kind: 4, 2 or 8 for number lists, 1 (a byte of text) for text
// lists, 0 for kinds that make no list.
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

} // namespace cards
