/*
 * Resolves a card resource record's far address into a pointer and byte count inside its data
 * segment, and keeps it in the record's slot. forget_card_designs empties every slot, so each view
 * is found again from the record.
 */
#include "engine/card_design_cache.h"

#include "platform/kernel/segments.h"

namespace engine {

namespace card_design_cache {

CardDesignView resolve(uint16_t record, uint8_t* record_bytes)
{
    FarPtr far = tav::get_u32(record_bytes + card_resource::kAddress);
    if (far == 0) {
        LOAD_CARD_DESIGN(record_bytes);
        far = tav::get_u32(record_bytes + card_resource::kAddress);
    }
    kernel::SegmentInfo segment = kernel::segment_of_selector(selector_of(far));
    if (segment.first_selector == 0 || segment.kind != kernel::SegmentKind::Data)
        return {};
    // A far address may name a later selector of a multi-selector segment: each selector past the
    // first adds one segment span before the offset.
    uint32_t delta
        = static_cast<uint32_t>(selector_of(far) - segment.first_selector) * kernel::kSegmentSpan + offset_of(far);
    if (delta >= segment.size)
        return {};
    Entry& entry = slot_of(record);
    entry.far = far;
    entry.record = record;
    entry.view.base = static_cast<uint8_t*>(segment.base) + delta;
    entry.view.available = segment.size - delta;
    return entry.view;
}

} // namespace card_design_cache

void forget_card_designs()
{
    for (card_design_cache::Entry& entry : card_design_cache::g_entries)
        entry = {};
}

} // namespace engine
