#include "runtime/cardfile/file_bytes.h"

#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/journal_format.h"

#include "platform/kernel/dos_error.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/file_system.h"

#include <fcntl.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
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

// The cardfiles, companion table files, index files and journals in use: a few at a time.
constexpr size_t kKeptMappings = 8;
constexpr size_t kSmallestMapping = size_t { 1 } << 20;

std::vector<Mapping>& kept_mappings()
{
    static std::vector<Mapping> kept;
    return kept;
}

void unmap(const Mapping& m) { (void)::munmap(m.base, m.length); }

using Identity = kernel::FileSystem::Identity;

// The identity of a descriptor the process opened itself, outside the file services (which keep each
// descriptor's identity until they close it), asked without the file's times (see FileSystem::size_fd).
std::optional<Identity> identity_of_own(int fd)
{
    struct statx about { };
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &about) != 0)
        return std::nullopt;
    return Identity { makedev(about.stx_dev_major, about.stx_dev_minor), about.stx_ino };
}

// The kept mapping of the file with that identity, or the end of the kept mappings.
std::vector<Mapping>::iterator kept_mapping_of(const Identity& file)
{
    auto& kept = kept_mappings();
    return std::find_if(
        kept.begin(), kept.end(), [&](const Mapping& m) { return m.device == file.device && m.inode == file.inode; });
}

// A descriptor's identity, and how many bytes its file holds: `known` when the caller knows at least
// `held` (the change in flight followed every write of it), else asked of the file.
struct About {
    Identity identity;
    uint64_t size = 0;
};
std::optional<About> about_file(int fd, uint64_t held, std::optional<uint64_t> known)
{
    auto& fs = kernel::file_system();
    auto identity = fs.identity_fd(fd);
    if (!identity.ok())
        return std::nullopt;
    if (known && *known >= held)
        return About { identity.value, *known };
    auto size = fs.size_fd(fd);
    if (!size.ok())
        return std::nullopt;
    return About { identity.value, size.value };
}

// The file behind fd mapped from its start over at least `reach` bytes, of which the file holds the
// first `held`; null when it holds fewer or cannot be mapped. The mapping reaches past the file's end, so
// that the file can grow under it (an insert maps before it extends the file); only bytes inside the file
// are ever touched. `size`, when given, learns how many bytes the file holds. `known` is how many bytes
// the caller knows the file holds (the change in flight saw every write of it): the file is then not
// asked, and `size` learns that many.
uint8_t* mapping_of(int fd, uint64_t held, uint64_t reach, uint64_t* size = nullptr, std::optional<uint64_t> known = {})
{
    auto about = about_file(fd, held, known);
    if (!about || about->size < held)
        return nullptr;
    if (size)
        *size = about->size;
    uint64_t need = std::max(held, reach);
    auto& kept = kept_mappings();
    auto same = kept_mapping_of(about->identity);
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
    void* base = MAP_FAILED;
    if (identity_of_own(fresh) == about->identity)
        base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fresh, 0);
    ::close(fresh);
    if (base == MAP_FAILED)
        return nullptr;
    if (kept.size() >= kKeptMappings) {
        unmap(kept.back());
        kept.pop_back();
    }
    kept.insert(
        kept.begin(), Mapping { about->identity.device, about->identity.inode, static_cast<uint8_t*>(base), length });
    return kept.front().base;
}

enum class Mapped : uint8_t { Yes, No, Refused };

// The file's bytes [0, to) for writing [from, to) in place (the file holds [0, held) now), when the file
// system admits a mapped write there; `Refused` when it fails the write (the disk stopped), `No` when
// the buffered path must do it. `size` learns how many bytes the file holds.
Mapped map_for_write(HFILE file, uint32_t from, uint32_t held, uint32_t to, uint8_t** base, uint64_t* size = nullptr)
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
    auto length = io::length(file);
    *base = length ? mapping_of(open->fd, held, to, size, *length) : nullptr;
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

// ---- Shifts ---------------------------------------------------------------------------------------

static_assert(std::endian::native == std::endian::little, "the journal's progress is stored as it is");

