// List cards: a card variable that holds a numbered collection of card copies (the layout is in
// runtime/cards/list_card_format.h).
#pragma once

#include "runtime/cards/list_card_format.h"
#include "runtime/designs/design_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tav {

class ListCard {
public:
    // The list card at `record`: one in a registered block must have its 17 bytes there; one
    // elsewhere is the caller's fixed-size variable. Empty for null.
    static std::optional<ListCard> at(void* record);

    uint16_t count() const;
    // The card copy in slot `number`, or null when the slot is empty.
    void* slot(uint16_t number) const;
    // Moves the copies in slots `number` and above up by one and raises the count (number 0 and a
    // full list card do nothing).
    void insert_slot(uint16_t number) const;
    // Clears and frees the copy in slot `number`, moves the copies above it down by one and lowers
    // the count; nothing for number 0 or a number above the count.
    void delete_slot(uint16_t number) const;
    // Puts a copy of `source` (its whole descriptor, each detached list in a block of its own) into
    // slot `number`, replacing what was there. Returns false, changing nothing, when number is 0 or
    // no memory is left for the copy.
    bool put_copy(uint16_t number, const cards::CardDesign& source) const;

private:
    explicit ListCard(uint8_t* bytes) : m_bytes(bytes) { }
    // The nodes in list order, as far as they can be read.
    std::vector<uint8_t*> nodes() const;
    void set_count(uint16_t count) const;
    void unlink(uint8_t* node) const;
    void link_before(uint8_t* node, uint8_t* next) const;

    uint8_t* m_bytes;
};

} // namespace tav
