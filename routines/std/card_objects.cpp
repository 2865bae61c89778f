// Objects of a card by name.
#include "routines/std/card_objects.h"

#include "platform/kernel/segments.h"
#include "runtime/designs/design_format.h"

#include <cstring>

namespace baslib {

namespace {

namespace design = cards::design;

// Reads a little-endian 16-bit word, the byte order of the design's fields.
uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Gives the length up to the first zero or `limit`, less any trailing blanks; "AB  " gives 2.
size_t trimmed_length(const char* text, size_t limit)
{
    size_t n = strnlen(text, limit);
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return n;
}

bool same_name(const char* record_name, const char* name)
{
    // A record name fills a fixed field of kNameSize bytes, while the caller's name is read no
    // further than 256 bytes. The trimmed lengths must match before any byte is compared, so "Game
    // Name" never matches "GameName".
    size_t a = trimmed_length(record_name, design::object::kNameSize);
    size_t b = trimmed_length(name, 256);
    if (a != b)
        return false;
    for (size_t i = 0; i < a; ++i)
        if ((record_name[i] & ~0x20) != (name[i] & ~0x20))
            return false;
    return true;
}

// The card an argument names: an unknown card is followed through its far pointer.
uint8_t* card_of(void* argument)
{
    auto* card = static_cast<uint8_t*>(argument);
    if (card == nullptr)
        return nullptr;
    // The unknown card's target is a far pointer kept as two words, low word first. It is turned
    // into a near pointer, and a null result makes the lookup report NoCard.
    if (word_at(card + design::kFlags) & design::kUnknownCard) {
        uint32_t far
            = word_at(card + design::kUnknownTarget) | (uint32_t { word_at(card + design::kUnknownTarget + 2) } << 16);
        return static_cast<uint8_t*>(kernel::near_of(far));
    }
    return card;
}

} // namespace

CardObject find_card_object(void* argument, const char* name, uint8_t kind)
{
    CardObject found;
    uint8_t* card = card_of(argument);
    if (card == nullptr)
        return found;
    // From here on the card is known, so a missing name or object reports NoSuchObject rather than
    // NoCard.
    found.card = card;
    found.status = ObjectLookup::NoSuchObject;
    if (name == nullptr)
        return found;
    // A card in registered memory is read no further than its block.
    uint32_t available = kernel::bytes_after(kernel::far_of(card));
    size_t count = card[design::kObjectCount];
    uint16_t data_offset = word_at(card + design::kDataOffset);
    // Index 0 is the card's own record, so the scan starts at 1 and the card's name never matches
    // as an object.
    for (size_t i = 1; i < count; ++i) {
        size_t at = design::object_offset(i);
        // When bytes_after gives 0, no block bound is known and the scan runs up to the object
        // count.
        if (available != 0 && at + design::kObjectSize > available)
            break;
        uint8_t* record = card + at;
        // The zeroed extra byte terminates a name that fills its whole field.
        char record_name[design::object::kNameSize + 1] {};
        memcpy(record_name, record + design::object::kName, design::object::kNameSize);
        if (!same_name(record_name, name))
            continue;
        // The record and variable are filled in even when a kind check then fails, and the first
        // record with the name wins.
        found.record = record;
        found.variable = card + data_offset + word_at(record + design::object::kVariable);
        // A wrong kind is checked before a list, so a list of the wrong kind gives WrongType.
        if (kind != 0 && record[design::object::kKind] != kind)
            found.status = ObjectLookup::WrongType;
        else if (kind != 0 && (record[design::object::kFlags] & design::kListVariable))
            found.status = ObjectLookup::IsList;
        else
            found.status = ObjectLookup::Found;
        return found;
    }
    return found;
}

} // namespace baslib
