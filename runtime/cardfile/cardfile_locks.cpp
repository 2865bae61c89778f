#include "runtime/cardfile/cardfile_locks.h"

#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/change_journal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <thread>

#include <sched.h>

namespace cardfile {

namespace {

uint16_t g_retry_count = kDefaultRetryCount;

constexpr uint32_t kAttemptsWithoutPause = 16;
constexpr std::chrono::microseconds kPauseBetweenAttempts { 100 };

// The card entry a handle's read lock covers, by companion table file handle. The position may move
// while the lock is held (a go-to takes no lock), and an unlock must name exactly the locked range.
std::map<HFILE, uint32_t>& read_lock_offsets()
{
    static std::map<HFILE, uint32_t> offsets;
    return offsets;
}

// The version each open cardfile's header carries, by cardfile handle. Writing the header keeps it:
// a cardfile of the older version stays one, because its stored design is only converted in memory.
std::map<HFILE, uint16_t>& header_versions()
{
    static std::map<HFILE, uint16_t> versions;
    return versions;
}

// Where each open cardfile's records begin (after its stored design), by cardfile handle.
std::map<HFILE, uint32_t>& design_ends()
{
    static std::map<HFILE, uint32_t> ends;
    return ends;
}

// The header bytes each open cardfile was last read or written with: a change keeps them in its journal
// without reading them again.
using HeaderBytes = std::array<uint8_t, kHeaderSize>;
io::KnownWhileUnwritten<HeaderBytes>& known_headers()
{
    static io::KnownWhileUnwritten<HeaderBytes> headers;
    return headers;
}

void remember_header(HFILE file, std::span<const uint8_t> header)
{
    HeaderBytes bytes {};
    std::copy_n(header.begin(), kHeaderSize, bytes.begin());
    known_headers().remember(file, bytes);
}

uint32_t design_end(const HandleView& h)
{
    auto it = design_ends().find(h.file());
    return it == design_ends().end() ? kDesignOffset : it->second;
}

bool lock_entry(HandleView& h)
{
    uint32_t offset = card_entry_offset(h.position());
    if (!lock_with_retries(h.table_file(), offset, kCardEntrySize))
        return false;
    read_lock_offsets()[h.table_file()] = offset;
    return true;
}

void unlock_entry(HandleView& h)
{
    auto& offsets = read_lock_offsets();
    auto it = offsets.find(h.table_file());
    if (it == offsets.end())
        return;
    (void)io::unlock(h.table_file(), it->second, kCardEntrySize);
    offsets.erase(it);
}

} // namespace

uint16_t lock_retry_count() { return g_retry_count; }

uint16_t set_lock_retry_count(uint16_t count)
{
    uint16_t previous = g_retry_count;
    g_retry_count = count;
    return previous;
}

bool lock_with_retries(HFILE file, uint32_t offset, uint32_t length)
{
    for (uint32_t attempt = 0; attempt < g_retry_count; ++attempt) {
        // The retry count bounds how long a user waits for another's lock. On the networks cardfiles
        // were shared over, each attempt was a round trip of about a tenth of a millisecond or more, so
        // the default count waited about a second. A local lock call is a thousand times faster, and
        // back-to-back attempts would give up while the holder is still in the middle of a table
        // insertion on a busy machine. So the first attempts only give the processor up (the holder
        // may be a program on this machine), and the later ones wait as long as a network attempt did.
        if (attempt > 0 && attempt < kAttemptsWithoutPause)
            sched_yield();
        else if (attempt > 0)
            std::this_thread::sleep_for(kPauseBetweenAttempts);
        auto r = io::lock(file, offset, length);
        if (r.ok() || r.error() == kernel::DosError::InvalidFunction)
            return true;
        if (r.error() != kernel::DosError::LockViolation && r.error() != kernel::DosError::AccessDenied)
            return false;
    }
    return false;
}

tav::Status read_header(HandleView& h)
{
    // The header and the stored design's first words, whose length word says where the records begin.
    std::array<uint8_t, kDesignLengthField + 2> header {};
    if (!io::read_all(h.file(), 0, header))
        return tav::Status::last_dos(tav::Operation::ReadFile, nullptr);
    std::copy_n(header.begin(), kHeaderCountsSize, h.header_copy().begin());
    remember_header(h.file(), header);
    header_versions()[h.file()] = get_u16(header, kHeaderVersion);
    design_ends()[h.file()] = kDesignOffset + get_u16(header, kDesignLengthField);
    uint16_t file_flags = get_u16(header, kHeaderFlags);
    h.set_flags(static_cast<uint16_t>((h.flags() & kUserBitsMask) | (file_flags & kFlagsKeptFromFile)));
    return {};
}

tav::Status refresh_header(HandleView& h)
{
    TRY_STATUS(read_header(h));
    return check_cardfile(h);
}

tav::Status check_cardfile(HandleView& h)
{
    auto length = io::length(h.file());
    if (!length)
        return tav::Status::dos(tav::Operation::CheckHeader, nullptr, length.error());
    if (h.table_offset() < design_end(h) || h.table_offset() > *length)
        return tav::Status::damaged(tav::Operation::CheckHeader);
    return {};
}

tav::Status check_companion(HandleView& h)
{
    TableCounts counts = h.counts();
    auto length = io::length(h.table_file());
    if (!length)
        return tav::Status::dos(tav::Operation::CheckCompanion, nullptr, length.error());
    uint64_t end = uint64_t { kCardEntrySize } * counts.cards + uint64_t { kPictureOffsetSize } * (counts.pictures + 2)
        + uint64_t { kListEntrySize } * counts.lists + kPasswordBlockSize;
    if (end > *length)
        return tav::Status::damaged(tav::Operation::CheckCompanion);
    // The two sentinels, with the picture offsets between them in the same read when they are few.
    constexpr uint32_t kFewPictures = 254;
    uint32_t first_at = picture_offset_offset(counts, 0);
    uint32_t last_at = picture_offset_offset(counts, counts.pictures + 1);
    std::array<uint8_t, kPictureOffsetSize*(kFewPictures + 2)> bytes {};
    auto first = std::span<uint8_t>(bytes).first(kPictureOffsetSize);
    std::span<const uint8_t> last;
    if (counts.pictures <= kFewPictures) {
        auto both = std::span<uint8_t>(bytes).first(last_at + kPictureOffsetSize - first_at);
        if (!io::read_all(h.table_file(), first_at, both))
            return tav::Status::last_dos(tav::Operation::CheckCompanion, nullptr);
        last = both.last(kPictureOffsetSize);
    } else {
        auto second = std::span<uint8_t>(bytes).subspan(kPictureOffsetSize, kPictureOffsetSize);
        if (!io::read_all(h.table_file(), first_at, first) || !io::read_all(h.table_file(), last_at, second))
            return tav::Status::last_dos(tav::Operation::CheckCompanion, nullptr);
        last = second;
    }
    if (get_u32(first, 0) != kSentinel || get_u32(last, 0) != kSentinel)
        return tav::Status::damaged(tav::Operation::CheckCompanion);
    if (h.has(kFlagIndexes)) {
        std::array<uint8_t, kIndexCountSize> ni {};
        if (!io::read_all(h.table_file(), index_count_offset(counts), ni))
            return tav::Status::damaged(tav::Operation::CheckCompanion);
        if (end + kIndexCountSize + uint64_t { kIndexDescriptorSize } * get_u16(ni, 0) > *length)
            return tav::Status::damaged(tav::Operation::CheckCompanion);
    }
    return {};
}

bool inside_record_area(const HandleView& h, uint32_t offset, uint32_t length)
{
    return offset >= design_end(h) && uint64_t { offset } + length <= h.table_offset();
}

bool write_header(HandleView& h)
{
    std::array<uint8_t, kHeaderSize> header {};
    std::copy_n(h.header_copy().begin(), kHeaderCountsSize, header.begin());
    put_u16(header, kHeaderMagic, kMagic);
    auto known = header_versions().find(h.file());
    put_u16(header, kHeaderVersion, known == header_versions().end() ? kVersion : known->second);
    put_u16(header, kHeaderFlags, static_cast<uint16_t>(h.flags() & kFlagsKeptFromFile));
    if (!io::write_all(h.file(), 0, header))
        return false;
    remember_header(h.file(), header);
    return true;
}

const uint8_t* known_header(HFILE file)
{
    const HeaderBytes* known = known_headers().find(file);
    return known ? known->data() : nullptr;
}

namespace {

// What the first lock of a handle does once it holds the write lock: a change whose program died is
// undone before anything is read, then the files are checked.
tav::Status settle_under_write_lock(HandleView& h)
{
    TRY_STATUS(read_header(h));
    if (journal_waiting(h)) {
        TRY_STATUS(roll_back_journal(h.file(), h.table_file(), h.companion_path()));
        TRY_STATUS(read_header(h));
    }
    TRY_STATUS(check_cardfile(h));
    return check_companion(h);
}

tav::Status locked() { return tav::Status::dos(tav::Operation::Lock, nullptr, kernel::DosError::LockViolation); }

tav::Status take_write_lock(HandleView& h)
{
    if (h.write_depth() == 0) {
        if (!lock_with_retries(h.file(), 0, kWholeFile))
            return locked();
        bool had_entry = h.read_depth() > 0;
        if (had_entry)
            unlock_entry(h);
        if (!lock_with_retries(h.table_file(), 0, kWholeFile)) {
            if (had_entry && !lock_entry(h))
                h.set_read_depth(0);
            (void)io::unlock(h.file(), 0, kWholeFile);
            return locked();
        }
    }
    h.set_write_depth(static_cast<uint8_t>(h.write_depth() + 1));
    if (h.write_depth() == 1) {
        if (tav::Status s = settle_under_write_lock(h); !s.ok()) {
            release_lock(h, LockKind::Write);
            return s;
        }
    }
    return {};
}

tav::Status take_read_lock(HandleView& h)
{
    if (h.read_depth() == 0 && h.write_depth() == 0) {
        if (!lock_entry(h))
            return locked();
    }
    h.set_read_depth(static_cast<uint8_t>(h.read_depth() + 1));
    if (h.read_depth() != 1 || h.write_depth() != 0)
        return {};
    tav::Status s;
    if (journal_waiting(h)) {
        // Undoing a dead change needs the write lock; it is given back at once.
        s = take_write_lock(h);
        if (s.ok())
            release_lock(h, LockKind::Write);
    } else {
        s = refresh_header(h);
        if (s.ok())
            s = check_companion(h);
    }
    if (!s.ok())
        release_lock(h, LockKind::Read);
    return s;
}

} // namespace

tav::Status lock(HandleView& h, LockKind kind)
{
    if (!h.has(kUserShared)) {
        // Nobody else writes: only a change of this handle that could not be undone at once may wait.
        if (kind != LockKind::Header)
            TRY_STATUS(undo_own_change(h));
        return {};
    }
    switch (kind) {
    case LockKind::Read: return take_read_lock(h);
    case LockKind::Header:
        if (!lock_with_retries(h.file(), 0, kHeaderSize))
            return locked();
        return {};
    case LockKind::Write: return take_write_lock(h);
    }
    return locked();
}

bool take_lock(HandleView& h, LockKind kind) { return lock(h, kind).ok(); }

void release_lock(HandleView& h, LockKind kind)
{
    if (!h.has(kUserShared))
        return;
    switch (kind) {
    case LockKind::Read:
        if (h.read_depth() == 0)
            return;
        h.set_read_depth(static_cast<uint8_t>(h.read_depth() - 1));
        if (h.read_depth() == 0 && h.write_depth() == 0) {
            unlock_entry(h);
            journal_lock_released(h.table_file());
        }
        return;
    case LockKind::Header: (void)io::unlock(h.file(), 0, kHeaderSize); return;
    case LockKind::Write:
        if (h.write_depth() == 0)
            return;
        h.set_write_depth(static_cast<uint8_t>(h.write_depth() - 1));
        if (h.write_depth() == 0) {
            journal_lock_released(h.table_file());
            (void)io::unlock(h.table_file(), 0, kWholeFile);
            if (h.read_depth() > 0 && !lock_entry(h))
                h.set_read_depth(0);
            (void)io::unlock(h.file(), 0, kWholeFile);
        }
        return;
    }
}

} // namespace cardfile
