#include "runtime/cardfile/file_bytes.h"

#include "runtime/cardfile/cardfile_io.h"

#include "platform/kernel/dos_error.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cardfile {

namespace {

constexpr uint32_t kBufferSize = 65520;

// The one buffer every buffered move and copy goes through, made once.
std::span<uint8_t> move_buffer()
{
    static thread_local std::vector<uint8_t> buffer(kBufferSize);
    return buffer;
}

// ---- Mapped moves ----------------------------------------------------------------------------------

// A shared mapping of a file, known by its device and inode. While the mapping lives it holds the
// inode, so no other file can come to have the same numbers: a handle whose file has them is open on
// this very file, whatever descriptor it came through.
struct Mapping {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint8_t* base = nullptr;
    size_t length = 0;
};

// The companion table file and the index files of the cardfiles in use: a few at a time.
constexpr size_t kKeptMappings = 4;
constexpr size_t kSmallestMapping = size_t { 1 } << 20;

std::vector<Mapping>& kept_mappings()
{
    static std::vector<Mapping> kept;
    return kept;
}

void unmap(const Mapping& m) { (void)::munmap(m.base, m.length); }

// The file behind fd mapped from its start over at least `need` bytes, which the file holds; null when
// it is shorter or cannot be mapped. The mapping reaches past the file's end, so that the file can grow
// under it; only bytes inside the file are ever touched.
uint8_t* mapping_of(int fd, uint64_t need)
{
    struct stat about { };
    if (::fstat(fd, &about) != 0 || static_cast<uint64_t>(about.st_size) < need)
        return nullptr;
    auto& kept = kept_mappings();
    auto same = std::find_if(kept.begin(), kept.end(), [&](const Mapping& m) {
        return m.device == static_cast<uint64_t>(about.st_dev) && m.inode == static_cast<uint64_t>(about.st_ino);
    });
    if (same != kept.end()) {
        if (same->length >= need) {
            std::rotate(kept.begin(), same, same + 1);
            return kept.front().base;
        }
        unmap(*same);
        kept.erase(same);
    }
    size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_t length = (std::max<size_t>(2 * need, kSmallestMapping) + page - 1) / page * page;
    // A mapping keeps the open file it was made from. Made from the handle's own, it would keep that
    // handle's sharing claims and locks alive after the handle closes and shut out the next opener; it is
    // made from a fresh open of the same file instead, which holds none.
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    int fresh = ::open(own, O_RDWR | O_CLOEXEC);
    if (fresh < 0)
        return nullptr;
    struct stat again { };
    void* base = MAP_FAILED;
    if (::fstat(fresh, &again) == 0 && again.st_dev == about.st_dev && again.st_ino == about.st_ino)
        base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fresh, 0);
    ::close(fresh);
    if (base == MAP_FAILED)
        return nullptr;
    if (kept.size() >= kKeptMappings) {
        unmap(kept.back());
        kept.pop_back();
    }
    kept.insert(kept.begin(),
        Mapping { static_cast<uint64_t>(about.st_dev), static_cast<uint64_t>(about.st_ino), static_cast<uint8_t*>(base),
            length });
    return kept.front().base;
}

enum class Mapped : uint8_t { Yes, No, Refused };

// The file's bytes [0, to) for writing [from, to) in place, when the file system admits a mapped write
// there; `Refused` when it fails the write (the disk stopped), `No` when the buffered path must do it.
Mapped map_for_write(HFILE file, uint32_t from, uint32_t to, uint8_t** base)
{
    kernel::FileTableEntry* open = kernel::find_open_file(file);
    if (!open || open->mode.access == kernel::DosAccess::Read)
        return Mapped::No;
    int error = kernel::file_system().admit_mapped_write(open->fd, from, to - from);
    if (error == ENOTSUP)
        return Mapped::No;
    if (error != 0) {
        kernel::set_last_dos_error(error == ENOSPC ? kernel::DosError::DiskFull : kernel::DosError::WriteFault);
        return Mapped::Refused;
    }
    *base = mapping_of(open->fd, to);
    return *base ? Mapped::Yes : Mapped::No;
}

// ---- Buffered moves --------------------------------------------------------------------------------

