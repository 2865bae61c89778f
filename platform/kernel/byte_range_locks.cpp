/*
 * Keeps a list of locked ranges for each handle and mirrors the nonzero ranges onto the host file
 * system's locks. The list enforces the rules within one handle: no overlap, and an unlock must be
 * exact. Conflicts with other handles or processes are refused by the host.
 */
#include "platform/kernel/byte_range_locks.h"

#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/file_system.h"

#include <algorithm>
#include <cerrno>

namespace kernel {

namespace {

// The end is computed in 64 bits, so offset 0xFFFFFFF0 with length 0x20 gives 0x100000010 rather
// than wrapping.
uint64_t end_of(const LockedRange& range) { return uint64_t(range.offset) + range.length; }

} // namespace

bool ByteRangeLocks::overlaps(const LockedRange& range) const
{
    if (range.length == 0)
        return false;
    return std::any_of(m_ranges.begin(), m_ranges.end(), [&](const LockedRange& held) {
        // Ranges are half-open: a held {100,20} ends at 120, so {120,10} does not overlap it.
        // Zero-length ranges, held or requested, never overlap anything.
        return held.length != 0 && held.offset < end_of(range) && range.offset < end_of(held);
    });
}

bool ByteRangeLocks::remove(const LockedRange& range)
{
    auto it = std::find(m_ranges.begin(), m_ranges.end(), range);
    if (it == m_ranges.end())
        return false;
    m_ranges.erase(it);
    return true;
}

DosResult<void> dos_lock(HFILE file, uint32_t offset, uint32_t length)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    LockedRange range { offset, length };
    // The handle's own list is checked first, so an overlap within the handle is refused before
    // the host is asked.
    if (open->locks.overlaps(range))
        return dos_fail(DosError::LockViolation);
    if (length != 0) {
        int error = file_system().lock_range(open->fd, offset, length);
        // A host file system without these locks answers EINVAL; DOS without file sharing answered
        // "invalid function", which the run time takes as "no locking needed".
        if (error == EINVAL)
            return dos_fail(DosError::InvalidFunction);
        if (error != 0)
            return dos_fail(error == EAGAIN ? DosError::LockViolation : dos_error_of_errno(error));
    }
    // The range is recorded only after the host grants it, so a refused lock leaves no entry.
    open->locks.add(range);
    return {};
}

DosResult<void> dos_unlock(HFILE file, uint32_t offset, uint32_t length)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    LockedRange range { offset, length };
    // An unlock that does not match one held lock exactly is refused without asking the host.
    if (!open->locks.remove(range))
        return dos_fail(DosError::LockViolation);
    if (length != 0) {
        int error = file_system().unlock_range(open->fd, offset, length);
        if (error != 0)
            return dos_fail(dos_error_of_errno(error));
    }
    return {};
}

} // namespace kernel