// A short tail is kept by its bytes: copying a few kilobytes into the journal costs no more than a
// shift record.
constexpr uint32_t kShiftFrom = 4096;
uint32_t g_shift_from = kShiftFrom;
// Steps of 128 bytes: a step's bytes are loaded once into registers and stored twice, into its slot and
// to their target, so the slots stay in the processor's nearest cache and the move goes at nearly the
// speed of a plain memmove.
constexpr uint32_t kUnit = 128;
std::optional<uint32_t> g_step_bytes;

std::optional<uint64_t> g_step_limit;
uint64_t g_steps = 0;
std::function<void()> g_died;

// Whether the test's limit of steps is reached: the program "dies" there.
bool dies_now()
{
    if (!g_step_limit || ++g_steps <= *g_step_limit)
        return false;
    g_step_limit.reset();
    if (auto died = std::exchange(g_died, {}))
        died();
    return true;
}

// A progress value and its check, as one 8-byte store holds them.
uint64_t progress_pair(uint32_t value, uint32_t record_checksum)
{
    return value | uint64_t { journal::progress_check(value, record_checksum) } << 32;
}

// Stores a progress value and its check with one aligned 8-byte store, after every byte stored before
// it and before every byte stored after it: a program that dies leaves either the old pair or the new
// one, and the bytes it counts.
void publish(uint8_t* progress, uint32_t value, uint32_t record_checksum)
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(progress))
        .store(progress_pair(value, record_checksum), std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// The size of the step that brought the progress to `done`: n, or what was left for the last step.
uint32_t last_step(uint32_t done, uint32_t n) { return done - n * ((done - 1) / n); }

// Where the step that begins when `done` bytes have moved takes its bytes from and puts them: the highest
// bytes not yet moved go `by` up, from the tail's end down (up); the lowest go `by` down, from the tail's
// start up (down).
struct StepPlace {
    uint32_t from = 0;
    uint32_t to = 0;
    uint32_t size = 0;
};
constexpr uint32_t kAligned = 32;

// The first step of a shift whose steps are a multiple of 32 bytes: as many bytes as bring every later
// step's target to a multiple of 32 in the file (and so in its mapping), where stores go whole.
uint32_t first_step(const Shift& s)
{
    if (s.step % kAligned != 0)
        return 0;
    uint32_t head = s.up ? (s.at + s.tail + s.by) % kAligned : (kAligned - s.at % kAligned) % kAligned;
    return std::min(head, s.tail);
}

// The number of the step that begins when `done` bytes have moved; even steps keep their bytes in the
// first slot, odd ones in the second.
uint32_t step_number(const Shift& s, uint32_t done)
{
    uint32_t head = first_step(s);
    if (head == 0)
        return done / s.step;
    return done < head ? 0 : 1 + (done - head) / s.step;
}

StepPlace step_at(const Shift& s, uint32_t done)
{
    uint32_t head = first_step(s);
    uint32_t size = done < head ? head - done : std::min(s.step, s.tail - done);
    uint32_t from = s.up ? s.at + s.tail - done - size : s.at + s.by + done;
    return { from, s.up ? from + s.by : from - s.by, size };
}

// The slot of the step that begins when `done` bytes have moved.
uint8_t* slot_of(uint8_t* progress, const Shift& s, uint32_t done)
{
    return progress + journal::kShiftProgressSize
        + (step_number(s, done) & 1) * journal::shift_slot_size(s.step, s.tail);
}

// A program that dies in the middle of a step's move: its target may hold any mix of old and new bytes.
void tear(uint8_t* target, uint32_t size) { std::memset(target, 0xEE, size); }

#if defined(__x86_64__)
#define CARDFILE_WHOLE_UNITS 1
// Moves the tail's whole 128-byte steps from `done` on (a step's start, after the first step); gives how
// far it got. Each step's bytes stay in registers between their two stores.
__attribute__((target("avx2"))) uint32_t move_units(
    uint8_t* base, const Shift& s, uint8_t* progress, uint32_t record_checksum, uint32_t done)
{
    static_assert(kUnit == 4 * sizeof(__m256i));
    const uint32_t tail = s.tail, by = s.by, slot_size = journal::shift_slot_size(kUnit, tail);
    const bool up = s.up, limited = g_step_limit.has_value();
    uint8_t* const edge = up ? base + s.at + tail : base + s.at + by;
    uint8_t* const slots = progress + journal::kShiftProgressSize;
    for (uint32_t number = step_number(s, done); done + kUnit <= tail; done += kUnit, ++number) {
        uint8_t* from = up ? edge - done - kUnit : edge + done;
        uint8_t* to = up ? from + by : from - by;
        const auto* in = reinterpret_cast<const __m256i_u*>(from);
        __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1), c = _mm256_loadu_si256(in + 2),
                d = _mm256_loadu_si256(in + 3);
        auto* slot = reinterpret_cast<__m256i_u*>(slots + (number & 1) * slot_size);
        _mm256_storeu_si256(slot, a);
        _mm256_storeu_si256(slot + 1, b);
        _mm256_storeu_si256(slot + 2, c);
        _mm256_storeu_si256(slot + 3, d);
        publish(progress, done | journal::kShiftInFlight, record_checksum);
        if (limited && dies_now()) {
            tear(to, kUnit);
            return UINT32_MAX;
        }
        auto* out = reinterpret_cast<__m256i_u*>(to);
        _mm256_storeu_si256(out, a);
        _mm256_storeu_si256(out + 1, b);
        _mm256_storeu_si256(out + 2, c);
        _mm256_storeu_si256(out + 3, d);
    }
    return done;
}
#endif

