// The designs of the program's cards as the expression engine reaches them: the address of a card
// design's bytes and how many bytes its block holds from there, found from the card's resource record
// (card_resources.h) once and then kept.
//
// A card's design is the locked resource or, for the rest of the run, its working copy; neither moves
// while the record names it (memory blocks are locked for good, DESIGN.md section 5). The entry of a
// record is used only while the record still holds the far address it was found under, so a record
// that goes from its resource to its working copy is found again. Everything that frees a design or a
// resource (the routines of card_resources.h) and every change of the program context forgets all
// entries, so no entry outlives the block it points into.
//
// One thread, like the rest of the engine.
#pragma once

#include "engine/card_resources.h"
#include "platform/types.h"
#include "runtime/values/value_types.h"

#include <cstddef>
#include <cstdint>

namespace engine {

struct CardDesignView {
    uint8_t* base = nullptr; // null when the card has no design
    uint32_t available = 0;  // bytes of the design's block from base on
};

namespace card_design_cache {

// One entry per record, at the slot its data-segment offset picks; the records are 8 bytes apart.
struct Entry {
    FarPtr far = 0; // 0: the slot is empty
    uint16_t record = 0;
    CardDesignView view;
};
constexpr size_t kSlots = 64;
inline Entry g_entries[kSlots];

inline Entry& slot_of(uint16_t record) { return g_entries[(record >> 3) % kSlots]; }

// The design of the record at data-segment offset `record` when no entry holds it: loads the design
// as the record's routines do, finds its block and fills the slot.
CardDesignView resolve(uint16_t record, uint8_t* record_bytes);

} // namespace card_design_cache

// The design of the card whose resource record lies at data-segment offset `record`, loading it on
// first use. An empty view when the record names no design.
// REQUIRES: `record_bytes` is the data segment at `record`, with at least card_resource::kSize bytes
// (the caller has checked the bounds); `entry` is card_design_cache::slot_of(record).
inline CardDesignView card_design(card_design_cache::Entry& entry, uint16_t record, uint8_t* record_bytes)
{
    FarPtr far = tav::get_u32(record_bytes + card_resource::kAddress);
    if (far != 0 && entry.far == far && entry.record == record)
        return entry.view;
    return card_design_cache::resolve(record, record_bytes);
}

inline CardDesignView card_design(uint16_t record, uint8_t* record_bytes)
{
    return card_design(card_design_cache::slot_of(record), record, record_bytes);
}

// Forgets every design found so far. Called when a design or resource is freed or replaced and when
// the program context changes.
void forget_card_designs();

} // namespace engine
