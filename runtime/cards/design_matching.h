// Design matching: how the variables of a card of one design reach a card of another. A cardfile
// compares its stored design with the program's design when it is opened, and copying a card into a
// card of another design compares the two in the same way.
#pragma once

#include "runtime/designs/design_reader.h"

#include <cstdint>
#include <vector>

namespace tav {

enum class DesignMatch : uint8_t {
    Nothing = 0,   // no variable in common
    Identical = 1, // same data-area size and the same variables at the same offsets
    Names = 2,     // some variables found by name
};

// One variable of the stored design found in the other design.
struct MappedVariable {
    uint16_t stored_object = 0;  // design offset of the object record in the stored design
    uint16_t other_object = 0;   // design offset of the matching object record in the other design
    uint16_t other_variable = 0; // the matching variable's offset in the other data area
    uint16_t bytes = 0;          // bytes to copy: the smaller of the two variables' widths
};

struct DesignMapping {
    DesignMatch match = DesignMatch::Nothing;
    // Filled when match is Names: one entry per stored object that found a partner, in record order.
    std::vector<MappedVariable> variables;
};

// Compares `stored` with `other`. Identical arrangement: both data areas have the same size and,
// skipping card records and push buttons, the objects pair off one to one with equal type, variable
// offset, list bit and detached bit. Otherwise each stored object (other than a card record or push
// button) is paired with the first object of `other` whose name equals it without regard to the case
// of letters and whose type, list bit and detached bit are equal.
DesignMapping match_designs(const cards::CardDesign& stored, const cards::CardDesign& other);

// Writes a mapping into the stored design's object records (the three words at 0x26, 0x28, 0x2A;
// zeros for objects without a partner), as a cardfile keeps it for its stored design.
void write_name_mapping(const cards::CardDesign& stored, const DesignMapping& mapping);

} // namespace tav
