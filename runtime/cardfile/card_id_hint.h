// Going to a card by its ID without reading the whole card-entry table each time: a hint of where each
// ID stands, kept per open companion table file, at most 16 bytes per card.
//
// The hint is a table of every card's ID fingerprint and position (two of an ID are both kept, so the
// first card that holds it is always known). Whatever it answers is confirmed by reading the card entry
// under the lock, so a hint that fell behind the table can never land on a wrong card; what it must be
// trusted for is an ID it does not know, and which of two holders comes first.
//
// A handle that does not share its cardfile is its cardfile's only user: nobody else changes the
// table. Its hint is trusted while every write made to the table since is one of the handle's own adds,
// deletes or replaces, which keep the hint up to date (cardfile_io.h counts the writes); any other write
// (a library routine that sorts or rewrites the table, a change undone by its journal) has it made again
// when next needed. A card added away from the end or deleted moves the cards behind it: the hint keeps
// those moves as a short list that its positions are read through, and is made again once the list is
// long (such a change moves every later entry in the file anyway).
//
// A shared handle's table is changed by other users, and the header counts alone cannot tell that it
// changed: another user who deletes the card whose record was written last and adds one card leaves
// every count as it was. So that hint is used only while the counts, and the modification and change
// times and sizes of the cardfile and of the companion table file (every add and delete writes the
// cardfile's header with a write, which moves its times), are what they were when the hint was made
// under the lock, and only when those times were already in the past then: a change made within the same
// clock tick as the one before it could leave the times unchanged. Otherwise the hint is made again.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cardfile {

// When a file last changed, as its times and size tell.
struct FileStamp {
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// A card added away from the end (+1) or deleted (-1) at a position, after the hint read the table.
struct CardMove {
    uint32_t at = 0;
    int32_t by = 0;
};

// A card added away from the end since the table was read: its ID and where it went, behind the first
// `moves_before` moves.
struct AddedCard {
    uint64_t key = 0;
    uint32_t position = 0;
    uint32_t moves_before = 0;
};

struct IdHint {
    bool sole = false;                                // made for a handle that does not share its cardfile
    bool behind = false;                              // own changes outran it: made again when next needed
    uint32_t writes = 0;                              // the table's write count it is current at
    std::array<uint8_t, kHeaderCountsSize> counts {}; // the header counts it is current at
    FileStamp cardfile, table;                        // shared: the files' stamps it was made under
    bool settled = false;                             // shared: the stamps' times lay in the past then

    // Fingerprint in the high half, position in the low half (as the table stood when it was read,
    // read through `moves`), open addressing; an empty slot holds kNoCard as its position.
    std::vector<uint64_t> slots;
    uint32_t used = 0;
    std::vector<CardMove> moves;
    std::vector<AddedCard> added;
    int64_t moved_by = 0; // the sum of the moves: cards added at the end go in at their place less this
};

// The hint of a companion table file, made when missing or no longer trusted; nullptr when the table
// could not be read (or memory is short), in which case the caller scans as before.
IdHint* id_hint(HandleView& h);
// Forgets the hint (the handle closes, or a routine rewrote the table behind the counts).
void drop_id_hint(HFILE table_file);
void drop_all_id_hints();

// What a hint says of an ID, each position confirmed by its card entry.
struct HintAnswer {
    enum class Kind : uint8_t {
        Found,  // the first card with the ID: position and record offset
        Absent, // the hint knows no card with the ID
        Stale,  // a card the hint placed no longer holds the ID there (`position`)
    } kind = Kind::Absent;
    uint32_t position = 0;
    uint32_t record_offset = 0;
};
HintAnswer look_up_id(HandleView& h, const IdHint& hint, std::span<const uint8_t> id);

// Keeps a handle's hint current through one change of its own, made under the write lock: built
// before the change, told its outcome after it. Nothing is kept for a hint that was not current
// before, nor for a shared handle (other users' changes are told by the stamps).
class IdHintFollower {
public:
    enum class Change : uint8_t { Add, Delete, Keep };
    IdHintFollower(HandleView& h, Change change);
    void done(bool ok);

private:
    HandleView& m_handle;
    Change m_change;
    bool m_current = false;
    uint32_t m_position = 0;
    uint32_t m_count = 0;
    uint64_t m_key = 0;
};

} // namespace cardfile
