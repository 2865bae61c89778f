// Moving the handle's position (next, previous, first, end, by number, by card ID) and reading card
// IDs and the card count.
#include "runtime/cardfile/card_id_hint.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"

#include "runtime/tavlib.h"
#include "runtime/values/memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace cardfile {

namespace {

constexpr uint16_t kGotoNext = 1;
constexpr uint16_t kGotoPrevious = 2;
constexpr uint16_t kGotoFirst = 3;
constexpr uint16_t kGotoEnd = 4;
constexpr uint16_t kGotoNumber = 5;
constexpr uint16_t kGotoId = 6;

struct Found {
    uint8_t status = goto_status::kOnCard;
    uint32_t position = 0;
    std::optional<uint32_t> record_offset; // as the entry read under the lock gave it
};

// The first card from `first` up to `last` whose entry holds the ID, reading the entries in chunks.
Found scan_entries(HandleView& h, const uint8_t* id, uint32_t first, uint32_t last)
{
    uint16_t paragraphs = 0;
    auto* buffer = static_cast<uint8_t*>(tav::alloc_var(4095, &paragraphs));
    if (!buffer)
        return { goto_status::kNoMemory };
    uint32_t per_chunk = std::max<uint32_t>(1, std::min<uint32_t>(paragraphs * 16u, 65520u) / kCardEntrySize);
    Found found { goto_status::kNoSuchCard };
    while (first < last && found.status == goto_status::kNoSuchCard) {
        uint32_t n = std::min(per_chunk, last - first);
        std::span<uint8_t> chunk(buffer, n * kCardEntrySize);
        auto got = io::read_at(h.table_file(), card_entry_offset(first), chunk);
        uint32_t entries = got ? *got / kCardEntrySize : 0;
        for (uint32_t i = 0; i < entries; ++i) {
            auto e = chunk.subspan(i * kCardEntrySize, kCardEntrySize);
            if (get_u32(e, kCardEntryRecordOffset) == kSentinel) {
                first = last; // the end of the card entries
                break;
            }
            if (std::memcmp(e.data() + kCardEntryId, id, kCardIdSize) == 0) {
                found = { goto_status::kOnCard, first + i };
                break;
            }
        }
        if (entries < n)
            break;
        first += n;
    }
    TAVDEALLOC(buffer);
    return found;
}

// The card entries this far on either side of a place the hint gave are searched before the hint is
// made again.
constexpr uint32_t kSearchedAround = 256;

// The first card whose entry holds the ID, searched around a place the hint gave that no longer holds
// it; nothing when none around it does. A card in front of those searched may hold it too (a forced
// copy of the ID): when one around it does, those in front are read as well.
std::optional<Found> search_around(HandleView& h, uint32_t position, const uint8_t* id)
{
    uint32_t first = position > kSearchedAround ? position - kSearchedAround : 0;
    auto last = static_cast<uint32_t>(std::min<uint64_t>(h.card_count(), uint64_t { position } + kSearchedAround + 1));
    if (first >= last)
        return std::nullopt;
    Found around = scan_entries(h, id, first, last);
    if (around.status != goto_status::kOnCard)
        return std::nullopt;
    Found in_front = scan_entries(h, id, 0, first);
    return in_front.status != goto_status::kNoSuchCard ? in_front : around;
}

// The first position of the ID from the table's hint; nothing when no hint can be had, or when it
// cannot tell (the caller then reads the whole table). A place the hint gave whose entry no longer
// holds the ID is searched around, and the hint is made again once.
std::optional<Found> find_with_hint(HandleView& h, const uint8_t* id)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        IdHint* hint = id_hint(h);
        if (!hint)
            return std::nullopt;
        HintAnswer answer = look_up_id(h, *hint, std::span<const uint8_t>(id, kCardIdSize));
        switch (answer.kind) {
        case HintAnswer::Kind::Found: return Found { goto_status::kOnCard, answer.position, answer.record_offset };
        case HintAnswer::Kind::Absent:
            // Only the handle itself changes a cardfile it does not share, and its hint knows every
            // card. A shared table's hint made under stamps that still hold does too, but other users
            // reach the files over disks whose clocks this process does not keep: the entries decide.
            if (hint->sole)
                return Found { goto_status::kNoSuchCard };
            return std::nullopt;
        case HintAnswer::Kind::Stale:
            drop_id_hint(h.table_file());
            if (attempt == 0)
                if (auto found = search_around(h, answer.position, id))
                    return found;
            break;
        }
    }
    return std::nullopt;
}

