/*
 * Finds an object's variable in a card's data area, and manages the separate blocks behind
 * detached lists. A detached list's cell holds flag bits and a far pointer. list_block trusts that
 * pointer only after checking the cell size, the has-block bit and the room for a header.
 * list_block_or_allocate creates and records a block on first use, and release_list_block clears
 * the record. The C entry points turn raw pointers into records and route a detached list through
 * its cell.
 */
#include "runtime/designs/object_variables.h"

#include "platform/kernel/segments.h"
#include "runtime/designs/coding.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/tavlib.h"

namespace cards {

uint8_t* list_block(std::span<const uint8_t> cell)
{
    if (cell.size() < kListCellSize || !(get_u16(cell, list_cell::kFlags) & kCellHasBlock))
        return nullptr;
    FarPtr far = get_u32(cell, list_cell::kBlock);
    // Checking the room behind the far pointer rejects a damaged pointer before it becomes a near
    // address.
    if (kernel::bytes_after(far) < kListHeaderSize)
        return nullptr;
    return kernel::near_as<uint8_t>(far);
}

uint32_t list_block_room(const uint8_t* block) { return block ? kernel::bytes_after(kernel::far_of(block)) : 0; }

uint8_t* list_block_or_allocate(const ObjectRecord& object, std::span<uint8_t> cell)
{
    if (cell.size() < kListCellSize)
        return nullptr;
    if (uint8_t* block = list_block(cell))
        return block;
    auto* block = static_cast<uint8_t*>(TAVALLOC(kListHeaderSize + list_data_room(object)));
    if (!block)
        return nullptr;
    put_u16(block + list_header::kCapacity, list_capacity_word(object));
    // The cell's other flag bits are kept and only the has-block bit is added.
    put_u16(cell, list_cell::kFlags, static_cast<uint16_t>(get_u16(cell, list_cell::kFlags) | kCellHasBlock));
    put_u32(cell, list_cell::kBlock, kernel::far_of(block));
    return block;
}

void release_list_block(std::span<uint8_t> cell, const void* owner)
{
    if (cell.size() < kListCellSize)
        return;
    uint16_t flags = get_u16(cell, list_cell::kFlags);
    uint8_t* block = list_block(cell);
    // A block in the same segment as `owner` counts as the card's own and is never freed.
    bool own_card
        = block && kernel::segment_of_address(block).first_selector == kernel::segment_of_address(owner).first_selector;
    if (block && !(flags & kCellShared) && !own_card)
        TAVDEALLOC(block);
    // The cell is cleared even when the block is kept, so a later list_block returns null.
    put_u16(cell, list_cell::kFlags, 0);
    put_u32(cell, list_cell::kBlock, 0);
}

} // namespace cards

extern "C" {

void* ALLOC_CARDDESC_LIST(void* object, void* cell)
{
    std::optional<cards::ObjectRecord> record = cards::ObjectRecord::at(object);
    // Objects that are not detached lists get the cell pointer back unchanged.
    if (!record || !record->is_detached_list())
        return cell;
    if (kernel::bytes_after(kernel::far_of(cell)) < cards::kListCellSize)
        return nullptr;
    return cards::list_block_or_allocate(*record, { static_cast<uint8_t*>(cell), cards::kListCellSize });
}

void* LC_CARD_GET_DATA_PTR(void* card, void* object)
{
    std::optional<cards::CardDesign> design = cards::CardDesign::resolve(card);
    std::optional<cards::ObjectRecord> record = cards::ObjectRecord::at(object);
    if (!design || !record)
        return nullptr;
    if (record->is_detached_list()) {
        std::span<uint8_t> cell = design->list_cell(*record);
        return cell.empty() ? nullptr : cards::list_block_or_allocate(*record, cell);
    }
    std::span<uint8_t> variable = design->variable(*record);
    return variable.empty() ? nullptr : variable.data();
}

} // extern "C"
