// Going to a card by its ID without reading the whole card-entry table each time: a hint of where each
// ID stood, kept per open companion table file. A hint is used only while the header counts are those
// it was made under (every add and delete, by anyone, changes them), and each position it gives is
// confirmed by reading that card entry under the lock; otherwise it is made again from the table.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cardfile {

struct IdHint {
    std::array<uint8_t, kHeaderCountsSize> counts {};     // the header counts it was made under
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
