// Card designs from outside, loaded as a cardfile loads a stored design: a block of the design's
// in-memory size with the bytes read into it. Detached list cells keep no pointer from outside, and a
// stored design never stands for another card or for a list card's copy.
#pragma once

#include "runtime/designs/coding.h"
#include "runtime/designs/design_reader.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace stored_design {

// The loaded design in a block of its own (TAVDEALLOC frees it), or null when there is no memory.
// The input holds at least the design's header.
inline void* load(const uint8_t* data, size_t size)
{
    using namespace cards;
    uint16_t total = std::max<uint16_t>(get_u16(data + design::kTotalSize), design::kHeaderSize);
    auto* card = static_cast<uint8_t*>(TAVALLOC(total));
    if (!card)
        return nullptr;
    std::memcpy(card, data, std::min<size_t>(size, total));
    put_u16(card + design::kFlags,
        static_cast<uint16_t>(get_u16(card + design::kFlags) & ~(design::kUnknownCard | design::kListCardCopy)));
    if (std::optional<CardDesign> d = CardDesign::of(card)) {
        for (const ObjectRecord& object : d->objects()) {
            std::span<uint8_t> cell = d->list_cell(object);
            if (!cell.empty())
                std::fill_n(cell.begin(), 6, uint8_t { 0 });
        }
    }
    return card;
}

} // namespace stored_design
