// Adding, replacing, deleting and retrieving the card at the handle's position.
#include "runtime/cardfile/card_id.h"
#include "runtime/cardfile/card_id_hint.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/file_bytes.h"

#include "runtime/tavlib.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace cardfile {

namespace {

void store(uint8_t* status, uint8_t value)
{
    if (status)
        *status = value;
}

using tav::Operation;
using tav::Status;

Status write_failed() { return Status::last_dos(Operation::WriteFile, nullptr); }

// A companion table tail this short is read and written again whole by an add without stored lists,
// with the new card entry in front: one read and one write in place of a move.
constexpr uint32_t kRewrittenTail = 4096;

// Keeps what an add is about to write in the journal's first piece, with the sizes of the index files it
// keeps in step (an entry added at an index's end then needs nothing more there), and the shift of the
// companion table's tail that the new card entry will make, when it is known.
void announce_add(HandleView& h, ChangeJournal& change, std::initializer_list<ChangeJournal::Range> ranges,
    std::optional<Shift> entry_shift = std::nullopt)
{
    std::vector<ChangeJournal::Range> all(ranges);
    if (h.has(kFlagIndexes)) {
        for (HFILE index : index_files_for_change(h))
            all.push_back({ index, 0, 0 });
    }
    std::optional<ChangeJournal::FileShift> shift;
    if (entry_shift)
        shift = ChangeJournal::FileShift { h.table_file(), *entry_shift };
    change.announce(all, shift);
}

// The add under the write lock and inside its change (a replace at the end comes here too).
Status add_in_change(HandleView& h, ChangeJournal& change)
{
    uint32_t position = std::min(h.position(), h.card_count());
    uint32_t count = h.card_count();
    auto before = companion_end(h);
    auto design = record_design(h);
    if (!before || !design)
        return Status::damaged(Operation::CheckCompanion);
    std::array<uint8_t, kCardEntrySize> entry {};
    put_u32(entry, kCardEntryRecordOffset, h.table_offset());
    std::copy(h.next_id().begin(), h.next_id().end(), entry.begin() + kCardEntryId);
    uint32_t at = card_entry_offset(position);
    uint32_t tail = *before > at ? *before - at : 0;
    uint32_t lists = stored_lists_length(h);
    // What the add writes is kept in the journal in one piece where it can be: the header, the record
    // and its lists at the table offset, and the companion table from the new card entry on.
    if (lists == 0 && !h.has(kUserMapped) && tail <= kRewrittenTail) {
        // The record alone goes into the cardfile, so the tail read here is the one the entry goes
        // before; the journal takes its bytes as read.
        std::vector<uint8_t> rewritten(kCardEntrySize + tail);
        std::copy(entry.begin(), entry.end(), rewritten.begin());
        auto now = std::span<uint8_t>(rewritten).subspan(kCardEntrySize);
        if (!io::read_all(h.table_file(), at, now))
            return Status::last_dos(Operation::ReadFile, nullptr);
        announce_add(h, change,
            { { h.file(), 0, kHeaderSize }, { h.file(), h.table_offset(), record_length(*design) },
                { h.table_file(), at, tail, now.data() } });
        TRY_STATUS(write_card_record(h, h.table_offset(), Rewrite::Add));
        if (!io::write_all(h.table_file(), at, rewritten))
            return write_failed();
    } else {
        // Stored lists go in first and move the tail, or the tail is long: the entry goes in by a move,
        // which keeps the moved bytes in the journal its own way (without lists, the move is known now).
        announce_add(h, change,
            { { h.file(), 0, kHeaderSize }, { h.file(), h.table_offset(), record_length(*design) + lists } },
            lists == 0 ? planned_shift(at, tail, kCardEntrySize, true) : std::nullopt);
        TRY_STATUS(write_card_record(h, h.table_offset(), Rewrite::Add));
        // The lists went first and moved the table offset: the record follows them.
        put_u32(entry, kCardEntryRecordOffset, h.table_offset());
        auto end = companion_end(h);
        if (!end)
            return Status::last_dos(Operation::ReadFile, nullptr);
        TRY_STATUS(status_of(insert_bytes(h.table_file(), at, entry, *end)));
    }
    uint32_t offset = get_u32(entry, kCardEntryRecordOffset);
    h.set_table_offset(offset + record_length(*design));
    h.set_card_count(count + 1);
    if (!write_header(h))
        return write_failed();
    if (h.has(kFlagIndexes))
        TRY_STATUS(index_add_card(h, entry, count));
    TRY_STATUS(change.commit());
    h.set_record_offset(offset);
    h.set_position(position);
    make_next_card_id(h.bytes(), id_moment_now(), h.card_count());
    return {};
}

// A card's record as it is before the change, by which its index entries are found; empty when the
// cardfile keeps no indexes or the record cannot be read.
std::vector<uint8_t> record_before(HandleView& h, uint32_t offset, uint32_t length)
{
    std::vector<uint8_t> bytes;
    if (!h.has(kFlagIndexes) || !inside_record_area(h, offset, length))
        return bytes;
    bytes.resize(length);
    if (!io::read_all(h.file(), offset, bytes))
        bytes.clear();
    return bytes;
}

// A failed change is undone by its journal; what the handle had of the header goes with it.
Status reported(Status s, const ChangeJournal& change)
{
    if (!s.ok() && !change.failure().ok())
        return change.failure();
    return s;
}

// Runs one change of a card in its journal, with the handle's ID hint following it.
template<typename Run>
Status followed_change(HandleView& h, IdHintFollower::Change kind, Run run)
{
    ChangeJournal change(h);
    IdHintFollower hint(h, kind);
    Status s = reported(run(change), change);
    hint.done(s.ok());
    return s;
}

Status add_card(HandleView& h)
{
    ScopedLock lock(h, LockKind::Write);
    TRY_STATUS(lock.status());
    return followed_change(h, IdHintFollower::Change::Add, [&](ChangeJournal& c) { return add_in_change(h, c); });
}

Status replace_in_change(HandleView& h, ChangeJournal& change)
{
    uint32_t position = h.position();
    // The record is found again from the card entry: another user may have moved cards since this
    // handle last looked, and a delete leaves the handle naming the deleted record.
    std::array<uint8_t, kCardEntrySize> entry {};
    if (!io::read_all(h.table_file(), card_entry_offset(position), entry))
        return Status::last_dos(Operation::ReadFile, nullptr);
    uint32_t offset = get_u32(entry, kCardEntryRecordOffset);
    auto design = record_design(h);
    if (!design)
        return Status::damaged(Operation::CheckDesign);
    // A record offset outside the record area is damage; writing there would overwrite the design.
    if (!inside_record_area(h, offset, record_length(*design)))
        return Status::damaged(Operation::CheckCompanion);
    h.set_record_offset(offset);
    std::vector<uint8_t> old_record = record_before(h, offset, record_length(*design));
    // Without stored lists a replace writes the record alone: the header and the companion table stay
    // as they are, and neither is kept nor written. (In mapped mode the lists come from the program's
    // card only while the record is written.)
    uint32_t lists = stored_lists_length(h);
    if (lists == 0 && !h.has(kUserMapped)) {
        change.announce({ { h.file(), offset, record_length(*design) } });
        TRY_STATUS(write_card_record(h, offset, Rewrite::Replace));
    } else {
        auto before = companion_end(h);
        uint32_t lists_from = password_block_offset(h.counts());
        change.announce({ { h.file(), 0, kHeaderSize }, { h.file(), offset, record_length(*design) },
            { h.file(), h.table_offset(), lists },
            { h.table_file(), lists_from, before && *before > lists_from ? *before - lists_from : 0 } });
        TRY_STATUS(write_card_record(h, offset, Rewrite::Replace));
        if (!write_header(h))
            return write_failed();
    }
    if (h.has(kFlagIndexes))
        TRY_STATUS(index_replace_card(h, entry, h.card_count(), old_record));
    return change.commit();
}

Status replace_card(HandleView& h)
{
    ScopedLock lock(h, LockKind::Write);
    TRY_STATUS(lock.status());
    bool adds = h.position() >= h.card_count();
    return followed_change(h, adds ? IdHintFollower::Change::Add : IdHintFollower::Change::Keep,
        [&](ChangeJournal& c) { return adds ? add_in_change(h, c) : replace_in_change(h, c); });
}

Status delete_in_change(HandleView& h, ChangeJournal& change)
{
    uint32_t position = h.position();
    uint32_t count = h.card_count();
    std::array<uint8_t, kCardEntrySize> entry {};
    if (!io::read_all(h.table_file(), card_entry_offset(position), entry))
        return Status::last_dos(Operation::ReadFile, nullptr);
    auto design = record_design(h);
    auto end = companion_end(h);
    if (!design || !end)
        return Status::damaged(Operation::CheckCompanion);
    uint32_t offset = get_u32(entry, kCardEntryRecordOffset);
    uint32_t length = record_length(*design);
    std::vector<uint8_t> old_record = record_before(h, offset, length);
    // Without flushing the byte mover keeps the move itself (a long tail as a shift, journal_format.h);
    // the removed entry, just read, goes into the journal's first piece with the header.
    bool flushing = journal_flushing();
    uint32_t moved = flushing ? *end - card_entry_offset(position) : kCardEntrySize;
    std::array<ChangeJournal::Range, 2> ranges { { { h.file(), 0, kHeaderSize },
        { h.table_file(), card_entry_offset(position), moved, flushing ? nullptr : entry.data() } } };
    uint32_t after = card_entry_offset(position) + kCardEntrySize;
    auto shift = planned_shift(card_entry_offset(position), *end > after ? *end - after : 0, kCardEntrySize, false);
    change.announce(ranges, shift ? std::optional<ChangeJournal::FileShift>({ h.table_file(), *shift }) : std::nullopt);
    TRY_STATUS(status_of(remove_bytes(h.table_file(), card_entry_offset(position), kCardEntrySize, *end)));
    h.set_card_count(count - 1);
    if (offset + length == h.table_offset())
        h.set_table_offset(offset);
    else
        h.set_dead_bytes(h.dead_bytes() + length);
    if (!write_header(h))
        return write_failed();
    if (h.has(kFlagIndexes))
        TRY_STATUS(index_remove_card(
            h, std::span<const uint8_t>(entry).subspan(kCardEntryId, kCardIdSize), count, old_record));
    return change.commit();
}

Status delete_card(HandleView& h)
{
    ScopedLock lock(h, LockKind::Write);
    TRY_STATUS(lock.status());
    if (h.position() >= h.card_count())
        return Status::dos(Operation::Argument, nullptr, kernel::DosError::InvalidParameter);
    return followed_change(h, IdHintFollower::Change::Delete, [&](ChangeJournal& c) { return delete_in_change(h, c); });
}

Status retrieve_card(HandleView& h)
{
    ScopedLock lock(h, LockKind::Read);
    TRY_STATUS(lock.status());
    if (h.position() >= h.card_count())
        return Status::dos(Operation::Argument, nullptr, kernel::DosError::InvalidParameter);
    auto offset = read_record_offset(h, h.position());
    if (!offset)
        return Status::last_dos(Operation::ReadFile, nullptr);
    h.set_record_offset(*offset);
    if (read_card_record(h, *offset) != card_status::kDone)
        return Status::last_dos(Operation::ReadFile, nullptr);
    return {};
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
// "No card at the position" is the one failure told apart from the rest by its argument.
void run_card_operation(void* handle, uint8_t level, tav::Status (*operation)(HandleView&), uint8_t* status)
{
    uint8_t s = card_status_of_check(check_handle(handle, level));
    if (s == card_status::kDone) {
        HandleView h(handle);
        tav::Status failure = operation(h);
        set_last_failure(failure);
        s = failure.operation() == tav::Operation::Argument ? card_status::kNoCard : card_status_of(failure);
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
