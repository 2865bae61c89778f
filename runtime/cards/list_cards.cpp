/*
 * Implements ListCard over a raw 17-byte record, plus the C entry points that wrap it. Every walk
 * goes through nodes(), which snapshots the node pointers from the head onward, so the slot
 * operations iterate a vector while they relink nodes. put_copy builds the copy and its node in
 * one block and gives detached lists their own blocks. It then empties the slot with delete_slot
 * followed by insert_slot, and splices the node in at its sorted place. Empty slots are answered
 * with missing_card.
 */
#include "runtime/cards/list_cards.h"

#include "platform/kernel/segments.h"
#include "runtime/cards/card_copy.h"
#include "runtime/designs/coding.h"
#include "runtime/designs/object_variables.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstring>

namespace tav {

namespace {

namespace f = list_card_format;
using cards::get_u16;
using cards::get_u32;
using cards::put_u16;
using cards::put_u32;

// A list card holds at most one node per slot number, so a walk longer than this has met a loop.
constexpr size_t kMaxNodes = 0x10000;

// Fewer than 14 readable bytes behind the pointer yields null, which ends any walk that reaches
// it.
uint8_t* node_at(FarPtr far)
{
    if (kernel::bytes_after(far) < f::kNodeSize)
        return nullptr;
    return kernel::near_as<uint8_t>(far);
}

uint16_t number_of(const uint8_t* node) { return get_u16(node + f::kNodeNumber); }

// The run time's unknown card without a card, handed out for empty slots so that a caller reads its
// variables as missing. Its pointer is reset each time, since a copy into it would set it.
void* missing_card()
{
    // Allocated once and never freed here; a failed allocation returns null, and the next call
    // tries again.
    static void* card = nullptr;
    if (!card) {
        auto* bytes = static_cast<uint8_t*>(TAVALLOC(cards::design::kUnknownCardSize));
        if (!bytes)
            return nullptr;
        put_u16(bytes + cards::design::kFlags, cards::design::kUnknownCard | cards::design::kDesignMark);
        put_u16(bytes + cards::design::kTotalSize, cards::design::kUnknownCardSize);
        put_u16(bytes + cards::design::kDataOffset, cards::design::kUnknownTarget);
        put_u16(bytes + cards::design::kDisplayOffset, cards::design::kUnknownTarget);
        put_u16(bytes + cards::design::kBindingOffset, cards::design::kObjectsStart);
        card = bytes;
    }
    put_u32(static_cast<uint8_t*>(card) + cards::design::kUnknownTarget, 0);
    return card;
}

// Gives each detached list of a fresh copy a block of its own with the source list's contents; when
// no block can be had the copy shares the source's block and says so in its cell.
void separate_lists(const cards::CardDesign& copy, const cards::CardDesign& source)
{
    for (const cards::ObjectRecord& object : copy.objects()) {
        if (!object.has_variable() || !object.is_detached_list())
            continue;
        std::span<uint8_t> cell = copy.list_cell(object);
        if (cell.empty())
            continue;
        // After the memcpy the copy's cell still names the source's block, so that block is read
        // first and the cell is zeroed afterwards.
        uint8_t* from = cards::list_block(source.list_cell(object));
        put_u16(cell, cards::list_cell::kFlags, 0);
        put_u32(cell, cards::list_cell::kBlock, 0);
        if (!from)
            continue;
        if (uint8_t* to = cards::list_block_or_allocate(object, cell)) {
            uint32_t room
                = std::min(cards::list_data_room(object), cards::list_block_room(to) - cards::kListHeaderSize);
            copy_list(to, room, cards::list_capacity_word(object), from, cards::list_block_room(from), object.kind());
        } else {
            // Without memory the copy shares the source's block, marked shared so that clearing
            // the copy keeps it.
            put_u16(cell, cards::list_cell::kFlags, cards::kCellHasBlock | cards::kCellShared);
            put_u32(cell, cards::list_cell::kBlock, kernel::far_of(from));
        }
    }
}

} // namespace

std::optional<ListCard> ListCard::at(void* record)
{
    if (!record)
        return std::nullopt;
    // Only records in a registered segment are size-checked; any other address is taken as a
    // fixed-size variable.
    if (kernel::segment_of_address(record).first_selector && kernel::bytes_after(kernel::far_of(record)) < f::kSize)
        return std::nullopt;
    return ListCard(static_cast<uint8_t*>(record));
}

uint16_t ListCard::count() const { return get_u16(m_bytes + f::kCount); }
void ListCard::set_count(uint16_t count) const { put_u16(m_bytes + f::kCount, count); }

std::vector<uint8_t*> ListCard::nodes() const
{
    std::vector<uint8_t*> list;
    uint8_t* node = node_at(get_u32(m_bytes + f::kHead + f::kNodeNext));
    while (node && list.size() < kMaxNodes) {
        list.push_back(node);
        node = node_at(get_u32(node + f::kNodeNext));
    }
    return list;
}

void* ListCard::slot(uint16_t number) const
{
    if (number == 0)
        return nullptr;
    // Nodes ascend, so the walk stops at the first larger number: with nodes 1, 2, 7 and number 5
    // it stops at 7 and gives null.
    for (uint8_t* node : nodes()) {
        if (number_of(node) == number)
            return kernel::near_of(get_u32(node + f::kNodeCard));
        if (number_of(node) > number)
            break;
    }
    return nullptr;
}

void ListCard::unlink(uint8_t* node) const
{
    FarPtr previous = get_u32(node + f::kNodePrevious);
    FarPtr next = get_u32(node + f::kNodeNext);
    uint8_t* before = node_at(previous);
    put_u32((before ? before : m_bytes + f::kHead) + f::kNodeNext, next);
    if (uint8_t* after = node_at(next))
        put_u32(after + f::kNodePrevious, before ? previous : 0);
}

void ListCard::link_before(uint8_t* node, uint8_t* next) const
{
    uint8_t* before = nullptr;
    // A null next appends after the last node, or after the head when the list is empty.
    if (next) {
        before = node_at(get_u32(next + f::kNodePrevious));
    } else {
        std::vector<uint8_t*> all = nodes();
        before = all.empty() ? nullptr : all.back();
    }
    FarPtr self = kernel::far_of(node);
    put_u32(node + f::kNodePrevious, before ? kernel::far_of(before) : 0);
    put_u32(node + f::kNodeNext, next ? kernel::far_of(next) : 0);
    put_u32((before ? before : m_bytes + f::kHead) + f::kNodeNext, self);
    if (next)
        put_u32(next + f::kNodePrevious, self);
}

void ListCard::insert_slot(uint16_t number) const
{
    // The 0xFFFF guard keeps the count from wrapping. Nodes 1, 2, 3 and number 2 become 1, 3, 4
    // with count 4, leaving slot 2 empty.
    if (number == 0 || count() == 0xFFFF)
        return;
    for (uint8_t* node : nodes()) {
        if (number_of(node) >= number)
            put_u16(node + f::kNodeNumber, static_cast<uint16_t>(number_of(node) + 1));
    }
    set_count(static_cast<uint16_t>(count() + 1));
}

void ListCard::delete_slot(uint16_t number) const
{
    if (number == 0 || number > count())
        return;
    // Iterating the snapshot lets a node be unlinked and freed mid-walk; the flag removes at most
    // one node per number.
    bool removed = false;
    for (uint8_t* node : nodes()) {
        if (!removed && number_of(node) == number) {
            removed = true;
            unlink(node);
            DO_CLEAR_CARD(kernel::near_of(get_u32(node + f::kNodeCard)));
            TAVDEALLOC(node);
        } else if (number_of(node) > number) {
            put_u16(node + f::kNodeNumber, static_cast<uint16_t>(number_of(node) - 1));
        }
    }
    // The count drops even for an empty gap: nodes 1, 2, 7 with count 7, after deleting 5, become
    // 1, 2, 6 with count 6.
    set_count(static_cast<uint16_t>(count() - 1));
}

bool ListCard::put_copy(uint16_t number, const cards::CardDesign& source) const
{
    if (number == 0)
        return false;
    // The copy is made before the slot is emptied: the source may be the copy that lives there.
    uint32_t size = source.size();
    // The node sits directly behind the copy in this block; a failure here returns false before
    // the list is touched.
    auto* block = static_cast<uint8_t*>(TAVALLOC(size + f::kNodeSize));
    if (!block)
        return false;
    std::memcpy(block, source.base(), size);
    put_u16(block + cards::design::kTotalSize, static_cast<uint16_t>(size));
    put_u16(block + cards::design::kFlags,
        static_cast<uint16_t>(get_u16(block + cards::design::kFlags) | cards::design::kListCardCopy));
    std::optional<cards::CardDesign> copy = cards::CardDesign::of(block);
    if (copy)
        separate_lists(*copy, source);

    // Delete then insert empties the slot and keeps every other number. With count 7 and number 3
    // the count goes to 6 and back to 7. With count 4 and number 7 it goes to 5 here and to 7
    // below.
    delete_slot(number);
    insert_slot(number);

    uint8_t* node = block + size;
    put_u16(node + f::kNodeNumber, number);
    put_u32(node + f::kNodeCard, kernel::far_of(block));
    std::vector<uint8_t*> all = nodes();
    // No node carries number any more, so this finds the first larger one, or none.
    auto next = std::find_if(all.begin(), all.end(), [&](uint8_t* n) { return number_of(n) >= number; });
    link_before(node, next == all.end() ? nullptr : *next);
    if (number > count())
        set_count(number);
    return true;
}

} // namespace tav

extern "C" {

void GET_LISTCARD_INFO(void* list_card, uint16_t* first, uint16_t* count)
{
    std::optional<tav::ListCard> list = tav::ListCard::at(list_card);
    if (first)
        *first = 0;
    if (count)
        *count = list ? list->count() : 0;
}

void* GET_LISTCARD_PTR(void* list_card, uint16_t number)
{
    std::optional<tav::ListCard> list = tav::ListCard::at(list_card);
    void* copy = list ? list->slot(number) : nullptr;
    // This is null only if the missing card itself could not be allocated.
    return copy ? copy : tav::missing_card();
}

void INSERT_LISTCARD_PTR(void* list_card, uint16_t number)
{
    if (std::optional<tav::ListCard> list = tav::ListCard::at(list_card))
        list->insert_slot(number);
}

void DELETE_LISTCARD_PTR(void* list_card, uint16_t number)
{
    if (std::optional<tav::ListCard> list = tav::ListCard::at(list_card))
        list->delete_slot(number);
}

} // extern "C"
