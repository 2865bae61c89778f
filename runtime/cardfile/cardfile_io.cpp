/*
 * Wraps the DOS file calls the cardfile engine uses and adds two things to them. The first is a
 * write counter per file-handle slot: opens, creates, closes, announced writes, `write_here` and
 * `truncate` bump it, so `write_count` read twice shows whether anything happened to that handle
 * in between. The second is a thread-local `WriteWatcher`. While one is set, it may serve reads
 * and take writes from memory, is asked before each write and told after it, and may report a
 * file's size. With no watcher, positioned reads still look first at the change journal's bytes.
 */
#include "runtime/cardfile/cardfile_io.h"

#include "runtime/cardfile/change_journal.h"

#include "platform/kernel/byte_range_locks.h"
#include "platform/kernel/dos_directories.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/dos_path.h"
#include "platform/kernel/file_system.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace cardfile::io {

using namespace kernel;

namespace {
// Per thread; `set_write_watcher` returns the previous watcher so that the caller can put it back
// when its change ends.
thread_local WriteWatcher* t_watcher = nullptr;
// By file handle; handles past the table's size share counts, which only makes a count move sooner.
std::array<std::atomic<uint32_t>, 256> g_write_counts {};
// The slot is the handle modulo 256: handles 5 and 261 both move slot 5. Relaxed order is enough
// because only a difference between two readings matters.
std::atomic<uint32_t>& write_counter(HFILE file) { return g_write_counts[static_cast<uint16_t>(file) % 256]; }
void count_write(HFILE file) { write_counter(file).fetch_add(1, std::memory_order_relaxed); }

// Counting a successful open makes a count taken before a close and a reopen under the same handle
// number differ from one taken after.
DosResult<HFILE> counted(DosResult<HFILE> opened)
{
    if (opened)
        count_write(*opened);
    return opened;
}
} // namespace

DosResult<HFILE> open_shared(const std::string& path)
{
    return counted(dos_open(path.c_str(), DosOpenMode { DosAccess::ReadWrite, DosShare::DenyNone }));
}

DosResult<HFILE> open_exclusive(const std::string& path)
{
    return counted(dos_open(path.c_str(), DosOpenMode { DosAccess::ReadWrite, DosShare::DenyAll }));
}

DosResult<HFILE> create(const std::string& path, Create mode)
{
    return counted(dos_create(path.c_str(), 0, mode == Create::NewOnly ? CreateMode::New : CreateMode::Truncate));
}

void close(HFILE file)
{
    count_write(file);
    (void)dos_close(file);
}

DosResult<void> remove(const std::string& path) { return dos_delete_file(path.c_str()); }

bool exists(const std::string& path)
{
    auto resolved = resolve_dos_path(path.c_str());
    return resolved && resolved->exists;
}

std::string full_path(const std::string& path)
{
    auto resolved = resolve_dos_path(path.c_str());
    return resolved ? full_dos_path(*resolved) : path;
}

WriteWatcher* set_write_watcher(WriteWatcher* watcher) { return std::exchange(t_watcher, watcher); }

// A zero-length write is allowed without asking the watcher. A refusal makes `write_at` return
// `WriteFault` before the file is touched.
bool announce_write(HFILE file, uint32_t offset, uint32_t length)
{
    count_write(file);
    return !t_watcher || length == 0 || t_watcher->before_write(file, offset, length);
}

uint32_t write_count(HFILE file) { return write_counter(file).load(std::memory_order_relaxed); }

DosResult<uint32_t> read_at(HFILE file, uint32_t offset, std::span<uint8_t> bytes)
{
    uint32_t n = static_cast<uint32_t>(bytes.size());
    const uint8_t* place = nullptr;
    // A zero-length read skips the in-place lookup and goes straight to `dos_read_at`.
    if (n)
        place
            = t_watcher ? t_watcher->in_place(file, offset, n, false) : ChangeJournal::known_in_place(file, offset, n);
    if (place) {
        std::memcpy(bytes.data(), place, n);
        return n;
    }
    return dos_read_at(file, offset, bytes.data(), n);
}

DosResult<uint32_t> write_at(HFILE file, uint32_t offset, std::span<const uint8_t> bytes)
{
    uint32_t n = static_cast<uint32_t>(bytes.size());
    if (!announce_write(file, offset, n))
        return DosError::WriteFault;
    // When the watcher holds the range in memory, the bytes land only there: no DOS write is made
    // and `after_write` is not called.
    if (uint8_t* place = t_watcher && n ? t_watcher->in_place(file, offset, n, true) : nullptr) {
        std::memcpy(place, bytes.data(), n);
        return n;
    }
    auto put = dos_write_at(file, offset, bytes.data(), n);
    // The watcher learns whether the whole length was written, not just whether the call
    // succeeded.
    if (t_watcher)
        t_watcher->after_write(file, offset, n, put && *put == n);
    return put;
}

// A short read counts as failure, so a read past the end returns false even though DOS succeeded.
bool read_all(HFILE file, uint32_t offset, std::span<uint8_t> bytes)
{
    auto n = read_at(file, offset, bytes);
    return n && *n == bytes.size();
}

bool write_all(HFILE file, uint32_t offset, std::span<const uint8_t> bytes)
{
    auto n = write_at(file, offset, bytes);
    return n && *n == bytes.size();
}

// Reads at the file's current position and goes past both the watcher and the journal's in-place
// bytes.
DosResult<uint32_t> read_here(HFILE file, std::span<uint8_t> bytes)
{
    return dos_read(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

DosResult<uint32_t> write_here(HFILE file, std::span<const uint8_t> bytes)
{
    count_write(file);
    // Where "here" is, the watcher does not know: what it knew of the file's size goes.
    if (t_watcher)
        t_watcher->after_write(file, 0, 0, false);
    return dos_write(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The watcher is told that the file now ends at `size`, before the seek-then-truncate that makes
// it so.
DosResult<void> truncate(HFILE file, uint32_t size)
{
    count_write(file);
    if (t_watcher)
        t_watcher->after_write(file, size, 0, false);
    auto moved = dos_seek(file, static_cast<int32_t>(size), SeekOrigin::Start);
    if (!moved)
        return moved.error();
    return dos_truncate(file);
}

// An empty host path gives false without a stat.
bool host_file_exists(const std::string& host_path) { return !host_path.empty() && file_system().stat(host_path).ok(); }

std::string host_path_of(const std::string& path)
{
    auto resolved = resolve_dos_path(path.c_str());
    return resolved ? resolved->host_path : std::string();
}

// A size the watcher knows wins over the file's length on disk.
DosResult<uint32_t> length(HFILE file)
{
    if (auto known = t_watcher ? t_watcher->size_now(file) : std::nullopt)
        return *known;
    return dos_file_length(file);
}
DosResult<void> commit(HFILE file) { return dos_commit(file); }

// Syncs only the file's data through the host descriptor. An unknown handle gives `InvalidHandle`,
// EIO becomes `WriteFault`, and any other errno is mapped and recorded as the last DOS error.
DosResult<void> commit_data(HFILE file)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return DosError::InvalidHandle;
    if (int error = file_system().sync_data(open->fd); error != 0) {
        DosError e = error == EIO ? DosError::WriteFault : dos_error_of_errno(error);
        set_last_dos_error(e);
        return e;
    }
    return {};
}
DosResult<void> lock(HFILE file, uint32_t offset, uint32_t n) { return dos_lock(file, offset, n); }
DosResult<void> unlock(HFILE file, uint32_t offset, uint32_t n) { return dos_unlock(file, offset, n); }

} // namespace cardfile::io
