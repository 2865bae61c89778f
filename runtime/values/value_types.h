// The run time's value types: the one-byte type codes shared by card designs, cardfiles, the expression
// engine and the routine libraries, their widths, and the byte forms of their values.
//
// Values live in byte records (a card's data area, a list's items, the program's data segment) whose
// layout is fixed, so they are read and written only through the little-endian helpers below, never by
// casting a record address to a wider type.
#pragma once

#include "platform/coding.h"

#include <cstdint>

namespace tav {

// Type codes. The same byte is the kind byte of the object record that declares a card variable.
namespace type_code {
constexpr uint8_t kPicture = 3;    // a card's picture object: the number of a picture in the cardfile
constexpr uint8_t kBillion = 4;    // "2_BILLION": signed 32-bit integer
constexpr uint8_t k32767 = 5;      // "32767": signed 16-bit integer
constexpr uint8_t kDecimal = 6;    // "DECIMAL": IEEE double
constexpr uint8_t kText = 7;       // "TEXT": characters and a zero byte, in a declared length
constexpr uint8_t kByte = 8;       // the program's own signed 8-bit variables (a further field in designs)
constexpr uint8_t kCheckBox = 11;  // "CHECKBOX": a chosen box number or a set of box bits
constexpr uint8_t kCardLink = 12;  // "CARD_LINK": card ID and the linked card's name
constexpr uint8_t kEventLink = 13; // the program's event link (a push button in designs: no variable)
constexpr uint8_t kCard = 32;      // the card's own record in a design: no variable
} // namespace type_code

constexpr uint16_t kCardLinkSize = 88;     // card ID (8 bytes) and a text of at most 79 characters
constexpr uint16_t kCardLinkTextSize = 80; // the text part of a card link, its zero included
constexpr uint16_t kEventLinkSize = 25;

// Width in bytes of a number of a list or a variable of code 4, 5 or 6; 0 for every other code.
constexpr uint16_t number_width(uint8_t type)
{
    switch (type) {
    case type_code::kBillion: return 4;
    case type_code::k32767: return 2;
    case type_code::kDecimal: return 8;
    default: return 0;
    }
}

constexpr bool is_number_type(uint8_t type) { return number_width(type) != 0; }

// The variable that a card object declares, as its object record describes it.
struct ObjectVariable {
    uint8_t type = 0;
    bool is_list = false;         // object flag 0x40
    bool detached = false;        // object option 0x0010: the data area holds a list cell
    uint16_t declared_length = 0; // texts: n, the variable holds n - 1 characters and a zero
    uint16_t list_capacity = 0;   // number lists: the largest number of items
    uint8_t box_count = 0;        // check box groups: boxes in the group
    bool check_boxes = false;     // object flag 0x10: a set of check boxes rather than radio buttons
};

constexpr uint16_t kListHeaderBytes = 16;
constexpr uint16_t kListCellBytes = 10;

// The number of bytes the variable takes in the card's data area (0 for objects without a variable).
constexpr uint32_t object_variable_width(const ObjectVariable& v)
{
    if (v.is_list) {
        if (v.detached)
            return kListCellBytes;
        if (v.type == type_code::kText)
            return kListHeaderBytes + uint32_t { v.declared_length };
        return kListHeaderBytes + uint32_t { v.list_capacity } * number_width(v.type);
    }
    switch (v.type) {
    case type_code::kPicture: return 4;
    case type_code::kBillion:
    case type_code::k32767:
    case type_code::kDecimal: return number_width(v.type);
    case type_code::kText: return v.declared_length;
    case type_code::kByte:
    case 9:
    case 10: return 8; // further fields and window-less objects keep 8 bytes in a card
    case type_code::kCheckBox: return v.check_boxes ? (uint32_t { v.box_count } + 7) / 8 : 1;
    case type_code::kCardLink: return kCardLinkSize;
    default: return 0;
    }
}

// Byte forms: the shared little-endian helpers.
using coding::get_f64;
using coding::get_i16;
using coding::get_i32;
using coding::get_u16;
using coding::get_u32;
using coding::get_u64;
using coding::put_f64;
using coding::put_u16;
using coding::put_u32;
using coding::put_u64;

} // namespace tav
