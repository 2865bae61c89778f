/*
 * Reads and writes slots as little-endian values at byte offsets of the data segment; before any
 * access, holds checks that the slot's whole width lies inside the segment.
 */
#include "shell/routine_slots.h"

#include "platform/coding.h"
#include "shell/binding_table_format.h"

namespace shell {

bool DataSegmentSlots::set_library(uint16_t slot, HINSTANCE library)
{
    // For a 2-byte handle slot in a 64-byte segment, offset 62 fits (62 + 2 = 64) and offset 63
    // does not, so nothing is stored.
    if (!holds(slot, binding_table::kHandleSlotSize))
        return false;
    coding::put_u16(m_data, slot, library);
    return true;
}

bool DataSegmentSlots::set_routine(uint16_t slot, FarPtr entry)
{
    if (!holds(slot, binding_table::kRoutineSlotSize))
        return false;
    coding::put_u32(m_data, slot, entry);
    return true;
}

HINSTANCE DataSegmentSlots::library(uint16_t slot) const
{
    return holds(slot, binding_table::kHandleSlotSize) ? coding::get_u16(m_data, slot) : HINSTANCE { 0 };
}

FarPtr DataSegmentSlots::routine(uint16_t slot) const
{
    return holds(slot, binding_table::kRoutineSlotSize) ? coding::get_u32(m_data, slot) : FarPtr { 0 };
}

} // namespace shell
