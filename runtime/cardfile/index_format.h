// An index file: a header, the key field descriptors and one entry per card, sorted by key. The
// routine library's index routine creates it; the card operations keep it in step on add, replace
// and delete. Its name lives in an index descriptor of the cardfile's table area.
#pragma once

#include <cstdint>

namespace cardfile {

constexpr uint32_t kIndexHeaderSize = 8;
constexpr uint32_t kIndexMarkField = 0;      // word 0x49AC (checked by the library's lookups, not here)
constexpr uint32_t kIndexOptionsField = 2;   // word: kIndexEqualKeys, kIndexDescending
constexpr uint32_t kIndexKeyCountField = 4;  // word nk
constexpr uint32_t kIndexEntrySizeField = 6; // word s
constexpr uint16_t kIndexMark = 0x49AC;

constexpr uint32_t kKeyFieldSize = 12;
constexpr uint32_t kKeyFieldType = 0;          // byte: type code of the variable
constexpr uint32_t kKeyFieldObjectFlags = 1;   // byte: 0x40 the variable is a list (its first item keys)
constexpr uint32_t kKeyFieldObjectOptions = 2; // word: 0x0010 the list is detached
constexpr uint32_t kKeyFieldWidth = 4;         // word: bytes of the field in the key
constexpr uint32_t kKeyFieldVariable = 8;      // word: offset of the variable in the data area
constexpr uint32_t kKeyFieldEntryOffset = 10;  // word: offset of the field in the entry

// Entry bytes 0-11 are the card entry as it stood when the entry was made; the key fields follow.
constexpr uint32_t kEntryCardEntrySize = 12;

constexpr uint32_t index_entries_offset(uint16_t key_count) { return kIndexHeaderSize + kKeyFieldSize * key_count; }

} // namespace cardfile
