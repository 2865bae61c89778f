// The expression code: the program resource (RCDATA 8) in which every value the application flow
// assigns and every condition it tests is kept. The flow names a record by its byte offset from the
// start of the resource; a record never points at another record. All numbers of more than one byte
// are little-endian.
//
// Record:      word T (total length, T included), then either one expression whose length word is
//              T - 2 (an assignment record) or one or more clauses filling T - 2 bytes (a condition).
// Expression:  word L (length, these two bytes and the kind byte included), kind byte, body.
// Clause:      left expression, comparison byte, right expression (evaluated with the left
//              expression's kind), conjunction byte (AND or OR; absent after the last clause).
// Operand reference (9 bytes): form, value type, flags, size word, address word, design offset word;
//              a list element is followed by its index (an immediate or a nested operand reference).
// Immediate:   type byte (4, 5, 6 or 8) and the value in that type's width.
//
// The codes below are the one list of the format's kinds, operators, comparisons and item bytes; the
// evaluator dispatches on them and the resource compiler writes them from the same tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::code {

// ---- Kinds of expressions ------------------------------------------------------------------------
//        name          code  what the body holds, what the value is
#define DRAVIK_EXPRESSION_KINDS(X)                                                                                     \
    X(Number, 1)    /* numeric body; an 8-byte double (or an integer by the destination)      */                       \
    X(Text, 2)      /* text body; a zero-terminated text                                        */                     \
    X(Copy8, 3)     /* one operand reference; the 8 bytes stored there                          */                     \
    X(Set, 4)       /* set body; a 32-byte bit set (or its smallest member)                     */                     \
    X(Link, 5)      /* link body; a 25-byte link value                                          */                     \
    X(NumberAlt, 6) /* as Number                                                                */                     \
    X(Copy48, 7)    /* one operand reference; the 48 bytes stored there                         */                     \
    X(None8, 8)     /* no value: the receiving area stays zero                                  */                     \
    X(None9, 9)                                                                                                        \
    X(None10, 10)                                                                                                      \
    X(None11, 11)

enum class Kind : uint8_t {
#define DRAVIK_KIND_ENUM(name, value) name = value,
    DRAVIK_EXPRESSION_KINDS(DRAVIK_KIND_ENUM)
#undef DRAVIK_KIND_ENUM
};

// ---- Operators of a numeric body, and the sign of a factor ----------------------------------------
//        name       code  source  effect
#define DRAVIK_EXPRESSION_OPERATORS(X)                                                                                 \
    X(Add, 13, "+")      /* acc + r; as a sign byte: the factor as it is          */                                   \
    X(Subtract, 14, "-") /* acc - r; as a sign byte: the factor negated           */                                   \
    X(Multiply, 15, "*") /* acc x r                                               */                                   \
    X(Divide, 16, "/")   /* acc / r, 0 when r is 0                                */                                   \
    X(Power, 17, "^")    /* acc to the power r                                    */

enum class Operator : uint8_t {
#define DRAVIK_OPERATOR_ENUM(name, value, source) name = value,
    DRAVIK_EXPRESSION_OPERATORS(DRAVIK_OPERATOR_ENUM)
#undef DRAVIK_OPERATOR_ENUM
};

constexpr bool is_operator(uint8_t byte) { return byte >= 13 && byte <= 17; }

// ---- Comparisons of a clause ---------------------------------------------------------------------
//        name          code  source       A is the left value, B the right value
#define DRAVIK_EXPRESSION_COMPARISONS(X)                                                                               \
    X(Equal, 18, "=")           /* A equals B                                  */                                      \
    X(Different, 19, "<>")      /* A differs from B                            */                                      \
    X(Less, 20, "<")            /* A less than B                               */                                      \
    X(LessEqual, 21, "<=")      /* A less than or equal to B                   */                                      \
    X(Greater, 22, ">")         /* A greater than B                            */                                      \
    X(GreaterEqual, 23, ">=")   /* A greater than or equal to B                */                                      \
    X(Contains, 24, "contains") /* text A contains text B                      */                                      \
    X(Within, 25, "within")     /* set A lies wholly within set B              */                                      \
    X(Holds, 26, "holds")       /* set A holds all of set B                    */                                      \
    X(Meets, 27, "meets")       /* sets A and B have a member in common        */                                      \
    X(Misses, 28, "misses")     /* sets A and B have no member in common       */

enum class Comparison : uint8_t {
#define DRAVIK_COMPARISON_ENUM(name, value, source) name = value,
    DRAVIK_EXPRESSION_COMPARISONS(DRAVIK_COMPARISON_ENUM)
#undef DRAVIK_COMPARISON_ENUM
};

// ---- Conjunctions between clauses; they apply strictly from left to right -------------------------
#define DRAVIK_EXPRESSION_CONJUNCTIONS(X)                                                                              \
    X(And, 29, "and")                                                                                                  \
    X(Or, 30, "or")

enum class Conjunction : uint8_t {
#define DRAVIK_CONJUNCTION_ENUM(name, value, source) name = value,
    DRAVIK_EXPRESSION_CONJUNCTIONS(DRAVIK_CONJUNCTION_ENUM)
#undef DRAVIK_CONJUNCTION_ENUM
};

// Source spellings, for messages and the resource compiler.
struct Spelling {
    uint8_t code;
    std::string_view source;
};

inline constexpr Spelling kOperatorSpellings[] = {
#define DRAVIK_SPELLING(name, value, source) { value, source },
    DRAVIK_EXPRESSION_OPERATORS(DRAVIK_SPELLING)
};
inline constexpr Spelling kComparisonSpellings[] = { DRAVIK_EXPRESSION_COMPARISONS(DRAVIK_SPELLING) };
inline constexpr Spelling kConjunctionSpellings[] = { DRAVIK_EXPRESSION_CONJUNCTIONS(DRAVIK_SPELLING)
#undef DRAVIK_SPELLING
};

