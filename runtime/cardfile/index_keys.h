// Keys of index files: reading an index file's layout, building a card's key from its data area,
// comparing keys in index order and finding where a new key belongs.
#pragma once

#include "runtime/designs/design_format.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace cardfile {

struct KeyField {
    uint8_t type = 0;
    uint8_t object_flags = 0;    // the object record's flags: cards::design::kListVariable
    uint16_t object_options = 0; // the object record's options: cards::design::kDetachedList
    uint16_t width = 0;
    uint16_t variable = 0;     // offset in the card's data area
    uint16_t entry_offset = 0; // offset in the index entry

    bool is_list() const { return object_flags & cards::design::kListVariable; }
    bool is_detached() const { return is_list() && (object_options & cards::design::kDetachedList); }
};

struct IndexLayout {
    uint16_t options = 0;
    uint16_t entry_size = 0;
    std::vector<KeyField> fields;

    bool equal_keys_allowed() const;
    bool descending() const;
    uint32_t entries_offset() const;
};

// The layout from an index file's header and key field descriptors (`bytes` holds at least the header;
// the descriptors are asked for through `fields` once their count is known). Empty when the file's
// own numbers do not make a usable index: an entry smaller than its card entry, or a field outside it.
std::optional<IndexLayout> parse_index_header(std::span<const uint8_t> header, std::span<const uint8_t> fields);

// Builds a card's key into `key` (entry_size bytes): zero, then each field from the card's data area.
// A list field takes the list's image from its header, at most the field's width: an inline list from
// the data area, a detached list from its block (nothing when it has none). Bytes 0-11, the card entry,
// are left to the caller.
void build_key(const IndexLayout& layout, std::span<const uint8_t> data_area, std::span<uint8_t> key);

// Compares an index entry with a new key: negative when the entry lies below the key in index order,
// 0 when equal, positive above. An entry whose record offset is 0xFFFFFFFF lies above every key.
int compare_entry(const IndexLayout& layout, std::span<const uint8_t> entry, std::span<const uint8_t> key);

// Where a new key goes among `count` entries: before every entry equal to it. `entry_at` reads entry i.
// `equal` receives whether the entry at the insertion point equals the key. `window`, when given, is
// told the entries first to last that the search is about to read one by one, so it can read them at once.
uint32_t insertion_point(const IndexLayout& layout, uint32_t count,
    const std::function<std::span<const uint8_t>(uint32_t)>& entry_at, std::span<const uint8_t> key, bool* equal,
    const std::function<void(uint32_t, uint32_t)>& window = {});

} // namespace cardfile
