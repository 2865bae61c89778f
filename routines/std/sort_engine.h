// The sort engine of SORT_A_CARDFILE and INDEX_A_CARDFILE: key fields named by a key list, keys read
// straight from the cardfile's records, chunks of at most 3626 entries sorted in memory, and an
// external merge of the sorted chunks through a work file when the cards do not fit one chunk.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/cardfile/index_keys.h"
#include "runtime/designs/design_reader.h"
#include "runtime/values/lists.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace baslib::sorting {

// Statuses of the engine, as the two routines report them.
constexpr uint8_t kDone = 1;
constexpr uint8_t kNoMemory = 2;
constexpr uint8_t kShortRead = 3;
constexpr uint8_t kShortWrite = 4;
constexpr uint8_t kNotLockable = 6;
constexpr uint8_t kUnknownKey = 7;
constexpr uint8_t kNoKey = 8;
constexpr uint8_t kTooWideOrNoWorkFile = 9;
constexpr uint8_t kEqualKeys = 10;

// Entries per chunk: 3626 entries of 18 bytes fit one 64 KB segment.
constexpr uint32_t kChunkEntries = 3626;
// Cards read between two looks at the message queue.
constexpr uint32_t kCardsBetweenDrains = 256;

// The key fields of a key list, at consecutive offsets after the 12-byte card entry.
struct SortKeys {
    std::vector<cardfile::KeyField> fields;
    uint32_t width = 0; // bytes of all key fields
    uint32_t entry_size() const { return cardfile::kEntryCardEntrySize + width; }
};

// Looks each item of the key list up among the record design's objects. Status 1, or 7 (an unknown
// name or a type that cannot be a key), 8 (no key at all), 9 (wider than 65535 bytes).
uint8_t key_fields(const cards::CardDesign& design, const tav::ListView& names, SortKeys* keys);

// The key width of an object that can be a key; 0 for one that cannot.
uint16_t key_width(const cards::ObjectRecord& object);

struct SortOrder {
    bool descending = false;
    bool case_sensitive = false;
    bool refuse_equal = false; // an index without equal keys
};

// Compares the key parts of two entries: negative when a comes first.
int compare_entries(const SortKeys& keys, const SortOrder& order, const uint8_t* a, const uint8_t* b);

// Where sorted entries go, in order; a failure stops the sort with that status.
using EntrySink = std::function<uint8_t(std::span<const uint8_t> entry)>;

// Reports how far the sort is: steps done of all. Reading each card's key is a step, and so is putting
// out each sorted entry, so the total is twice the cards.
using Progress = std::function<void(uint32_t done, uint32_t total)>;

// Sorts every card of the open cardfile. The caller holds the whole-cardfile lock. `work_path` names
// the work file used when the cards need more than one chunk; it is removed afterwards.
uint8_t sort_cards(cardfile::HandleView& h, const SortKeys& keys, const SortOrder& order, const std::string& work_path,
    const EntrySink& sink, const Progress& progress);

} // namespace baslib::sorting