// ---- Factors of a numeric body (after an optional sign byte) ---------------------------------------
constexpr uint8_t kFactorVariable = 0;    // operand reference, form 0
constexpr uint8_t kFactorListElement = 1; // operand reference, form 1, with its index
constexpr uint8_t kFactorFunction = 9;    // function number, then a numeric sequence ended by kCloseGroup
constexpr uint8_t kFactorGroup = 10;      // a numeric sequence ended by kCloseGroup
constexpr uint8_t kCloseGroup = 0x0B;     // ends a group or a function argument
constexpr uint8_t kEnd = 0xFF;            // ends a body; leaves no bytes for any enclosing sequence

//        name          number  source
#define DRAVIK_EXPRESSION_FUNCTIONS(X)                                                                                 \
    X(Sine, 0, "sin")                                                                                                  \
    X(Cosine, 1, "cos")                                                                                                \
    X(Tangent, 2, "tan")                                                                                               \
    X(Exponential, 3, "exp")                                                                                           \
    X(NaturalLog, 4, "ln")                                                                                             \
    X(DecimalLog, 5, "log")                                                                                            \
    X(SquareRoot, 6, "sqrt")                                                                                           \
    X(ArcTangent, 7, "atan")

enum class Function : uint8_t {
#define DRAVIK_FUNCTION_ENUM(name, value, source) name = value,
    DRAVIK_EXPRESSION_FUNCTIONS(DRAVIK_FUNCTION_ENUM)
#undef DRAVIK_FUNCTION_ENUM
};

inline constexpr Spelling kFunctionSpellings[] = {
#define DRAVIK_SPELLING(name, value, source) { value, source },
    DRAVIK_EXPRESSION_FUNCTIONS(DRAVIK_SPELLING)
#undef DRAVIK_SPELLING
};

// ---- Immediates: a type byte and the value ---------------------------------------------------------
constexpr uint8_t kImmediate32 = 4;     // signed 32-bit integer
constexpr uint8_t kImmediate16 = 5;     // signed 16-bit integer
constexpr uint8_t kImmediateDouble = 6; // IEEE double
constexpr uint8_t kImmediate8 = 8;      // signed 8-bit integer

constexpr size_t immediate_width(uint8_t type)
{
    switch (type) {
    case kImmediate32: return 4;
    case kImmediate16: return 2;
    case kImmediateDouble: return 8;
    case kImmediate8: return 1;
    default: return 0;
    }
}

// ---- Items of text, set and link bodies --------------------------------------------------------------
constexpr uint8_t kItemSeparator = 13;    // "+" in the source; contributes nothing
constexpr uint8_t kItemVariable = 0;      // operand reference, form 0
constexpr uint8_t kItemListElement = 1;   // text bodies: element of a text list
constexpr uint8_t kItemString = 7;        // text bodies: count byte, 16-bit string number
constexpr uint8_t kItemMember16 = 5;      // set bodies: member number, 16-bit immediate (low byte)
constexpr uint8_t kItemMember8 = 8;       // set bodies: member number, 8-bit immediate
constexpr uint8_t kItemLinkImmediate = 6; // link bodies: sub-kind byte, two value bytes

// ---- Operand reference --------------------------------------------------------------------------------
namespace operand {
constexpr size_t kForm = 0;         // byte: 0 variable, 1 list element
constexpr size_t kType = 1;         // byte: value type code of the variable or of the list's elements
constexpr size_t kFlags = 2;        // byte: OperandFlag
constexpr size_t kSize = 3;         // word: storage size; card lists: the list parameter; whole sets: bytes
constexpr size_t kAddress = 5;      // word: program data address, or of a card resource record (kCardResident)
constexpr size_t kDesignOffset = 7; // word: offset in the card design's working copy (kCardResident)
constexpr size_t kSize9 = 9;        // the reference without a list element's index
} // namespace operand

constexpr uint8_t kFormVariable = 0;
constexpr uint8_t kFormListElement = 1;

enum OperandFlag : uint8_t {
    kAdjust = 0x01,       // list elements: the list lies in the card itself; set bodies: a whole set
    kCardResident = 0x80, // the variable lies in a card design's working copy
};

// ---- Records, expressions and values --------------------------------------------------------------
constexpr size_t kRecordLength = 0; // word T
constexpr size_t kRecordBody = 2;
constexpr size_t kExpressionLength = 0; // word L
constexpr size_t kExpressionKind = 2;   // byte
constexpr size_t kExpressionBody = 3;

constexpr size_t kSetBytes = 32;         // members 1 to 255
constexpr size_t kComparedSetBytes = 16; // comparisons of sets look at members 1 to 128

// Link value, 25 bytes (value type 13).
namespace link {
constexpr size_t kSubKind = 0;  // byte
constexpr size_t kNumber = 1;   // word: object record offset; menu item (byte 1) and menu (byte 2)
constexpr size_t kFurther = 3;  // 6 bytes the run time writes (window and card); not compared
constexpr size_t kCardName = 9; // 16 bytes, zero-terminated
constexpr size_t kCardNameSize = 16;
constexpr size_t kSize = 25;
} // namespace link

// Sub-kinds of a link value.
enum LinkSubKind : uint8_t {
    kLinkEscape = 0,
    kLinkObject = 1,
    kLinkMenu = 2,
    kLinkKey = 3,
    kLinkScroll = 4,
    kLinkNoCard = 5,
    kLinkClosed = 9,
    kLinkKeepsFocus = 11,
};

} // namespace engine::code
