// Regions of a cardfile's record area reached through stored-list entries, as embedded objects keep
// their storage: an 8-byte region header (room and length, both counting the header) and the bytes.
// Compaction copies them into the new cardfile; a region is never read into the cardfile's lists.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"

#include <cstdint>
#include <span>
#include <vector>

namespace baslib {

constexpr uint32_t kRegionHeaderSize = 8;

// Adds a stored-list entry holding `bytes` as they are (room and length = bytes.size()) at the
// cardfile's table offset, and writes the header; the entry's number, or 0 when it could not be
// written. The caller holds the cardfile for writing.
uint32_t add_stored_bytes(cardfile::HandleView& h, std::span<const uint8_t> bytes);

// Adds a stored-list entry whose region holds `bytes` (its header included, rewritten to room and
// length = bytes.size()) at the cardfile's table offset; the entry's number, or 0 when it could not
// be written. The caller holds the cardfile for writing.
uint32_t add_stored_region(cardfile::HandleView& h, std::span<const uint8_t> bytes);

// The region of stored-list entry `number`, as long as the entry says; empty when it cannot be read.
std::vector<uint8_t> read_stored_region(cardfile::HandleView& h, uint32_t number);

} // namespace baslib
