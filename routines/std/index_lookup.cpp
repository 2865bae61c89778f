// Using an index: finding a card by its key, walking the cards in index order, going to an entry by
// number. Entries are read from the index file one at a time; the place reached is remembered for
// the next call.
#include "routines/std/baslib.h"
#include "routines/std/cardfile_maintenance.h"
#include "routines/std/index_files.h"
#include "routines/std/library_frame.h"

#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/designs/design_reader.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"
#include "runtime/values/lists.h"

#include <cstring>

using namespace baslib;

namespace {

namespace lf = tav::list_format;

// The binary search stops narrowing at fewer entries than this and scans the rest.
constexpr uint32_t kScanBelow = 20;

// Names of different lengths never match. Bytes are compared with bit 0x20 cleared, so 'a' matches
// 'A'.
bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] & ~0x20) != (b[i] & ~0x20))
            return false;
    return true;
}

// The search key of an example card: each key field from the example's object of the same type and
// name as the record design's object at the field's variable.
std::vector<uint8_t> search_key(
    const cardfile::IndexLayout& layout, const cards::CardDesign& record, const cards::CardDesign& example)
{
    // The key starts zero-filled at the entry size, so a field whose object is not found stays
    // zero. For each field, the record object with that variable offset and kind supplies the
    // name. The example's first object of the same kind, list-ness and name, ignoring case,
    // supplies the value. At most the field width is copied to the field's entry offset.
    std::vector<uint8_t> key(layout.entry_size, 0);
    auto record_objects = record.objects();
    auto example_objects = example.objects();
    for (const auto& f : layout.fields) {
        const cards::ObjectRecord* named = nullptr;
        for (size_t i = 1; i < record_objects.size() && !named; ++i)
            if (record_objects[i].has_variable() && record_objects[i].variable_offset() == f.variable
                && record_objects[i].kind() == f.type)
                named = &record_objects[i];
        if (!named)
            continue;
        for (size_t i = 1; i < example_objects.size(); ++i) {
            const auto& o = example_objects[i];
            if (!o.has_variable() || o.kind() != f.type || o.is_list() != f.is_list()
                || !same_name(o.name(), named->name()))
                continue;
            std::span<const uint8_t> value = example.variable(o);
            if (o.is_detached_list()) {
                auto cell = example.list_cell(o);
                // A detached list's value is read from its cell block, f.width bytes long; an
                // empty cell copies nothing.
                uint8_t* block = cell.empty() ? nullptr : tav::cell_block(cell.data());
                value = block ? std::span<const uint8_t>(block, f.width) : std::span<const uint8_t> {};
            }
            std::memcpy(key.data() + f.entry_offset, value.data(), std::min<size_t>(value.size(), f.width));
            break;
        }
    }
    return key;
}

// An entry whose card ID bytes are all 0xFF is a gap: walking skips it, and going to it by number
// is refused.
bool is_gap(const std::vector<uint8_t>& entry)
{
    for (uint32_t i = 0; i < cardfile::kCardIdSize; ++i)
        if (entry[cardfile::kCardEntryId + i] != 0xFF)
            return false;
    return true;
}

void remember(uint32_t position, const std::vector<uint8_t>& entry)
{
    // The position and card ID are kept for locate's fast path and for GET_CURRENT_INDEX__.
    index_place().position = position;
    std::memcpy(index_place().id, entry.data() + cardfile::kCardEntryId, cardfile::kCardIdSize);
}

// Makes the card of an entry current by its card ID.
uint8_t go_to_entry(void* handle, const std::vector<uint8_t>& entry)
{
    uint8_t id[cardfile::kCardIdSize];
    std::memcpy(id, entry.data() + cardfile::kCardEntryId, sizeof id);
    uint32_t position = 0;
    uint8_t status = 0;
    // The card ID's address is passed as an integer, and the routine's status is returned
    // unchanged.
    GOTO_CARDFILE_ID(6, handle, reinterpret_cast<uintptr_t>(id), &position, &status);
    return status;
}

// The entry that holds a card ID: first at the remembered place, else by reading from the start.
std::optional<uint32_t> locate(const OpenIndex& index, const uint8_t* id)
{
    const IndexPlace& place = index_place();
    // The remembered position is trusted only if its entry still holds the same ID. Otherwise the
    // index is scanned from the start, and a failed read ends the scan with none.
    if (std::memcmp(place.id, id, cardfile::kCardIdSize) == 0) {
        auto e = index.entry(place.position);
        if (e && std::memcmp(e->data() + cardfile::kCardEntryId, id, cardfile::kCardIdSize) == 0)
            return place.position;
    }
    for (uint32_t i = 0; i < index.entries; ++i) {
        auto e = index.entry(i);
        if (!e)
            return std::nullopt;
        if (std::memcmp(e->data() + cardfile::kCardEntryId, id, cardfile::kCardIdSize) == 0)
            return i;
    }
    return std::nullopt;
}

} // namespace

