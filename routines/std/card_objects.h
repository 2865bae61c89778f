// Objects of a card by name, as the routines that show, read, write or choose an object find them.
#pragma once

#include <cstdint>

namespace baslib {

// The statuses of a lookup, as the routines report them.
enum class ObjectLookup : uint8_t {
    Found = 1,
    NoSuchObject = 2,
    NoCard = 3,    // an unknown card that stands for no card
    WrongType = 4, // the object is not of the type the routine needs
    IsList = 5,    // the object's variable is a list
};

struct CardObject {
    ObjectLookup status = ObjectLookup::NoCard;
    uint8_t* card = nullptr;     // the card itself, an unknown card followed to the one it stands for
    uint8_t* record = nullptr;   // the object's 48-byte record in the card design
    uint8_t* variable = nullptr; // the object's value in the card's data area
};

// Finds an object among the card's object records after the card's own record. Names compare without
// regard to case (both characters with bit 5 cleared) and a trailing run of blanks on either side is
// ignored. With `kind` other than 0 the object must be of that kind and not a list.
CardObject find_card_object(void* card, const char* name, uint8_t kind = 0);

} // namespace baslib
