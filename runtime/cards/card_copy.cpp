#include "runtime/cards/card_copy.h"

#include "platform/kernel/segments.h"
#include "runtime/cards/card_records.h"
#include "runtime/cards/design_matching.h"
#include "runtime/cards/list_cards.h"
#include "runtime/designs/coding.h"
#include "runtime/designs/object_variables.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tav {

namespace {

using cards::CardDesign;
using cards::get_u16;
using cards::ObjectRecord;
using cards::put_u16;
namespace lh = cards::list_header;

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kTabMark = 9;
constexpr uint32_t kTabMarkSize = 3;

// Where the item that starts at `from` ends in text data of `limit` bytes: the offset of its
// terminator (10, 13), or `limit` when it has none before the limit or the final zero. Tab marks
// carry a word that may hold any byte, so they are stepped over whole.
uint32_t text_item_end(const uint8_t* data, uint32_t from, uint32_t limit)
{
    uint32_t at = from;
    while (at < limit) {
        if (data[at] == kTabMark) {
            at += kTabMarkSize;
            continue;
        }
        if (data[at] == 0)
            return limit;
        if (data[at] == kLineFeed && at + 1 < limit && data[at + 1] == kCarriageReturn)
            return at;
        ++at;
    }
    return limit;
}

// Keeps a position (current or top) on an item that still exists.
void settle_position(uint8_t* header, size_t index_field, size_t offset_field, const std::vector<uint32_t>& starts)
{
    uint16_t index = get_u16(header + index_field);
    if (index < starts.size())
        return;
    index = starts.empty() ? 0 : static_cast<uint16_t>(starts.size() - 1);
    put_u16(header + index_field, index);
    put_u16(header + offset_field, starts.empty() ? 0 : static_cast<uint16_t>(starts[index]));
}

// Cuts a list whose used bytes exceed the `present` bytes behind its header to the whole items that
// fit there.
void fit_list(uint8_t* header, uint32_t present, uint8_t kind)
{
    uint32_t used = get_u16(header + lh::kUsedBytes);
    if (used <= present)
        return;
    uint8_t* data = header + cards::kListHeaderSize;
    std::vector<uint32_t> starts;
    uint32_t kept = 0;
    if (kind == cards::design::kText) {
        // The final zero byte needs a place of its own.
        uint32_t limit = present > 0 ? present - 1 : 0;
        while (kept < limit) {
            uint32_t end = text_item_end(data, kept, limit);
            if (end + 2 > limit)
                break;
            starts.push_back(kept);
            kept = end + 2;
        }
        if (kept > 0)
            data[kept++] = 0;
    } else {
        uint16_t width = cards::list_item_width(kind);
        uint32_t items = width ? std::min<uint32_t>(get_u16(header + lh::kCount), present / width) : 0;
        for (uint32_t i = 0; i < items; ++i)
            starts.push_back(i * width);
        kept = items * width;
    }
    put_u16(header + lh::kUsedBytes, static_cast<uint16_t>(kept));
    put_u16(header + lh::kCount, static_cast<uint16_t>(starts.size()));
    settle_position(header, lh::kCurrentIndex, lh::kCurrentOffset, starts);
    settle_position(header, lh::kTopIndex, lh::kTopOffset, starts);
}

// The detached lists of a card with their cells as they are before a whole-area copy overwrites them.
// The whole cell is the target's own: its flags and block pointer name the target's block, and its
// stored-list number names the target record's own stored list, which a later replace rewrites. Taking
// the source's number would make that replace write over the source record's list.
struct SavedCell {
    ObjectRecord object;
    std::array<uint8_t, cards::kListCellSize> cell;
};

void copy_identical(const CardDesign& target, const CardDesign& source)
{
    std::vector<SavedCell> saved;
    for (const ObjectRecord& object : target.objects()) {
        if (!object.has_variable() || !object.is_detached_list())
            continue;
        std::span<uint8_t> cell = target.list_cell(object);
        if (cell.empty())
            continue;
        SavedCell s { object, {} };
        std::copy_n(cell.begin(), s.cell.size(), s.cell.begin());
        saved.push_back(s);
    }

    std::span<uint8_t> to = target.data_area();
    std::span<uint8_t> from = source.data_area();
    size_t bytes = std::min(to.size(), from.size());
    if (bytes)
        std::memmove(to.data(), from.data(), bytes);

    // Each detached list keeps its own block; only the contents travel.
    for (const SavedCell& s : saved) {
        std::span<uint8_t> cell = target.list_cell(s.object);
        std::copy(s.cell.begin(), s.cell.end(), cell.begin());
        std::span<const uint8_t> source_cell = source.list_cell(s.object);
        copy_detached_list(s.object, cell, source_cell, target.base());
    }
}

void copy_mapped(const CardDesign& target, const CardDesign& source, const DesignMapping& mapping)
{
    for (const MappedVariable& v : mapping.variables) {
        std::optional<ObjectRecord> to_object = target.object_at_offset(v.stored_object);
        std::optional<ObjectRecord> from_object = source.object_at_offset(v.other_object);
        if (!to_object || !from_object)
            continue;
        if (to_object->is_detached_list()) {
            std::span<uint8_t> cell = target.list_cell(*to_object);
            if (!cell.empty())
                copy_detached_list(*to_object, cell, source.list_cell(*from_object), target.base());
            continue;
        }
        std::span<uint8_t> to = target.variable(*to_object);
        std::span<uint8_t> from = source.variable(*from_object);
        if (to.empty() || from.empty())
            continue;
        size_t bytes = std::min({ static_cast<size_t>(v.bytes), to.size(), from.size() });
        std::memmove(to.data(), from.data(), bytes);
        if (to_object->is_list()) {
            put_u16(to, lh::kCapacity, cards::list_capacity_word(*to_object));
            fit_list(to.data(), static_cast<uint32_t>(to.size() - cards::kListHeaderSize), to_object->kind());
        } else if (to_object->kind() == cards::design::kText && from.size() > to.size()) {
            // A longer text cut to this one's declared length still ends in a zero.
            to.back() = 0;
        }
    }
}

} // namespace