// The position of the first card whose entry holds the ID, under the write lock.
Found find_by_id(HandleView& h, const uint8_t* id)
{
    ScopedLock lock(h, LockKind::Write);
    if (!lock.held())
        return { goto_status::kLocked };
    if (auto found = find_with_hint(h, id))
        return *found;
    // Without a hint (a table that cannot be read whole at once), or a shared table's hint that does
    // not know the ID: every entry.
    Found found = scan_entries(h, id, 0, h.card_count());
    // Found where the hint did not know it: the hint is behind the table and is made again next time.
    if (found.status == goto_status::kOnCard)
        drop_id_hint(h.table_file());
    return found;
}

void store_goto(uint32_t* position, uint8_t* status, uint32_t p, uint8_t s)
{
    if (position)
        *position = p;
    if (status)
        *status = s;
}

} // namespace

} // namespace cardfile

using namespace cardfile;

extern "C" {

void GOTO_CARDFILE_CARD(uint16_t mode, void* handle, uintptr_t target, uint32_t* position, uint8_t* status)
{
    if (check_handle(handle, kLevelRead) != check_result::kAllowed) {
        store_goto(position, status, 0, goto_status::kNotOpen);
        return;
    }
    HandleView h(handle);
    uint32_t p = h.position();
    uint32_t count = h.card_count();
    uint32_t wanted = p;
    switch (mode) {
    case kGotoNext: wanted = p + 1; break;
    case kGotoPrevious:
        if (p == 0) {
            store_goto(position, status, p + 1, goto_status::kNoPrevious);
            return;
        }
        wanted = p - 1;
        break;
    case kGotoFirst: wanted = 0; break;
    case kGotoEnd: wanted = count; break;
    case kGotoNumber: wanted = target == 0 ? 0 : static_cast<uint32_t>(target - 1); break;
    case kGotoId: {
        const auto* id = reinterpret_cast<const uint8_t*>(target);
        if (!id) {
            store_goto(position, status, p + 1, goto_status::kNoSuchCard);
            return;
        }
        Found found = find_by_id(h, id);
        if (found.status != goto_status::kOnCard) {
            store_goto(position, status, p + 1, found.status);
            return;
        }
        if (found.record_offset) {
            h.set_position(found.position);
            h.set_record_offset(*found.record_offset);
            store_goto(position, status, found.position + 1, goto_status::kOnCard);
            return;
        }
        wanted = found.position;
        count = h.card_count();
        break;
    }
    default:
        // The program and the routine libraries pass only modes 1 to 6; anything else finds nothing.
        store_goto(position, status, p + 1, goto_status::kNoSuchCard);
        return;
    }
    if (wanted > count) {
        store_goto(position, status, p + 1, goto_status::kNoSuchCard);
        return;
    }
    h.set_position(wanted);
    if (auto offset = read_record_offset(h, wanted))
        h.set_record_offset(*offset);
    store_goto(position, status, wanted + 1, wanted == count ? goto_status::kAfterLast : goto_status::kOnCard);
}

void GOTO_CARDFILE_ID(uint16_t mode, void* handle, uintptr_t target, uint32_t* position, uint8_t* status)
{
    GOTO_CARDFILE_CARD(mode, handle, target, position, status);
}

void GET_CARD_ID(void* handle, uint8_t* id, uint8_t* status)
{
    uint8_t s = card_status_of_check(check_handle(handle, kLevelRead));
    if (s == card_status::kDone) {
        HandleView h(handle);
        ScopedLock lock(h, LockKind::Read);
        if (!lock.held())
            s = card_status::kLocked;
        else if (h.position() >= h.card_count())
            s = card_status::kNoCard;
        else if (!id
            || !io::read_all(
                h.table_file(), card_entry_offset(h.position()) + kCardEntryId, std::span<uint8_t>(id, kCardIdSize)))
            s = card_status::kOtherFailure;
    }
    if (status)
        *status = s;
}

void GET_NEXT_CARD_ID(void* handle, uint8_t* id)
{
    if (!id)
        return;
    std::fill_n(id, kCardIdSize, 0);
    if (check_handle(handle, kLevelRead) == check_result::kNotOpen)
        return;
    HandleView h(handle);
    std::copy(h.next_id().begin(), h.next_id().end(), id);
}

void GET_CARDFILE_INFO(void* handle, uint32_t* count, uint32_t* position)
{
    if (count)
        *count = 0;
    if (position)
        *position = 0;
    if (check_handle(handle, kLevelRead) == check_result::kNotOpen)
        return;
    HandleView h(handle);
    if (h.has(kUserShared)) {
        if (!take_lock(h, LockKind::Header))
            return;
        (void)read_header(h);
        release_lock(h, LockKind::Header);
    }
    if (count)
        *count = h.card_count();
    if (position)
        *position = h.position() + 1;
}

} // extern "C"
