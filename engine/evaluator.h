// The evaluator of the expression code (expression_format.h): the three operations through which the
// application flow performs every computed assignment and every test. Each is given the byte offset of
// a record in the program's locked expression code (program_context().code).
//
// There are no error reports. A division by zero gives 0; a conversion to a 16- or 32-bit destination
// keeps the low bits; a text longer than its destination is cut to size - 1 characters; a factor byte
// outside the format gives 0 and a kind outside it stores zeros. Reads are bounded: an operand outside
// the program's data segment or its card's design reads as zero, and a record running past the end of
// the expression code ends where the code ends.
//
// Single-threaded: one text scratch area is shared by all evaluations, and the records decoded so far
// are kept for the program's code until the program context changes.
#pragma once

#include <cstdint>

// Evaluates the assignment record at `record` and stores exactly `size` bytes (at most 256) at
// `destination`. `type` is the destination's value type code: 4 stores the low 32 bits of a number,
// 5 and 8 the low 16 bits (as many as `size` takes), 11 a set's smallest member unless flags bit 0
// asks for the set's bytes; every other type stores the value as it is (a double, a text, a set).
void EXPR_ASSIGN(uint16_t flags, uint16_t type, uint16_t size, void* destination, uint16_t record);

// Evaluates the assignment record for the element type in the low byte of `type_word` (4, 5, 6 or 7)
// and stores it as item `index` of the list through REPLACE_LIST_VAR, whose result it returns. The
// type word's high byte is the list's storage kind; `list_parameter` is handed to the list service.
int16_t EXPR_ASSIGN_LIST(uint16_t type_word, uint16_t list_parameter, void* list, uint16_t index, uint16_t record);

// Evaluates the condition record at `record`: 1 when it holds, else 0. Every clause is evaluated and
// the conjunctions apply strictly from left to right.
int16_t EXPR_TEST(uint16_t record);

namespace engine {

// A variable as the expression code names it, without the form byte of an operand reference; the
// resource compiler writes these for the destinations of assignments.
struct Location {
    uint8_t type = 0;           // value type code
    uint8_t flags = 0;          // code::kCardResident, code::kAdjust
    uint16_t size = 0;          // storage size; card lists: the list parameter
    uint16_t address = 0;       // program data offset, or the offset of a card resource record
    uint16_t design_offset = 0; // with kCardResident: offset in the card's working copy
};

// The address of the variable and the bytes from there to the end of its segment (0 with null when
// the location names nothing): the program's data, or a card's working copy loaded through its
// resource record.
uint8_t* variable_address(const Location& where, uint32_t* available);

// Evaluates the assignment record at `record` into the variable, as EXPR_ASSIGN does with the
// variable's type and size. 1 when stored; 0, storing nothing, when the location names nothing or its
// segment cannot hold the variable whole.
int16_t assign_variable(const Location& where, uint16_t flags, uint16_t record);

// The 16-bit index value of a number variable by its type (4 low bits, 5, 6 truncated, 8 sign-extended).
uint16_t index_value(const Location& where);

// The type word and list parameter by which the list service is told where a list variable lies.
struct ListArgument {
    uint16_t type_word = 0;
    uint16_t parameter = 0;
};
ListArgument list_argument(const Location& where, const uint8_t* list, uint32_t available);
// The bytes of the list variable the list service reads for a type word's storage kind: a list
// reference, a list cell or a list header.
uint32_t list_variable_size(uint16_t type_word);

// The evaluator decodes each record once, on its first evaluation, and keeps what it decoded for as
// long as the program's code stays the same. Forgets all of it; the program context calls this when
// it changes.
void forget_decoded_records();

} // namespace engine
