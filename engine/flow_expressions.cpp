/*
 * Runs the table's rows: a plain variable destination goes straight to assign_variable, while a
 * list element is first resolved to its address, index and list type and then stored by
 * EXPR_ASSIGN_LIST; a condition holds when EXPR_TEST of its record is nonzero.
 */
#include "engine/flow_expressions.h"

namespace engine {

int16_t run_assignment(const AssignmentEntry& entry, uint16_t caller_index)
{
    const Destination& d = entry.destination;
    if (d.form == Destination::Form::Variable)
        return assign_variable(d.where, d.assign_flags, entry.record);
    uint32_t available = 0;
    uint8_t* at = variable_address(d.where, &available);
    if (!at)
        return 0;
    uint16_t index = 0;
    switch (d.index) {
    case Destination::Index::Caller: index = caller_index; break;
    case Destination::Index::Number: index = d.index_number; break;
    case Destination::Index::Variable: index = index_value(d.index_variable); break;
    case Destination::Index::None: break;
    }
    ListArgument list = list_argument(d.where, at, available);
    // When fewer bytes remain at the address than the list type needs, nothing is stored and 0 is
    // returned.
    if (available < list_variable_size(list.type_word))
        return 0;
    return EXPR_ASSIGN_LIST(list.type_word, list.parameter, at, index, entry.record);
}

bool run_condition(const ConditionEntry& entry) { return EXPR_TEST(entry.record) != 0; }

} // namespace engine