// Moves the `tail` bytes at `from` up by n, from the top down, so that no byte is overwritten before
// it was read.
MoveResult buffered_move_up(HFILE file, uint32_t from, uint32_t tail, uint32_t n)
{
    auto buffer = move_buffer();
    for (uint32_t pos = from + tail; pos > from;) {
        uint32_t c = std::min<uint32_t>(static_cast<uint32_t>(buffer.size()), pos - from);
        pos -= c;
        auto chunk = buffer.first(c);
        if (!io::read_all(file, pos, chunk))
            return MoveResult::ReadFailed;
        if (!io::write_all(file, pos + n, chunk))
            return MoveResult::WriteFailed;
    }
    return MoveResult::Ok;
}

// Moves the `tail` bytes at `from` down by n, from the bottom up.
MoveResult buffered_move_down(HFILE file, uint32_t from, uint32_t tail, uint32_t n)
{
    auto buffer = move_buffer();
    for (uint32_t done = 0; done < tail;) {
        uint32_t c = std::min<uint32_t>(static_cast<uint32_t>(buffer.size()), tail - done);
        auto chunk = buffer.first(c);
        if (!io::read_all(file, from + done, chunk))
            return MoveResult::ReadFailed;
        if (!io::write_all(file, from + done - n, chunk))
            return MoveResult::WriteFailed;
        done += c;
    }
    return MoveResult::Ok;
}

} // namespace

MoveResult insert_bytes(HFILE file, uint32_t at, std::span<const uint8_t> fill, uint32_t end)
{
    uint32_t n = static_cast<uint32_t>(fill.size());
    if (n == 0)
        return MoveResult::Ok;
    uint32_t tail = end > at ? end - at : 0;
    // Every byte from `at` to the new end changes: the journal keeps them in one piece.
    if (!io::announce_write(file, at, tail + n))
        return MoveResult::WriteFailed;
    if (tail == 0)
        return io::write_all(file, at, fill) ? MoveResult::Ok : MoveResult::WriteFailed;
    // Claim the room first (any bytes do: the move overwrites them); the move then only overwrites
    // bytes the file already has.
    if (!io::write_all(file, end, fill))
        return MoveResult::WriteFailed;
    uint8_t* base = nullptr;
    switch (map_for_write(file, at, end + n, &base)) {
    case Mapped::Yes:
        std::memmove(base + at + n, base + at, tail);
        std::memcpy(base + at, fill.data(), n);
        return MoveResult::Ok;
    case Mapped::Refused: return MoveResult::WriteFailed;
    case Mapped::No: break;
    }
    MoveResult moved = buffered_move_up(file, at, tail, n);
    if (moved != MoveResult::Ok)
        return moved;
    return io::write_all(file, at, fill) ? MoveResult::Ok : MoveResult::WriteFailed;
}

MoveResult remove_bytes(HFILE file, uint32_t at, uint32_t n, uint32_t end)
{
    if (n == 0 || at + n >= end)
        return MoveResult::Ok;
    uint32_t tail = end - (at + n);
    if (!io::announce_write(file, at, tail))
        return MoveResult::WriteFailed;
    uint8_t* base = nullptr;
    switch (map_for_write(file, at, end, &base)) {
    case Mapped::Yes: std::memmove(base + at, base + at + n, tail); return MoveResult::Ok;
    case Mapped::Refused: return MoveResult::WriteFailed;
    case Mapped::No: break;
    }
    return buffered_move_down(file, at + n, tail, n);
}

MoveResult copy_bytes(HFILE from, uint32_t from_offset, HFILE to, uint32_t to_offset, uint32_t count)
{
    auto buffer = move_buffer();
    for (uint32_t done = 0; done < count;) {
        uint32_t c = std::min<uint32_t>(static_cast<uint32_t>(buffer.size()), count - done);
        auto chunk = buffer.first(c);
        if (!io::read_all(from, from_offset + done, chunk))
            return MoveResult::ReadFailed;
        if (!io::write_all(to, to_offset + done, chunk))
            return MoveResult::WriteFailed;
        done += c;
    }
    return MoveResult::Ok;
}

void release_file_mappings()
{
    for (const Mapping& m : kept_mappings())
        unmap(m);
    kept_mappings().clear();
}

} // namespace cardfile
