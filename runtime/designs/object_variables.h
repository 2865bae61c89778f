// Finding an object's variable in a card's data area, and the blocks of detached lists.
#pragma once

#include "runtime/designs/design_reader.h"

#include <cstdint>
#include <span>

namespace cards {

// The block that a detached list's cell names: cell flag bit 0 set and a far pointer to a registered
// block that can hold a list header. Null when the cell names none.
uint8_t* list_block(std::span<const uint8_t> cell);
// The bytes of a list block from its header to the end of the block (0 for null).
uint32_t list_block_room(const uint8_t* block);

// The block of the detached list of `object` whose cell is `cell`; a list that has none yet gets a
// zero-filled block of header plus the list's data room, its capacity word set, and the cell records
// it (flag bit 0 and the far pointer). Null when no memory is left.
uint8_t* list_block_or_allocate(const ObjectRecord& object, std::span<uint8_t> cell);

// Releases the block of a detached list's cell unless the block is shared with another card's list
// (cell flag bit 1) or is `owner` (the card's own block, which a damaged cell may name), and zeroes the
// cell's flags and pointer.
void release_list_block(std::span<uint8_t> cell, const void* owner);

} // namespace cards
