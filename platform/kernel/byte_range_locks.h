// Byte-range locks of DOS file handles.
//
// A lock is exclusive and belongs to one handle. It refuses an overlapping lock of any other handle,
// whether of this program or of another process (the host's open-file-description locks, see
// file_system_host.h), and also an overlapping lock of the same handle, as DOS does. An unlock must
// name exactly a range that the handle locked; anything else is a lock violation (33). Closing a handle
// drops its locks. Locks only decide who may lock: reads and writes inside a range that another handle
// locked are not refused, since the run time coordinates through its lock requests alone.
//
// A refused lock is reported at once as a lock violation (33); retrying is the caller's business (the
// run time retries each request up to its lock retry count). On a host file system that has no such
// locks the request fails with InvalidFunction (1), as DOS without file sharing did.
#pragma once

#include "platform/kernel/dos_error.h"
#include "platform/types.h"

#include <cstdint>
#include <vector>

namespace kernel {

struct LockedRange {
    uint32_t offset = 0;
    uint32_t length = 0;

    bool operator==(const LockedRange&) const = default;
};

// The ranges one handle holds. We keep our own list instead of relying on the host alone because the
// host merges and splits the ranges of one open description, while DOS refuses a second lock over a
// held byte and an unlock that is not exactly one earlier lock.
class ByteRangeLocks {
public:
    bool overlaps(const LockedRange& range) const;
    void add(const LockedRange& range) { m_ranges.push_back(range); }
    // Removes the range when the handle holds exactly it; false otherwise.
    bool remove(const LockedRange& range);
    const std::vector<LockedRange>& ranges() const { return m_ranges; }
    void clear() { m_ranges.clear(); }

private:
    std::vector<LockedRange> m_ranges;
};

// Locks length bytes from offset for the handle. A length of 0 locks nothing but is remembered, so that
// the matching unlock succeeds.
DosResult<void> dos_lock(HFILE file, uint32_t offset, uint32_t length);
DosResult<void> dos_unlock(HFILE file, uint32_t offset, uint32_t length);

} // namespace kernel