// Moves the tail in steps, each first copied into its slot and marked in flight, then moved, then
// counted by the next step's mark or the final progress. Gives false when the program "died" on the way.
bool shift_mapped(uint8_t* base, const Shift& s, uint8_t* progress, uint32_t record_checksum)
{
    const bool limited = g_step_limit.has_value();
    uint32_t done = 0;
    // One step: its bytes into its slot, marked in flight, then moved.
    auto step = [&] {
        StepPlace p = step_at(s, done);
        std::memcpy(slot_of(progress, s, done), base + p.from, p.size);
        publish(progress, done | journal::kShiftInFlight, record_checksum);
        if (limited && dies_now()) {
            tear(base + p.to, p.size);
            return false;
        }
        std::memmove(base + p.to, base + p.from, p.size);
        done += p.size;
        return true;
    };
    if (first_step(s) > 0 && !step())
        return false;
#ifdef CARDFILE_WHOLE_UNITS
    static const bool units = __builtin_cpu_supports("avx2");
    if (units && s.step == kUnit) {
        done = move_units(base, s, progress, record_checksum, done);
        if (done == UINT32_MAX)
            return false;
    }
#endif
    while (done < s.tail)
        if (!step())
            return false;
    publish(progress, done, record_checksum);
    return !(limited && dies_now());
}

// The bytes of a file for one step of an undo: through a mapping, or with reads and writes.
struct StepBytes {
    HFILE file = 0;
    uint8_t* base = nullptr;
    std::vector<uint8_t> buffer;

    bool copy(uint32_t from, uint32_t to, uint32_t n)
    {
        if (base) {
            std::memcpy(base + to, base + from, n);
            return true;
        }
        buffer.resize(n);
        return io::read_all(file, from, buffer) && io::write_all(file, to, buffer);
    }
    bool put(uint32_t to, std::span<const uint8_t> bytes)
    {
        if (base) {
            std::memcpy(base + to, bytes.data(), bytes.size());
            return true;
        }
        return io::write_all(file, to, bytes);
    }
};

// The journal's progress for an undo: through a mapping, or with a write.
struct ProgressWord {
    ShiftPlace place;
    uint8_t* mapped = nullptr;

    bool set(uint32_t value)
    {
        if (mapped) {
            publish(mapped, value, place.record_checksum);
            return true;
        }
        uint32_t pair[2] = { value, journal::progress_check(value, place.record_checksum) };
        auto put = kernel::file_system().write_at(place.journal, pair, sizeof pair, place.progress_at);
        return put.ok() && put.value == sizeof pair;
    }
};

