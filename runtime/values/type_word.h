// The type word by which routines are told the type of a value: the type code in the low byte and a
// qualifier in the high byte. List routines read the high byte as the storage kind of the list; the
// value-to-text conversion takes its format from a separate format word.
#pragma once

#include <cstdint>

namespace tav {

// How a list routine finds the list header from the list argument.
enum class StorageKind : uint8_t {
    Reference = 0, // an 8-byte list reference owned by a routine
    Cell = 1,      // a 10-byte list cell in a card's data area; the list lives in a block of its own
    Header = 2,    // the list header itself: an inline list, or one the caller already resolved
};

constexpr uint8_t type_of(uint16_t type_word) { return static_cast<uint8_t>(type_word & 0xFF); }
constexpr uint8_t qualifier_of(uint16_t type_word) { return static_cast<uint8_t>(type_word >> 8); }
constexpr StorageKind storage_kind_of(uint16_t type_word) { return static_cast<StorageKind>(qualifier_of(type_word)); }

constexpr uint16_t make_type_word(uint8_t type, uint8_t qualifier)
{
    return static_cast<uint16_t>(type | (qualifier << 8));
}

constexpr uint16_t make_type_word(uint8_t type, StorageKind kind)
{
    return make_type_word(type, static_cast<uint8_t>(kind));
}

} // namespace tav
