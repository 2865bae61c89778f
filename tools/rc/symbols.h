// The names an expression text may use, and what the assembler needs to know of each: card objects
// ("GameCard.PredSys") found in the compiled card designs, and the program's own variables
// ("EventLink") in its data segment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rc {

struct Symbol {
    uint8_t type = 0;           // value type code of the variable, or of a list's elements
    bool card = false;          // lies in a card design's working copy
    uint16_t address = 0;       // program data offset; for a card object, its card's resource record
    uint16_t design_offset = 0; // card objects: the variable's offset in the design (data area included)
    uint16_t object_offset = 0; // card objects: the object record's offset in the design
    uint16_t size = 0;          // storage size of the variable in bytes
    bool has_variable = true;   // push buttons and the card record have none
    bool is_list = false;
    bool inline_list = false;    // the list header lies in the card itself (not behind a list cell)
    uint16_t list_parameter = 0; // what the list service is told: items of number lists, bytes of texts
    bool box_set = false;        // a check box group of several boxes: its variable holds a set of bits
    std::string refusal;         // not empty: why an expression cannot name it
};

class Symbols {
public:
    virtual ~Symbols() = default;
    // A card object when `card` is not empty, else a program variable; nothing when there is none.
    virtual std::optional<Symbol> find(const std::string& card, const std::string& name) const = 0;
    // The text of string `number` of the string table, when it exists.
    virtual std::optional<std::string> string_text(uint16_t number) const = 0;
    // The number of a string-table entry holding `text`, adding one when there is none.
    virtual uint16_t intern_string(const std::string& text) = 0;
};

} // namespace rc