// The journal's progress and the slot after it in a mapping, when the file system admits a mapped
// write there.
uint8_t* mapped_progress(const ShiftPlace& place, uint32_t slot)
{
    uint32_t end = place.progress_at + journal::kShiftProgressSize + slot;
    if (kernel::file_system().admit_mapped_write(place.journal, place.progress_at, end - place.progress_at) != 0)
        return nullptr;
    uint8_t* base = mapping_of(place.journal, end, end, nullptr,
        place.journal_holds ? std::optional<uint64_t>(place.journal_holds) : std::nullopt);
    return base ? base + place.progress_at : nullptr;
}

// How a move's bytes are kept: as a shift record whose progress the move brings up to date, or by the
// journal's copies of the bytes (flushing, or a buffered move), or not at all (no change in flight).
struct Keeping {
    bool failed = false;
    uint8_t* progress = nullptr; // a shift record's progress, mapped, with the slot after it
    uint32_t record_checksum = 0;
};

Keeping keep_move(HFILE file, Shift& s, bool mapped)
{
    ChangeJournal* change = ChangeJournal::active();
    uint32_t changed_from = s.at, changed = s.tail + s.by; // insert: [at, at + tail + by) changes
    if (!s.up)
        changed = s.tail; // remove: [at, at + tail) changes
    if (!change || !mapped || journal_flushing() || s.tail < g_shift_from)
        return { !io::announce_write(file, changed_from, changed) };
    // The removed bytes themselves are kept as they are: the shift's undo leaves their place free. An
    // insert announces no bytes, but is counted among the file's writes all the same.
    if (!io::announce_write(file, s.at, s.up ? 0 : s.by))
        return { true };
    s.step = shift_step_for(s.by);
    auto kept = change->keep_shift(file, s);
    if (!kept.ok())
        return { true };
    if (!kept.value())
        return {}; // the file is not in the change
    const ShiftPlace& place = *kept.value();
    uint8_t* progress = mapped_progress(place, journal::kShiftSlots * journal::shift_slot_size(s.step, s.tail));
    if (!progress) {
        kernel::set_last_dos_error(kernel::DosError::WriteFault);
        return { true };
    }
    return { false, progress, place.record_checksum };
}

} // namespace

