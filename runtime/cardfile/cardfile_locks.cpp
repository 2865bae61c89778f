#include "runtime/cardfile/cardfile_locks.h"

#include "runtime/cardfile/cardfile_io.h"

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

bool refresh_header(HandleView& h)
{
    std::array<uint8_t, kHeaderSize> header {};
    if (!io::read_all(h.file(), 0, header))
        return false;
    std::copy_n(header.begin(), kHeaderCountsSize, h.header_copy().begin());
    header_versions()[h.file()] = get_u16(header, kHeaderVersion);
    uint16_t file_flags = get_u16(header, kHeaderFlags);
    h.set_flags(static_cast<uint16_t>((h.flags() & kUserBitsMask) | (file_flags & kFlagsKeptFromFile)));
    return true;
}

bool write_header(HandleView& h)
{
    std::array<uint8_t, kHeaderSize> header {};
    std::copy_n(h.header_copy().begin(), kHeaderCountsSize, header.begin());
    put_u16(header, kHeaderMagic, kMagic);
    auto known = header_versions().find(h.file());
    put_u16(header, kHeaderVersion, known == header_versions().end() ? kVersion : known->second);
    put_u16(header, kHeaderFlags, static_cast<uint16_t>(h.flags() & kFlagsKeptFromFile));
    return io::write_all(h.file(), 0, header);
}

bool take_lock(HandleView& h, LockKind kind)
{
    if (!h.has(kUserShared))
        return true;
    switch (kind) {
    case LockKind::Read:
        if (h.read_depth() == 0 && h.write_depth() == 0) {
            if (!lock_entry(h))
                return false;
        }
        h.set_read_depth(static_cast<uint8_t>(h.read_depth() + 1));
        if (h.read_depth() == 1)
            refresh_header(h);
        return true;
    case LockKind::Header:
        if (!lock_with_retries(h.file(), 0, kHeaderSize))
            return false;
        return true;
    case LockKind::Write:
        if (h.write_depth() == 0) {
            if (!lock_with_retries(h.file(), 0, kWholeFile))
                return false;
            bool had_entry = h.read_depth() > 0;
            if (had_entry)
                unlock_entry(h);
            if (!lock_with_retries(h.table_file(), 0, kWholeFile)) {
                if (had_entry && !lock_entry(h))
                    h.set_read_depth(0);
                (void)io::unlock(h.file(), 0, kWholeFile);
                return false;
            }
        }
        h.set_write_depth(static_cast<uint8_t>(h.write_depth() + 1));
        if (h.write_depth() == 1)
            refresh_header(h);
        return true;
    }
    return false;
}

void release_lock(HandleView& h, LockKind kind)
{
    if (!h.has(kUserShared))
        return;
    switch (kind) {
    case LockKind::Read:
        if (h.read_depth() == 0)
            return;
        h.set_read_depth(static_cast<uint8_t>(h.read_depth() - 1));
        if (h.read_depth() == 0 && h.write_depth() == 0)
            unlock_entry(h);
        return;
    case LockKind::Header: (void)io::unlock(h.file(), 0, kHeaderSize); return;
    case LockKind::Write:
        if (h.write_depth() == 0)
            return;
        h.set_write_depth(static_cast<uint8_t>(h.write_depth() - 1));
        if (h.write_depth() == 0) {
            (void)io::unlock(h.table_file(), 0, kWholeFile);
            if (h.read_depth() > 0 && !lock_entry(h))
                h.set_read_depth(0);
            (void)io::unlock(h.file(), 0, kWholeFile);
        }
        return;
    }
}

} // namespace cardfile
