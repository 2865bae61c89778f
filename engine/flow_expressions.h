// The application flow names each assignment and condition by its text; the resource compiler
// assembles every such text into the expression code and writes a table from the text to its record
// and, for an assignment, to where the value goes. These are the table's rows and the two operations
// the flow runs them with.
//
// A generated header holds the table as constant data and a lookup that fails at compile time for a
// text that was not assembled, so the flow can only name expressions the resource holds.
#pragma once

#include "engine/evaluator.h"

#include <cstdint>
#include <string_view>

namespace engine {

// Where an assignment's value goes.
struct Destination {
    enum class Form : uint8_t {
        Variable,    // EXPR_ASSIGN into the variable
        ListElement, // EXPR_ASSIGN_LIST into an element of the list variable
    };
    // How a list element's index is given.
    enum class Index : uint8_t {
        None,     // not a list element
        Caller,   // by the flow when it runs the assignment ("[?]" in the text)
        Number,   // a number in the text
        Variable, // the current value of a number variable named in the text
    };

    Form form = Form::Variable;
    Location where;
    uint16_t assign_flags = 0; // EXPR_ASSIGN flags: bit 0 stores a set's bytes into a check box group
    Index index = Index::None;
    uint16_t index_number = 0;
    Location index_variable;
};

struct AssignmentEntry {
    std::string_view text;
    uint16_t record = 0;
    Destination destination;
};

struct ConditionEntry {
    std::string_view text;
    uint16_t record = 0;
};

// Runs an assignment; `caller_index` is the list index of a "[?]" destination. Returns what the list
// service reports for a list element (1 stored, 0 not), 1 for a variable, 0 when the destination names
// nothing.
int16_t run_assignment(const AssignmentEntry& entry, uint16_t caller_index = 0);
// Runs a condition: whether it holds.
bool run_condition(const ConditionEntry& entry);

} // namespace engine