extern "C" {

void FIND_AN_INDEXED_CARD(void* handle, void* card, uint8_t* id, uint8_t* status, HWND)
{
    drain_message_queue();
    if (id)
        std::memset(id, 0, cardfile::kCardIdSize);
    if (handle == nullptr || CHECK_CARDFILE_HANDLE(handle, 0) != 0) {
        store_status(status, 3);
        return;
    }
    REFRESH_CARDFILE_HANDLE(handle);
    cardfile::HandleView h(handle);
    auto index = open_selected_index(h);
    auto record = cardfile::record_design(h);
    auto example = cards::CardDesign::resolve(card);
    // Status 5 covers a missing index or record design, and 3 an unusable example card; later read
    // failures also give 5.
    if (!index || !record) {
        store_status(status, 5);
        return;
    }
    if (!example) {
        store_status(status, 3);
        return;
    }
    auto key = search_key(index->layout, *record, *example);
    if (index->entries == 0) {
        store_status(status, 2);
        return;
    }
    auto below = [&](uint32_t i, bool* equal) -> std::optional<bool> {
        auto e = index->entry(i);
        if (!e)
            return std::nullopt;
        int c = cardfile::compare_entry(index->layout, *e, key);
        if (c == 0)
            *equal = true;
        return c < 0;
    };
    // Entries are taken to be in key order. When lo has moved, its entry is below the key, so the
    // first entry not below the key lies in (lo, hi]. The loop stops at a range under 20 wide or
    // on an equal entry. With 100 entries, mid is 49 first; if entry 49 is below the key, lo
    // becomes 49 and the next mid is 74.
    uint32_t lo = 0, hi = index->entries - 1;
    bool equal = false;
    while (hi - lo >= kScanBelow && !equal) {
        uint32_t mid = lo + (hi - lo) / 2;
        auto e = index->entry(mid);
        if (!e) {
            store_status(status, 5);
            return;
        }
        int c = cardfile::compare_entry(index->layout, *e, key);
        if (c < 0)
            lo = mid;
        else {
            hi = mid;
            equal = c == 0;
        }
    }
    // The first entry not below the key: scan down from the top of the range.
    uint32_t found = hi + 1;
    // q is signed and 64-bit, so the scan can step below lo = 0 without wrapping.
    for (int64_t q = hi; q >= lo; --q) {
        bool eq = false;
        auto is_below = below(static_cast<uint32_t>(q), &eq);
        if (!is_below) {
            store_status(status, 5);
            return;
        }
        if (*is_below)
            break;
        found = static_cast<uint32_t>(q);
    }
    if (found >= index->entries) {
        store_status(status, 2);
        return;
    }
    auto e = index->entry(found);
    if (!e) {
        store_status(status, 5);
        return;
    }
    // When no entry equals the key, the next greater entry's ID is still reported and its place
    // remembered, with status 2.
    bool eq = cardfile::compare_entry(index->layout, *e, key) == 0;
    if (id)
        std::memcpy(id, e->data() + cardfile::kCardEntryId, cardfile::kCardIdSize);
    remember(found, *e);
    store_status(status, eq ? 1 : 2);
}

void GO_TO_AN_INDEXED_CARD(void* handle, int16_t direction, uint8_t* status, HWND)
{
    if (handle == nullptr || CHECK_CARDFILE_HANDLE(handle, 0) != 0) {
        store_status(status, 4);
        return;
    }
    cardfile::HandleView h(handle);
    auto index = open_selected_index(h);
    if (!index) {
        store_status(status, 5);
        return;
    }
    // The low byte picks the walk. 0 to 2 move from the current card (2 backward, 0 and 1
    // forward), 3 starts at the first entry, and anything above 3 starts at the last and goes
    // backward.
    uint8_t way = static_cast<uint8_t>(direction & 0xFF);
    int64_t at = 0;
    int step = 1;
    if (way <= 2) {
        uint8_t id[cardfile::kCardIdSize];
        uint8_t got = 0;
        GET_CARD_ID(handle, id, &got);
        // A current card that cannot be found in the index gives 2. Stepping back from entry 0
        // gives 3 at once.
        auto current = got == 1 ? locate(*index, id) : std::nullopt;
        if (!current) {
            store_status(status, 2);
            return;
        }
        step = way == 2 ? -1 : 1;
        at = int64_t { *current } + step;
        if (way == 2 && *current == 0) {
            store_status(status, 3);
            return;
        }
    } else if (way > 3) {
        at = int64_t { index->entries } - 1;
        step = -1;
    }
    for (; at >= 0 && at < index->entries; at += step) {
        auto e = index->entry(static_cast<uint32_t>(at));
        if (!e)
            break;
        if (is_gap(*e))
            continue;
        remember(static_cast<uint32_t>(at), *e);
        store_status(status, go_to_entry(handle, *e));
        return;
    }
    // When the walk runs off the start the status is 3, otherwise 2; a failed read stops the walk
    // the same way.
    store_status(status, at < 0 ? 3 : 2);
}

void GO_TO_INDEX_NUMBER(void* handle, int32_t number, uint8_t* status, HWND)
{
    if (handle == nullptr || CHECK_CARDFILE_HANDLE(handle, 0) != 0) {
        store_status(status, 3);
        return;
    }
    cardfile::HandleView h(handle);
    auto index = open_selected_index(h);
    if (!index) {
        store_status(status, 4);
        return;
    }
    // The program's numbers are 1-based, so 0 and negative numbers map to the first entry. A
    // number past the last entry reads nothing and gives 2.
    uint32_t wanted = number <= 1 ? 0 : static_cast<uint32_t>(number - 1);
    auto e = index->entry(wanted);
    if (!e || is_gap(*e)) {
        store_status(status, 2);
        return;
    }
    remember(wanted, *e);
    store_status(status, go_to_entry(handle, *e));
}

void GET_CURRENT_INDEX__(int32_t* number, HWND)
{
    // The remembered position is 0-based, so this reports 1 before any index place has been
    // reached.
    if (number)
        *number = static_cast<int32_t>(index_place().position + 1);
}

} // extern "C"
