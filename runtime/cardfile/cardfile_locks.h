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

// Re-reads the header's counts and flags into the handle (file bits 0-9 and 15; bits 10-14 stay).
// Returns false when the header cannot be read.
bool refresh_header(HandleView& h);

bool take_lock(HandleView& h, LockKind kind);
void release_lock(HandleView& h, LockKind kind);

// Writes the handle's counts and flags (masked to what the file keeps) to the header.
bool write_header(HandleView& h);

// Takes a lock for the length of a scope and releases it on every path.
class ScopedLock {
public:
    ScopedLock(HandleView& h, LockKind kind) : m_handle(h), m_kind(kind), m_held(take_lock(h, kind)) { }
    ~ScopedLock()
    {
        if (m_held)
            release_lock(m_handle, m_kind);
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    bool held() const { return m_held; }

private:
    HandleView& m_handle;
    LockKind m_kind;
    bool m_held;
};

} // namespace cardfile
