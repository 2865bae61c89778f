// Copying the variables of one card into another, and the lists among them.
#pragma once

#include "runtime/designs/design_reader.h"

#include <cstdint>
#include <span>

namespace tav {

// Copies the variables of `source` into `target` (both cards used, not unknown cards), as matched by
// design matching with the target as the stored design: the whole data area for an identical
// arrangement, else each variable found by name, the smaller of the two widths. Detached lists are
// copied into the target's own blocks, never shared with the source; the target's detached-list cells
// (flags, block pointers, stored-list numbers) stay its own. The target's design is not changed (no
// name mapping is written into it).
void copy_card(const cards::CardDesign& target, const cards::CardDesign& source);

// Copies a list's header and used data from `source` (a list header with `source_bytes` readable
// bytes) to `target` (a list header with `target_room` bytes of item room behind it). The target keeps
// `target_capacity` as its capacity word. A list too long for the target keeps the whole items that
// fit, and its count and current and top items are made to agree.
void copy_list(uint8_t* target, uint32_t target_room, uint16_t target_capacity, const uint8_t* source,
    uint32_t source_bytes, uint8_t kind);

// Copies the detached list of `source_cell` into the block of the target's detached list (allocated
// when missing; a block that the target only shares is replaced by one of its own). When the source
// list has no block, the target's block is freed (unless shared) and the cell's flags and pointer
// zeroed. The target cell's stored-list number is never changed: it names the target record's own
// stored list. `target_card` is the block of the target card, which a damaged cell may name and which
// is never freed.
void copy_detached_list(const cards::ObjectRecord& target_object, std::span<uint8_t> target_cell,
    std::span<const uint8_t> source_cell, const void* target_card);

} // namespace tav
