// Assembles the flow's expression texts into records of the expression code
// (engine/expression_format.h), resolving every name through the symbols.
//
// Numbers keep the order that the text means with the usual precedence. The evaluator binds one
// factor, or one factor raised to a power, to the right of a multiply or divide, and works from the
// left otherwise; so the assembler writes a group around the right operand of "+" and "-" unless it is
// a single factor, around the right operand of "*" and "/" unless it is a factor or a factor to the
// power of a factor, and around the operands of "^" unless they are factors. A product or power at the
// head of a sum needs none. Conditions are written only as the left-to-right chains their joiners
// mean: "a and b or c" and "(a or b) and c" are chains as they stand; "a or b and c" means
// "a or (b and c)" and is written as the chain "(b and c) or a", since every clause is evaluated
// anyway; "(a or b) and (c or d)" is no chain and is refused.
#pragma once

#include "engine/flow_expressions.h"
#include "tools/rc/source_tokens.h"
#include "tools/rc/symbols.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

using Bytes = std::vector<uint8_t>;

struct AssembledAssignment {
    Bytes record;
    engine::Destination destination;
};

class ExpressionAssembler {
public:
    explicit ExpressionAssembler(Symbols& symbols) : m_symbols(symbols) { }

    // Each throws CompileError, naming the text, for a text it cannot assemble.
    AssembledAssignment assignment(const std::string& text);
    Bytes condition(const std::string& text);

private:
    Symbols& m_symbols;
};

} // namespace rc
