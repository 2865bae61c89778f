// Sharing a cardfile: byte-range locks with a bounded retry count, and re-reading the header after
// every lock so that each operation starts from the cardfile as it is on disk.
//
// Locks are taken only in shared mode; otherwise every request succeeds at once. Lock kinds:
//   0, read:   the 12 bytes of the current position's card entry in the companion table file
//   1, header: cardfile bytes 0x00-0x19
//   2, write:  the whole cardfile and the whole companion table file
// Read and write locks nest (depth bytes in the handle); the header lock does not.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"

#include "runtime/status.h"

#include <cstdint>

namespace cardfile {

enum class LockKind : uint16_t { Read = 0, Header = 1, Write = 2 };

constexpr uint32_t kWholeFile = 0x7FFFFFFF;
constexpr uint16_t kDefaultRetryCount = 8192;

// The process-wide number of attempts made for each operating-system lock request.
uint16_t lock_retry_count();
uint16_t set_lock_retry_count(uint16_t count);

// One lock request retried while it fails with a lock violation (33) or access denied (5) and the
// count lasts; "invalid function" (1, no file sharing) counts as success.
bool lock_with_retries(HFILE file, uint32_t offset, uint32_t length);

// Re-reads the header's counts and flags into the handle (file bits 0-9 and 15; bits 10-14 stay), with
// the length of the stored design, which the checks below need.
tav::Status read_header(HandleView& h);
// read_header(), then the checks of the cardfile: a header that does not fit its file is refused.
tav::Status refresh_header(HandleView& h);

// What the format makes checkable before anything is written through it. The cardfile: the table
// offset at or past the stored design's end and inside the file. The companion table file: the picture
// sentinels at 12 x nc and 12 x nc + 4 x (np + 1), and the index descriptors inside the file.
tav::Status check_cardfile(HandleView& h);
tav::Status check_companion(HandleView& h);
// Whether a record of `length` bytes at `offset` lies inside the record area (after the stored design,
// before the table offset); checked before every write over a record.
bool inside_record_area(const HandleView& h, uint32_t offset, uint32_t length);

// Takes a lock. The first read or write lock of a handle also reads the header again, undoes a change
// whose program died (its journal), and checks the files; a refused check is a damaged Status, a lock
// that cannot be had a LockViolation.
tav::Status lock(HandleView& h, LockKind kind);
bool take_lock(HandleView& h, LockKind kind);
void release_lock(HandleView& h, LockKind kind);

// Writes the handle's counts and flags (masked to what the file keeps) to the header.
bool write_header(HandleView& h);
// The cardfile's header bytes as this process last read or wrote them, while no write of the file came
// after (a handle that holds the cardfile alone, or one under the write lock it read them under); null
// otherwise.
const uint8_t* known_header(HFILE file);

// Takes a lock for the length of a scope and releases it on every path.
class ScopedLock {
public:
    ScopedLock(HandleView& h, LockKind kind) : m_handle(h), m_kind(kind), m_status(lock(h, kind)), m_held(m_status.ok())
    {
    }
    ~ScopedLock()
    {
        if (m_held)
            release_lock(m_handle, m_kind);
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    bool held() const { return m_held; }
    const tav::Status& status() const { return m_status; }

private:
    HandleView& m_handle;
    LockKind m_kind;
    tav::Status m_status;
    bool m_held;
};

} // namespace cardfile
