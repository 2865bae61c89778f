// Growing and shrinking a file in the middle, and copying between files: the companion table file and
// the index files change size in their middle on every add and delete, and the table area moves between
// the cardfile and its companion at open and close.
//
// Two ways of moving a file's tail. Where the file system admits it (a local disk: see
// FileSystem::admit_mapped_write), the bytes move inside a shared memory mapping of the file, one
// memmove, at memory speed; the mapping is kept from one move to the next. Elsewhere (a network share, a
// disk of the tests that watches every write) they go through one reusable buffer with reads and writes.
// Either way the whole changed range is announced to the change journal before the first byte moves, and
// a move that grows the file first extends it with a write, so that a full disk is met before anything
// moved.
//
// The mover never truncates a file: bytes beyond the logical end (after a removal, or after the close
// rewrites a shorter table area) are ignored, since readers derive extents from the header. The one file
// whose length is its extent, an index that leaves out equal keys, is cut by its own upkeep.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace cardfile {

enum class MoveResult : uint8_t {
    Ok,
    WriteFailed, // a short write: the disk is full
    ReadFailed,  // a short read
    NoMemory,    // not even a small buffer could be had
};

// Inserts fill.size() bytes at `at` in a file whose logical end is `end`: the bytes from `at` to `end`
// move up and `fill` is written at `at`. The file is first extended by the inserted length, so a full
// disk is met before any byte has moved and leaves the file's contents as they were.
MoveResult insert_bytes(HFILE file, uint32_t at, std::span<const uint8_t> fill, uint32_t end);

// Removes n bytes at `at` from a file whose logical end is `end`: the bytes after them move down.
MoveResult remove_bytes(HFILE file, uint32_t at, uint32_t n, uint32_t end);

// Copies count bytes from one file's offset to another's, through the reusable buffer.
MoveResult copy_bytes(HFILE from, uint32_t from_offset, HFILE to, uint32_t to_offset, uint32_t count);

// A move of a file's tail by a few bytes, as a change journal keeps it (journal_format.h): with `up` the
// `tail` bytes at `at` move up by `by`; otherwise the `tail` bytes after at + by move down to `at`. The
// move goes in steps of `step` bytes.
struct Shift {
    uint32_t at = 0;
    uint32_t tail = 0;
    uint8_t by = 0;
    bool up = true;
    uint32_t step = 0;
    bool operator==(const Shift&) const = default;
};

// The shift a move of `tail` bytes by `by` at `at` will be kept as in the change in flight, when it will
// be one (no flushing, a long tail; the mover may still find the file needs the buffered path).
std::optional<Shift> planned_shift(uint32_t at, uint32_t tail, uint8_t by, bool up);

// The step a shift by `by` bytes moves in.
uint32_t shift_step_for(uint8_t by);

// Where a journal keeps a shift's progress: its progress and check at `progress_at` of the host
// descriptor `journal` (the check made with the record's checksum `record_checksum`), the step's slot
// right after them.
struct ShiftPlace {
    int journal = -1;
    uint32_t progress_at = 0;
    uint32_t record_checksum = 0;
    uint32_t journal_holds = 0; // bytes the journal's writer knows it holds; 0: the file is asked
};

// The host file behind fd mapped for writing [from, from + length), for a caller that knows the file
// holds `holds` bytes (it is the file's only writer); null where the file system offers no mapped writes,
// or could fail one for want of space (FileSystem::overwrites_in_place), or the range is not inside the
// file.
uint8_t* mapped_host_file(int fd, uint64_t holds, uint64_t from, uint64_t length);
// The same for a DOS file open for writing.
uint8_t* mapped_dos_file(HFILE file, uint64_t holds, uint64_t from, uint64_t length);

// Undoes a shift that a journal kept, from where it stopped: a step in flight (`progress` with its top
// bit) is first finished from `slot`, then the moved bytes go back `by` bytes at a time, bringing the
// journal's progress down with them, so that an undo cut short is taken up again by the next. False when
// a read or write failed.
bool undo_shift(
    HFILE file, const Shift& shift, const ShiftPlace& place, uint32_t progress, std::span<const uint8_t> slot);

// For tests: tails from this many bytes on move as shifts (nullopt: a few kilobytes, the default).
void shift_tails_from(std::optional<uint32_t> bytes);
// For tests: shifts move in steps of this many bytes (nullopt: the default, 128).
void shift_steps_of(std::optional<uint32_t> bytes);

// For tests: the next shifts and undos stop after `steps` steps in all, as a program that dies there
// would, calling `died` first (the test's disk stops answering); nullopt ends it. A shift dies once its
// step's bytes are in their slot, with the step's target written over, or once it is done.
void stop_shifts_after(std::optional<uint64_t> steps, std::function<void()> died = {});

// The first `held` bytes of a file, read through the mapping its moves keep, when it has one: a file on
// a local disk that moved before. Valid until the next move or write of the file; null otherwise (the
// caller reads as before).
const uint8_t* kept_view(HFILE file, uint32_t held);

// Lets go of the kept mappings (a cardfile closes: its companion table file may be removed, and its
// pages should not stay mapped behind it).
void release_file_mappings();

} // namespace cardfile
