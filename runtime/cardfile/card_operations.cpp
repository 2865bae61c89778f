// Adding, replacing, deleting and retrieving the card at the handle's position.
#include "runtime/cardfile/card_id.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/file_bytes.h"

#include "runtime/tavlib.h"

#include <array>

namespace cardfile {

namespace {

void store(uint8_t* status, uint8_t value)
{
    if (status)
        *status = value;
}

uint8_t add_card(HandleView& h)
{
    ScopedLock lock(h, LockKind::Write);
    if (!lock.held())
        return card_status::kLocked;
    uint32_t position = h.position();
    uint32_t count = h.card_count();
    if (position > count)
        position = count;

    bool layout_changed = false;
    uint8_t status = write_card_record(h, h.table_offset(), Rewrite::Add, layout_changed);
    if (status != card_status::kDone) {
        // Stored-list entries already added keep their lists; the header must describe them.
        if (layout_changed)
            (void)write_header(h);
        return status;
    }
    auto design = record_design(h);
    uint32_t offset = h.table_offset();
    uint32_t length = record_length(*design);

    std::array<uint8_t, kCardEntrySize> entry {};
    put_u32(entry, kCardEntryRecordOffset, offset);
    std::copy(h.next_id().begin(), h.next_id().end(), entry.begin() + kCardEntryId);
    auto end = companion_end(h);
    MoveResult moved
        = end ? insert_bytes(h.table_file(), card_entry_offset(position), entry, *end) : MoveResult::ReadFailed;
    if (moved != MoveResult::Ok) {
        if (layout_changed)
            (void)write_header(h);
        return card_status_of(moved);
    }
    h.set_record_offset(offset);
    h.set_position(position);
    h.set_table_offset(offset + length);
    h.set_card_count(count + 1);
    make_next_card_id(h.bytes(), id_moment_now(), h.card_count());
    if (!write_header(h))
        return card_status::kWriteFailed;
    if (h.has(kFlagIndexes))
        index_add_card(h, entry, count);
    return card_status::kDone;
}

uint8_t replace_card(HandleView& h)
{
    ScopedLock lock(h, LockKind::Write);
    if (!lock.held())
        return card_status::kLocked;
    uint32_t position = h.position();
    if (position >= h.card_count())
        return add_card(h);
    // The record is found again from the card entry: another user may have moved cards since this
    // handle last looked, and a delete leaves the handle naming the deleted record.
    std::array<uint8_t, kCardEntrySize> entry {};
    if (!io::read_all(h.table_file(), card_entry_offset(position), entry))
        return card_status::kOtherFailure;
    uint32_t offset = get_u32(entry, kCardEntryRecordOffset);
    h.set_record_offset(offset);

    bool layout_changed = false;
    uint8_t status = write_card_record(h, offset, Rewrite::Replace, layout_changed);
    if (status != card_status::kDone) {
        if (layout_changed)
            (void)write_header(h);
        return status;
    }
    if (!write_header(h))
        return card_status::kWriteFailed;
    if (h.has(kFlagIndexes))
        index_replace_card(h, entry, h.card_count());
    return card_status::kDone;
}

uint8_t delete_card(HandleView& h)
{
    ScopedLock lock(h, LockKind::Write);
    if (!lock.held())
        return card_status::kLocked;
    uint32_t position = h.position();
    uint32_t count = h.card_count();
    if (position >= count)
        return card_status::kNoCard;
    std::array<uint8_t, kCardEntrySize> entry {};
    if (!io::read_all(h.table_file(), card_entry_offset(position), entry))
        return card_status::kOtherFailure;
    auto design = record_design(h);
    auto end = companion_end(h);
    if (!design || !end)
        return card_status::kOtherFailure;
    MoveResult moved = remove_bytes(h.table_file(), card_entry_offset(position), kCardEntrySize, *end);
    if (moved != MoveResult::Ok)
        return card_status_of(moved);
    uint32_t offset = get_u32(entry, kCardEntryRecordOffset);
    uint32_t length = record_length(*design);
    h.set_card_count(count - 1);
    if (offset + length == h.table_offset())
        h.set_table_offset(offset);
    else
        h.set_dead_bytes(h.dead_bytes() + length);
    if (!write_header(h))
        return card_status::kWriteFailed;
    if (h.has(kFlagIndexes))
        index_remove_card(h, std::span<const uint8_t>(entry).subspan(kCardEntryId, kCardIdSize), count);
    return card_status::kDone;
}

uint8_t retrieve_card(HandleView& h)
{
    ScopedLock lock(h, LockKind::Read);
    if (!lock.held())
        return card_status::kLocked;
    if (h.position() >= h.card_count())
        return card_status::kNoCard;
    auto offset = read_record_offset(h, h.position());
    if (!offset)
        return card_status::kOtherFailure;
    h.set_record_offset(*offset);
    return read_card_record(h, *offset);
}

} // namespace

uint16_t check_handle(void* handle, uint8_t level)
{
    if (!handle)
        return check_result::kNotOpen;
    HandleView h(handle);
    if (!h.is_open())
        return check_result::kNotOpen;
    if (h.has(kFlagProtected) && h.access_level() < level)
        return check_result::kLevelTooLow;
    return check_result::kAllowed;
}

namespace {

// Runs one card operation on an open cardfile whose access level allows it, and stores its status.
void run_card_operation(void* handle, uint8_t level, uint8_t (*operation)(HandleView&), uint8_t* status)
{
    uint8_t s = card_status_of_check(check_handle(handle, level));
    if (s == card_status::kDone) {
        HandleView h(handle);
        s = operation(h);
    }
    store(status, s);
}

} // namespace

} // namespace cardfile

using namespace cardfile;

extern "C" {

void ADD_CARD(void* handle, uint8_t* status) { run_card_operation(handle, kLevelAdd, add_card, status); }

void REPLACE_CARD(void* handle, uint8_t* status) { run_card_operation(handle, kLevelChange, replace_card, status); }

void DELETE_CARD(void* handle, uint8_t* status) { run_card_operation(handle, kLevelChange, delete_card, status); }

void RETRIEVE_CARD(void* handle, uint8_t* status) { run_card_operation(handle, kLevelRead, retrieve_card, status); }

} // extern "C"
