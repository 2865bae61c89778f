// Going to a card by its ID without reading the whole card-entry table each time: a hint of where each
// ID stood, kept per open companion table file, 16 bytes per card.
//
// The header counts alone cannot tell that the table changed: another user who deletes the card whose
// record was written last and adds one card leaves every count as it was, with a new ID in the table or a
// forced copy of an ID in front of the card that holds it. So a hint is used only while the counts, and
// the modification and change times and sizes of the cardfile and of the companion table file (every add
// and delete writes the cardfile's header with a write, which moves its times), are what they were when
// the hint was made under the lock, and only when those times were already in the past then: a change
// made within the same clock tick as the one before it could leave the times unchanged. Each position
// the hint gives is still confirmed by reading its card entry under the lock. Otherwise the hint is made
// again from the table.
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

struct IdHint {
    std::array<uint8_t, kHeaderCountsSize> counts {};     // the header counts it was made under
    FileStamp cardfile, table;                            // the files' stamps it was made under
    bool settled = false;                                 // the stamps' times lay in the past then
    std::vector<std::pair<uint64_t, uint32_t>> positions; // ID and its first position, sorted by ID
};

// The hint of a companion table file, made when missing or stale; nullptr when the table could not be
// read (or memory is short), in which case the caller scans as before.
const IdHint* id_hint(HandleView& h);
// Forgets the hint (the handle closes, or a routine rewrote the table behind the counts).
void drop_id_hint(HFILE table_file);
void drop_all_id_hints();

// The first position of an ID as the hint has it, confirmed by its card entry: nothing when the hint
// does not know the ID (the table does not hold it), or when the entry no longer holds it (`stale`).
std::optional<uint32_t> hinted_position(HandleView& h, const IdHint& hint, std::span<const uint8_t> id, bool* stale);

} // namespace cardfile