MoveResult insert_bytes(HFILE file, uint32_t at, std::span<const uint8_t> fill, uint32_t end)
{
    uint32_t n = static_cast<uint32_t>(fill.size());
    if (n == 0)
        return MoveResult::Ok;
    uint32_t tail = end > at ? end - at : 0;
    if (tail == 0)
        return io::write_all(file, at, fill) ? MoveResult::Ok : MoveResult::WriteFailed;
    uint8_t* base = nullptr;
    uint64_t size = 0;
    Mapped mapped = n <= 0xFF ? map_for_write(file, at, end, end + n, &base, &size) : Mapped::No;
    if (mapped == Mapped::Refused)
        return MoveResult::WriteFailed;
    Shift shift { at, tail, static_cast<uint8_t>(n), true };
    Keeping keeping = keep_move(file, shift, mapped == Mapped::Yes);
    if (keeping.failed)
        return MoveResult::WriteFailed;
    // Claim the room first (any bytes do: the move overwrites them); the move then only overwrites
    // bytes the file already has. The mapping reaches past the end it was made for. A file that kept
    // the bytes of an earlier removal past its end has the room already.
    if ((mapped != Mapped::Yes || size < uint64_t { end } + n) && !io::write_all(file, end, fill))
        return MoveResult::WriteFailed;
    if (mapped == Mapped::Yes) {
        if (keeping.progress) {
            if (!shift_mapped(base, shift, keeping.progress, keeping.record_checksum))
                return MoveResult::WriteFailed;
        } else {
            std::memmove(base + at + n, base + at, tail);
        }
        std::memcpy(base + at, fill.data(), n);
        return MoveResult::Ok;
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
    uint8_t* base = nullptr;
    Mapped mapped = n <= 0xFF ? map_for_write(file, at, end, end, &base) : Mapped::No;
    if (mapped == Mapped::Refused)
        return MoveResult::WriteFailed;
    Shift shift { at, tail, static_cast<uint8_t>(n), false };
    Keeping keeping = keep_move(file, shift, mapped == Mapped::Yes);
    if (keeping.failed)
        return MoveResult::WriteFailed;
    if (mapped == Mapped::Yes) {
        if (keeping.progress)
            return shift_mapped(base, shift, keeping.progress, keeping.record_checksum) ? MoveResult::Ok
                                                                                        : MoveResult::WriteFailed;
        std::memmove(base + at, base + at + n, tail);
        return MoveResult::Ok;
    }
    return buffered_move_down(file, at + n, tail, n);
}

uint32_t shift_step_for(uint8_t by) { return by == 0 ? 0 : g_step_bytes.value_or(kUnit); }

std::optional<Shift> planned_shift(uint32_t at, uint32_t tail, uint8_t by, bool up)
{
    if (tail == 0 || by == 0 || journal_flushing() || tail < g_shift_from)
        return std::nullopt;
    return Shift { at, tail, by, up, shift_step_for(by) };
}

bool undo_shift(HFILE file, const Shift& s, const ShiftPlace& place, uint32_t progress, std::span<const uint8_t> slot)
{
    if (s.by == 0 || s.step == 0)
        return true;
    bool in_flight = (progress & journal::kShiftInFlight) != 0;
    progress = std::min(progress & ~journal::kShiftInFlight, s.tail);
    if ((progress == 0 && !in_flight) || s.tail == 0)
        return true;
    StepBytes bytes { file };
    uint32_t end = s.at + s.by + s.tail;
    if (map_for_write(file, s.at, end, end, &bytes.base) == Mapped::Refused)
        return false;
    ProgressWord word { place,
        bytes.base ? mapped_progress(place, journal::kShiftSlots * journal::shift_slot_size(s.step, s.tail))
                   : nullptr };
    if (in_flight && progress < s.tail) {
        // The step in flight is finished from its slot, whatever of it had been done.
        StepPlace p = step_at(s, progress);
        size_t from = (step_number(s, progress) & 1) * size_t { journal::shift_slot_size(s.step, s.tail) };
        if (from + p.size > slot.size() || !bytes.put(p.to, slot.subspan(from, p.size)))
            return false;
        progress += p.size;
        if (!word.set(progress) || dies_now())
            return false;
    }
    while (progress > 0) {
        uint32_t step = last_step(progress, s.by);
        // The step's bytes go back from `by` above (up) or below (down) their place, into free bytes.
        uint32_t back = s.up ? s.at + s.tail - progress : s.at + s.by + progress - step;
        uint32_t from = s.up ? back + s.by : back - s.by;
        if (!bytes.copy(from, back, step))
            return false;
        progress -= step;
        if (!word.set(progress) || dies_now())
            return false;
    }
    return true;
}

void shift_tails_from(std::optional<uint32_t> bytes) { g_shift_from = bytes.value_or(kShiftFrom); }
void shift_steps_of(std::optional<uint32_t> bytes) { g_step_bytes = bytes; }

void stop_shifts_after(std::optional<uint64_t> steps, std::function<void()> died)
{
    g_step_limit = steps;
    g_steps = 0;
    g_died = std::move(died);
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

uint8_t* mapped_host_file(int fd, uint64_t holds, uint64_t from, uint64_t length)
{
    auto& fs = kernel::file_system();
    if (from + length > holds || !fs.overwrites_in_place(fd) || fs.admit_mapped_write(fd, from, length) != 0)
        return nullptr;
    return mapping_of(fd, from + length, from + length, nullptr, holds);
}

uint8_t* mapped_dos_file(HFILE file, uint64_t holds, uint64_t from, uint64_t length)
{
    kernel::FileTableEntry* open = kernel::find_open_file(file);
    if (!open || open->mode.access == kernel::DosAccess::Read)
        return nullptr;
    return mapped_host_file(open->fd, holds, from, length);
}

const uint8_t* kept_view(HFILE file, uint32_t held)
{
    kernel::FileTableEntry* open = kernel::find_open_file(file);
    if (!open)
        return nullptr;
    auto length = io::length(file);
    auto about = length ? about_file(open->fd, held, *length) : std::nullopt;
    if (!about || about->size < held)
        return nullptr;
    auto same = kept_mapping_of(about->identity);
    return same != kept_mappings().end() && same->length >= held ? same->base : nullptr;
}

void release_file_mappings()
{
    for (const Mapping& m : kept_mappings())
        unmap(m);
    kept_mappings().clear();
}

} // namespace cardfile