void copy_list(uint8_t* target, uint32_t target_room, uint16_t target_capacity, const uint8_t* source,
    uint32_t source_bytes, uint8_t kind)
{
    if (source_bytes < cards::kListHeaderSize)
        return;
    uint32_t bytes = std::min<uint32_t>(cards::kListHeaderSize + get_u16(source + lh::kUsedBytes), source_bytes);
    bytes = std::min(bytes, cards::kListHeaderSize + target_room);
    std::memmove(target, source, bytes);
    put_u16(target + lh::kCapacity, target_capacity);
    fit_list(target, bytes - cards::kListHeaderSize, kind);
}

void copy_detached_list(const ObjectRecord& target_object, std::span<uint8_t> target_cell,
    std::span<const uint8_t> source_cell, const void* target_card)
{
    if (target_cell.size() < cards::kListCellSize)
        return;
    uint8_t* from = cards::list_block(source_cell);
    if (!from) {
        // The list becomes empty; its stored-list number stays the target's.
        cards::release_list_block(target_cell, target_card);
        return;
    }
    if (get_u16(target_cell, cards::list_cell::kFlags) & cards::kCellShared) {
        // Writing into a block this card only shares would change the other card's list.
        put_u16(target_cell, cards::list_cell::kFlags, 0);
        cards::put_u32(target_cell, cards::list_cell::kBlock, 0);
    }
    uint8_t* to = cards::list_block_or_allocate(target_object, target_cell);
    if (!to || to == from)
        return;
    uint32_t room = std::min(cards::list_data_room(target_object), cards::list_block_room(to) - cards::kListHeaderSize);
    copy_list(
        to, room, cards::list_capacity_word(target_object), from, cards::list_block_room(from), target_object.kind());
}

void copy_card(const CardDesign& target, const CardDesign& source)
{
    if (target.base() == source.base())
        return;
    DesignMapping mapping = match_designs(target, source);
    if (mapping.match == DesignMatch::Identical)
        copy_identical(target, source);
    else if (mapping.match == DesignMatch::Names)
        copy_mapped(target, source, mapping);
}

} // namespace tav

extern "C" {

void COPY_CARD_TO_CARD(void* target, void* source)
{
    std::optional<cards::CardDesign> from = cards::CardDesign::resolve(source);
    std::optional<cards::CardDesign> to = cards::CardDesign::follow(target);
    if (!from || !to)
        return;
    if (to->is_unknown()) {
        // An unknown card without a card of its own takes the source as its card.
        to->set_unknown_target(kernel::far_of(from->base()));
        return;
    }
    tav::copy_card(*to, *from);
}

void ASSIGN_CARD_TO_CARD(uint8_t target_kind, void* target, uint16_t target_number, uint8_t source_kind, void* source,
    uint16_t source_number)
{
    void* card = source;
    if (source_kind != tav::list_card_format::kCardKind) {
        std::optional<tav::ListCard> list = tav::ListCard::at(source);
        card = list ? list->slot(source_number) : nullptr;
    }
    if (!card)
        return;
    if (target_kind == tav::list_card_format::kCardKind) {
        COPY_CARD_TO_CARD(target, card);
        return;
    }
    std::optional<cards::CardDesign> from = cards::CardDesign::resolve(card);
    std::optional<tav::ListCard> list = tav::ListCard::at(target);
    if (from && list)
        list->put_copy(target_number, *from);
}

} // extern "C"
