// Reads the texts by which the flow names its expressions into trees. Two forms:
//   assignment   destination "=" expression
//   condition    clauses joined by "and" / "or", with parentheses; "and" binds tighter than "or"
// Expressions use the usual precedence: "^" (right to left) before "*" "/" before "+" "-", and a sign
// before all of them applies to what follows it ("-a ^ 2" is -(a ^ 2)). Whether "+" joins numbers,
// texts or sets is decided later, by the kind the assembler gives the expression.
#pragma once

#include "tools/rc/source_tokens.h"

#include <memory>
#include <string>
#include <vector>

namespace rc {

struct Node {
    enum class Type {
        Number,      // number, integral
        Name,        // card (may be empty), name
        Element,     // card, name, children[0] the index (a Name, Element, Number or CallerIndex)
        CallerIndex, // "?": the index the flow gives when it runs the assignment
        Unary,       // op '+' or '-', children[0]
        Binary,      // op, children[0] and [1]
        Call,        // name, children: the arguments
        Set,         // children: the members
        TextLiteral, // text
    };
    Type type = Type::Number;
    double number = 0;
    bool integral = false;
    std::string card;
    std::string name;
    std::string text;
    char op = 0;
    std::vector<Node> children;
    size_t column = 0; // where the node starts in its text, counted from 1
};

struct ClauseNode {
    Node left;
    std::string comparison; // its source spelling
    Node right;
};

// A condition tree: a clause, or "and" / "or" of two conditions.
struct ConditionNode {
    enum class Type { Clause, And, Or };
    Type type = Type::Clause;
    std::unique_ptr<ClauseNode> clause;
    std::unique_ptr<ConditionNode> left;
    std::unique_ptr<ConditionNode> right;
};

struct AssignmentNode {
    Node destination; // a Name or an Element
    Node value;
};

AssignmentNode parse_assignment(const std::string& text);
ConditionNode parse_condition(const std::string& text);

} // namespace rc
