/*
 * Checks the expression evaluator from outside, through EXPR_ASSIGN, EXPR_ASSIGN_LIST and
 * EXPR_TEST. A test builds record bytes with the TestProgram helpers and adds them to a program's
 * code. It writes any variables it needs into the program's data segment or the card's working
 * copy, then evaluates the offset that add returned. Assignment results are read back from a
 * destination buffer, often prefilled with 0xAA so that bytes the evaluator must leave alone can
 * be checked; conditions give the flag EXPR_TEST returns. The unnamed namespace covers evaluation
 * order, storing into each destination type, operand forms, comparisons and damaged records, and
 * the decoding namespace checks that a record rereads its variables on every evaluation and is
 * read from its own program's code.
 */
#include "engine/evaluator.h"

#include "engine/engine_test_program.h"
#include "runtime/values/lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace engine::testing;
using engine::code::Comparison;
using engine::code::Conjunction;
using engine::code::Kind;
using P = TestProgram;

// The card-resident operand flag under a short name; the list operands below combine it with
// kAdjust when the list lies in the card itself.
constexpr uint8_t kCard = engine::code::kCardResident;

// Wraps a numeric body into an assignment record; the body must already end with kEnd, which every
// caller appends.
Bytes number_record(const Bytes& body) { return assignment_record(expression(Kind::Number, body)); }

// Adds the body as a new record to the program and evaluates it into an 8-byte decimal
// destination, so the result comes back as the little-endian double stored there; bytes the
// evaluator does not write read as zero.
double assign_decimal(P& program, const Bytes& body)
{
    uint16_t record = program.add(number_record(body));
    uint8_t out[8] = {};
    EXPR_ASSIGN(0, tav::type_code::kDecimal, 8, out, record);
    return tav::get_f64(out);
}

// Operand references to the program's own variables.
Bytes var16(uint16_t address) { return operand(0, tav::type_code::k32767, 0, 2, address); }
Bytes var_double(uint16_t address) { return operand(0, tav::type_code::kDecimal, 0, 8, address); }
// The size word is the variable's storage size, so texts pass the capacity of their slot (260 or
// 201 below), not the length of the text they hold.
Bytes var_text(uint16_t address, uint16_t size) { return operand(0, tav::type_code::kText, 0, size, address); }

// The evaluator binds one following product to an add, one following power to a multiply, and
// otherwise works from the left; these are the results its order gives for ungrouped code.
TEST(EvaluationOrder, UngroupedCodeFollowsTheEvaluatorsBindings)
{
    P program;
    // what labels a failing case, body is a numeric body ending in kEnd, and expected is the
    // double it must give.
    struct Case {
        const char* what;
        Bytes body;
        double expected;
    } cases[] = {
        { "2 + 3 x 4", i16(2) + b({ kAdd }) + i16(3) + b({ kMul }) + i16(4) + b({ kEnd }), 14 },
        { "2 + 3 x 4 x 5", i16(2) + b({ kAdd }) + i16(3) + b({ kMul }) + i16(4) + b({ kMul }) + i16(5) + b({ kEnd }),
            70 },
        { "2 + 8 / 4 x 2", i16(2) + b({ kAdd }) + i16(8) + b({ kDiv }) + i16(4) + b({ kMul }) + i16(2) + b({ kEnd }),
            8 },
        { "2 x 3 ^ 2", i16(2) + b({ kMul }) + i16(3) + b({ kPow }) + i16(2) + b({ kEnd }), 18 },
        { "2 ^ 3 ^ 2", i16(2) + b({ kPow }) + i16(3) + b({ kPow }) + i16(2) + b({ kEnd }), 64 },
        { "10 - 4 - 3", i16(10) + b({ kSub }) + i16(4) + b({ kSub }) + i16(3) + b({ kEnd }), 3 },
        { "2 + 3 x 2 ^ 2 (multiply takes the power)",
            i16(2) + b({ kAdd }) + i16(3) + b({ kMul }) + i16(2) + b({ kPow }) + i16(2) + b({ kEnd }), 14 },
        { "10 - (2 x 3) grouped", i16(10) + b({ kSub, 10 }) + i16(2) + b({ kMul }) + i16(3) + b({ kClose, kEnd }), 4 },
        { "-3 + -(2)", b({ kSub }) + i16(3) + b({ kAdd, kSub, 10 }) + i16(2) + b({ kClose, kEnd }), -5 },
        { "sqrt 16 + 1", b({ 9, 6 }) + i16(16) + b({ kClose, kAdd }) + i16(1) + b({ kEnd }), 5 },
        { "function 12 returns its argument", b({ 9, 12 }) + i16(7) + b({ kClose, kEnd }), 7 },
        { "immediates of every width", i8(-3) + b({ kAdd }) + i32(100000) + b({ kAdd }) + dbl(0.5) + b({ kEnd }),
            99997.5 },
        { "a factor byte outside the table is 0", i16(4) + b({ kAdd, 0x33, kEnd }), 4 },
    };
    // Worked from the bindings: in "2 + 8 / 4 x 2" the add takes the one product 8 / 4 = 2, giving
    // 4, and the remaining x 2 then applies to that total, giving 8; "2 + 3 x 4 x 5" is likewise
    // (2 + 12) x 5 = 70, and "2 ^ 3 ^ 2" is 8 ^ 2 = 64 from the left. All cases add their records
    // to the one program.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(assign_decimal(program, c.body), c.expected) << c.what;
}

TEST(EvaluationOrder, GroupsNestAndAnEndByteInsideAGroupEndsTheWholeExpression)
{
    P program;
    // 2 x ((1 + 2) x 3): the inner group closes directly before the outer one.
    Bytes nested = i16(2) + b({ kMul, 10, 10 }) + i16(1) + b({ kAdd }) + i16(2) + b({ kClose, kMul }) + i16(3)
        + b({ kClose, kEnd });
    // The bytes read 2 x ( ( 1 + 2 ) x 3 ), so 2 x 9 = 18; the two group bytes opened in a row
    // each need their own close byte.
    EXPECT_DOUBLE_EQ(assign_decimal(program, nested), 18);
    // The kEnd inside the open group ends everything at once: the result is 2 x 5 = 10, and the +
    // 100 that follows is never added.
    Bytes inner_end = i16(2) + b({ kMul, 10 }) + i16(5) + b({ kEnd, kAdd }) + i16(100) + b({ kEnd });
    EXPECT_DOUBLE_EQ(assign_decimal(program, inner_end), 10) << "the bytes after the inner end are not read";
}

TEST(Assign, NumbersKeepTheLowBitsOfTheirDestination)
{
    P program;
    // Each case stores value into a destination of the given type and size and reads it back as a
    // signed integer of that width.
    struct Case {
        Bytes value;
        uint8_t type;
        uint16_t size;
        int64_t expected; // as the destination's signed integer
    } cases[] = {
        { i32(32768), tav::type_code::k32767, 2, -32768 },
        { i32(65536), tav::type_code::k32767, 2, 0 },
        { dbl(-2.9), tav::type_code::k32767, 2, -2 },
        { dbl(4294967301.0), tav::type_code::kBillion, 4, 5 },
        { dbl(-2.9), tav::type_code::kBillion, 4, -2 },
        { i16(300), tav::type_code::kCheckBox, 1, 44 }, // the low byte of the 16-bit conversion
        { i16(-1), tav::type_code::kByte, 1, -1 },
        { dbl(1e300), tav::type_code::k32767, 2, 0 },
    };
    // Worked: 32768 and 65536 keep their low 16 bits (-32768 and 0), -2.9 truncates toward zero to
    // -2, 4294967301 is 2^32 + 5 and keeps 5 in 32 bits, and 300 is 0x12C, whose low byte 0x2C is
    // 44 in a one-byte check box.
    for (const Case& c : cases) {
        uint16_t record = program.add(number_record(c.value + b({ kEnd })));
        uint8_t out[8];
        // Filled with 0xAA so the check below can see that the byte just past the destination's
        // size was not written.
        std::memset(out, 0xAA, sizeof out);
        EXPR_ASSIGN(0, c.type, c.size, out, record);
        // Reads the value back with the destination's own width, sign-extending the one-byte case
        // through int8_t.
        int64_t got = c.size == 4 ? tav::get_i32(out) : c.size == 2 ? tav::get_i16(out) : static_cast<int8_t>(out[0]);
        EXPECT_EQ(got, c.expected) << "type " << int(c.type);
        EXPECT_EQ(out[c.size], 0xAA) << "exactly size bytes are stored";
    }
}

TEST(Assign, DivisionByZeroGivesZero)
{
    P program;
    // Both records end in 7 / 0: alone it gives 0, and after 1 + the bound quotient is 0, so the
    // sum stays 1.
    EXPECT_EQ(assign_decimal(program, i16(7) + b({ kDiv }) + i16(0) + b({ kEnd })), 0);
    EXPECT_EQ(assign_decimal(program, i16(1) + b({ kAdd }) + i16(7) + b({ kDiv }) + i16(0) + b({ kEnd })), 1)
        << "a quotient bound to an add is 0 as well";
}

TEST(Assign, VariablesOfEveryNumberTypeReadAsNumbers)
{
    P program;
    // Each number slot of the data segment gets a little-endian value of its width; the byte slot
    // holds -2 as 0xFE.
    tav::put_u16(program.data() + P::kInt16, static_cast<uint16_t>(-7));
    tav::put_u32(program.data() + P::kInt32, 100000);
    tav::put_f64(program.data() + P::kDecimal, 0.25);
    program.data()[P::kByte] = static_cast<uint8_t>(-2);
    program.data()[P::kText] = 'x';
    // Type bytes 4 and 8 are given by number, with sizes 4 and 1, and read the 32-bit and byte
    // slots; the text operand adds 0, so the sum is -7 + 100000 + 0.25 - 2 = 99991.25.
    Bytes body = var16(P::kInt16) + b({ kAdd }) + operand(0, 4, 0, 4, P::kInt32) + b({ kAdd }) + var_double(P::kDecimal)
        + b({ kAdd }) + operand(0, 8, 0, 1, P::kByte) + b({ kAdd }) + var_text(P::kText, 260) + b({ kEnd });
    EXPECT_DOUBLE_EQ(assign_decimal(program, body), 100000 - 7 + 0.25 - 2) << "a text is not a number (0)";
}

TEST(Assign, TextsAreCutToTheDestination)
{
    P program;
    std::string long_text(250, 'q');
    // Copies the terminator too, so the variable holds a 250-character text.
    std::memcpy(program.data() + P::kText, long_text.c_str(), long_text.size() + 1);
    uint16_t record = program.add(assignment_record(expression(Kind::Text, var_text(P::kText, 260) + b({ kEnd }))));
    // 202 bytes: one guard byte after the 201-byte destination.
    std::vector<uint8_t> out(202, 0xAA);
    EXPR_ASSIGN(0, tav::type_code::kText, 201, out.data(), record);
    // A 201-byte destination keeps 200 characters and puts the terminator in its last byte,
    // leaving the guard byte untouched.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data())), std::string(200, 'q'));
    EXPECT_EQ(out[200], 0);
    EXPECT_EQ(out[201], 0xAA);
}

TEST(Assign, TextBodyJoinsVariablesAndCharactersOfAString)
{
    P program;
    std::strcpy(reinterpret_cast<char*>(program.data() + P::kText), "<");
    std::strcpy(reinterpret_cast<char*>(program.data() + P::kText2), ">");
    // Item 13 is the separator and adds nothing; 7, 5, 0xA2, 0x00 is a string item taking 5
    // characters of string number 0xA2, placed between the "<" and ">" variables.
    Bytes body = var_text(P::kText, 260) + b({ 13, 7, 5, 0xA2, 0x00, 13 }) + var_text(P::kText2, 201) + b({ kEnd });
    uint16_t record = program.add(assignment_record(expression(Kind::Text, body)));
    char out[40];
    EXPR_ASSIGN(0, tav::type_code::kText, sizeof out, out, record);
    EXPECT_STREQ(out, "<Hello>");

    // A count beyond the string's length takes the string, and the text goes on after it.
    Bytes whole = b({ 7, 255, 7, 0, 13 }) + var_text(P::kText2, 201) + b({ kEnd });
    // The string item here asks for 255 characters of string 7, more than it has, so the whole
    // string is taken before the separator and the ">" variable.
    record = program.add(assignment_record(expression(Kind::Text, whole)));
    EXPR_ASSIGN(0, tav::type_code::kText, sizeof out, out, record);
    EXPECT_STREQ(out, "Pick 5,6,7>");
    // A 4-byte destination holds three characters and the terminator, so the same record gives
    // only "Pic".
    EXPR_ASSIGN(0, tav::type_code::kText, 4, out, record);
    EXPECT_STREQ(out, "Pic");
}

TEST(Assign, SetsIntoCheckBoxes)
{
    P program;
    struct Case {
        Bytes body;
        uint16_t flags;
        uint16_t size;
        // expected lists the size bytes the destination must hold afterwards; flags is passed as
        // EXPR_ASSIGN's first argument.
        std::vector<uint8_t> expected;
    } cases[] = {
        { b({ kEnd }), 0, 1, { 0 } },                          // the empty set
        { b({ 8, 7, 13, 5, 3, 0, kEnd }), 0, 1, { 3 } },       // {7, 3}: the smallest member
        { b({ 8, 9, 13, 8, 1, kEnd }), 1, 2, { 0x01, 0x01 } }, // bit 0 asks for the set's bytes
        { b({ 8, 0, 13, 8, 2, kEnd }), 0, 1, { 2 } },          // member 0 adds nothing
    };
    // Item 8 takes a one-byte member, item 5 a 16-bit one, and 13 separates. With flags 0 a
    // one-byte box receives the smallest member. Flag bit 0 stores the set's bytes, member n as
    // bit (n - 1) % 8 of byte (n - 1) / 8, so {9, 1} gives 0x01, 0x01.
    for (const Case& c : cases) {
        uint16_t record = program.add(assignment_record(expression(Kind::Set, c.body)));
        uint8_t out[4] = { 0xAA, 0xAA, 0xAA, 0xAA };
        EXPR_ASSIGN(c.flags, tav::type_code::kCheckBox, c.size, out, record);
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.size), c.expected);
    }
}

TEST(Assign, ListElementsThroughTheListService)
{
    P program;
    uint8_t* card = program.card();
    ASSERT_NE(card, nullptr);
    // Offsets of the module's inline text and number lists within the card's working copy, the
    // same offsets the card operands below carry as their design offset.
    uint16_t texts_offset = P::variable(P::module().inline_texts);
    uint16_t numbers_offset = P::variable(P::module().inline_numbers);

    uint16_t text_record = program.add(assignment_record(expression(Kind::Text, b({ 7, 5, 162, 0, kEnd }))));
    // EXPR_ASSIGN_LIST takes the list's type word, its list parameter, the list variable and a
    // 1-based element index before the record, and returns 1 here.
    EXPECT_EQ(
        EXPR_ASSIGN_LIST(tav::make_type_word(7, tav::StorageKind::Header), 400, card + texts_offset, 2, text_record),
        1);
    // 70000 does not fit the 16-bit elements; it is read back below as 70000 - 65536 = 4464.
    uint16_t number_record_at = program.add(number_record(i32(70000) + b({ kEnd })));
    EXPECT_EQ(EXPR_ASSIGN_LIST(
                  tav::make_type_word(5, tav::StorageKind::Header), 20, card + numbers_offset, 3, number_record_at),
        1);

    uint16_t current = 0, count = 0;
    // GET_LIST_INFO reports the current element and the count through its pointers; after element
    // 2 was written the count is 2.
    GET_LIST_INFO(card + texts_offset, &current, &count);
    EXPECT_EQ(count, 2);
    auto* second = static_cast<char*>(
        GET_LIST_DATA_PTR(tav::make_type_word(7, tav::StorageKind::Header), 400, card + texts_offset, 2));
    EXPECT_EQ(std::string(second, 5), "Hello");
    auto* third = static_cast<uint8_t*>(
        GET_LIST_DATA_PTR(tav::make_type_word(5, tav::StorageKind::Header), 20, card + numbers_offset, 3));
    EXPECT_EQ(tav::get_i16(third), static_cast<int16_t>(70000 - 65536));
}

// Card-resident operands: the design offset of a variable in the card's working copy, lists in the
// card (with the adjustment) and detached lists behind their cells, and an index that is itself a
// list element.
TEST(Operands, CardVariablesListsAndNestedIndexes)
{
    P program;
    uint8_t* card = program.card();
    ASSERT_NE(card, nullptr);
    const auto& m = P::module();
    // Count = 3 in the card's working copy.
    tav::put_u16(card + P::variable(m.card_int16), 3);
    uint16_t inline_tw = tav::make_type_word(5, tav::StorageKind::Header);
    uint16_t detached_tw = tav::make_type_word(5, tav::StorageKind::Cell);
    // Fills Numbers[i] = 10 i in the card's inline list and Draws[i] = i + 1 in the detached list,
    // both indexed from 1.
    for (int16_t i = 1; i <= 5; ++i) {
        int16_t value = static_cast<int16_t>(i * 10);
        REPLACE_LIST_VAR(&value, inline_tw, 20, card + P::variable(m.inline_numbers), static_cast<uint16_t>(i));
        int16_t draw = static_cast<int16_t>(i + 1);
        REPLACE_LIST_VAR(&draw, detached_tw, 100, card + P::variable(m.detached_numbers), static_cast<uint16_t>(i));
    }

    // A card operand names the card record and the variable's design offset; the list references
    // carry no index themselves, since the index is whatever follows them in the body.
    Bytes count = operand(0, 5, kCard, 2, P::kCardRecord, P::variable(m.card_int16));
    Bytes numbers = operand(1, 5, kCard | engine::code::kAdjust, 20, P::kCardRecord, P::variable(m.inline_numbers));
    Bytes draws = operand(1, 5, kCard, 100, P::kCardRecord, P::variable(m.detached_numbers));
    // Numbers[Count] = 30; Numbers[Draws[Count]] = Numbers[4] = 40; Draws[2] = 3.
    EXPECT_DOUBLE_EQ(assign_decimal(program, numbers + count + b({ kEnd })), 30);
    // The draws reference followed by count is the index of numbers, so one reference nests inside
    // another without any group bytes.
    EXPECT_DOUBLE_EQ(assign_decimal(program, numbers + draws + count + b({ kEnd })), 40);
    EXPECT_DOUBLE_EQ(assign_decimal(program, draws + i8(2) + b({ kEnd })), 3);
    EXPECT_DOUBLE_EQ(assign_decimal(program, numbers + dbl(4.9) + b({ kEnd })), 40) << "a decimal index is truncated";

    // An assignment into a card variable through its working copy.
    uint16_t record = program.add(number_record(count + b({ kMul }) + i16(7) + b({ kEnd })));
    // The destination pointer goes straight into the card copy: Count x 7 = 3 x 7 = 21, read back
    // on the next line.
    EXPR_ASSIGN(0, 5, 2, card + P::variable(m.card_int16), record);
    EXPECT_EQ(tav::get_i16(card + P::variable(m.card_int16)), 21);
}

TEST(Operands, ListElementTextKeepsTabsAndEndsAtACarriageReturn)
{
    P program;
    uint8_t* card = program.card();
    ASSERT_NE(card, nullptr);
    uint16_t lines = P::variable(P::module().inline_texts);
    uint16_t tw = tav::make_type_word(7, tav::StorageKind::Header);
    // "ab", a tab mark whose word holds a zero byte, "cd", then a soft break and more.
    const uint8_t item[] = { 'a', 'b', 9, 0x10, 0x00, 'c', 'd', 13, 'x', 'y', 0 };
    // Writes the bytes as element 1 of the card's text list.
    ASSERT_EQ(REPLACE_LIST_VAR(item, tw, 400, card + lines, 1), 1);
    // The element reference is followed by an 8-bit immediate index of 1.
    Bytes element = operand(1, 7, kCard | engine::code::kAdjust, 400, P::kCardRecord, lines) + i8(1);
    uint16_t record = program.add(assignment_record(expression(Kind::Text, element + b({ kEnd }))));
    uint8_t out[20];
    std::memset(out, 0xAA, sizeof out);
    EXPR_ASSIGN(0, 7, sizeof out, out, record);
    // The tab's word is copied as it is instead of ending the text at its zero byte, and the 13
    // becomes the terminator, so 'x' and 'y' are not copied.
    const uint8_t expected[] = { 'a', 'b', 9, 0x10, 0x00, 'c', 'd', 0 };
    EXPECT_EQ(
        std::vector<uint8_t>(out, out + sizeof expected), std::vector<uint8_t>(expected, expected + sizeof expected));
}

// ---- Conditions ----------------------------------------------------------------------------------

Bytes text_expr(const Bytes& body) { return expression(Kind::Text, body); }

TEST(Conditions, TextsKnowOnlyEqualDifferentAndContains)
{
    P program;
    std::strcpy(reinterpret_cast<char*>(program.data() + P::kText), "Abc");
    std::strcpy(reinterpret_cast<char*>(program.data() + P::kText2), "aBC");
    std::strcpy(reinterpret_cast<char*>(program.data() + P::kText3), "bc");
    Bytes abc = text_expr(var_text(P::kText, 260) + b({ kEnd }));
    Bytes other = text_expr(var_text(P::kText2, 201) + b({ kEnd }));
    Bytes bc = text_expr(var_text(P::kText3, 201) + b({ kEnd }));
    // An expression holding only kEnd gives an empty text.
    Bytes empty = text_expr(b({ kEnd }));
    struct Case {
        const Bytes& left;
        Comparison comparison;
        const Bytes& right;
        int16_t expected;
    } cases[] = {
        { abc, Comparison::Equal, other, 1 },
        { abc, Comparison::Less, other, 0 },
        { abc, Comparison::Different, other, 0 },
        { abc, Comparison::Greater, bc, 1 },
        { abc, Comparison::Contains, bc, 1 },
        { abc, Comparison::Contains, other, 0 }, // "BC" is not in "Abc": containment is exact
        { abc, Comparison::Contains, empty, 1 },
    };
    // In these cases Equal ignores case ("Abc" equals "aBC", so Different is 0) while Contains
    // does not; Less gives 0 and Greater 1 for these pairs, and the empty text counts as
    // contained.
    for (const Case& c : cases)
        EXPECT_EQ(EXPR_TEST(program.add(condition_record({ { c.left, c.comparison, c.right } }))), c.expected)
            << int(c.comparison);
}

TEST(Conditions, JoinersApplyFromLeftToRight)
{
    P program;
    Bytes one = expression(Kind::Number, i16(1) + b({ kEnd }));
    Bytes two = expression(Kind::Number, i16(2) + b({ kEnd }));
    Clause yes { one, Comparison::Equal, one };
    Clause no { one, Comparison::Equal, two };
    // yes OR no AND no: (yes OR no) AND no is false, where and-before-or would make it true.
    EXPECT_EQ(EXPR_TEST(program.add(condition_record({ yes, no, no }, { Conjunction::Or, Conjunction::And }))), 0);
    // (no AND no) OR yes gives 1, so an OR after an AND still lets a later true clause decide.
    EXPECT_EQ(EXPR_TEST(program.add(condition_record({ no, no, yes }, { Conjunction::And, Conjunction::Or }))), 1);
    // Two ORs with only the last clause true; condition_record takes one conjunction fewer than it
    // has clauses.
    Bytes three = condition_record({ no, no, yes }, { Conjunction::Or, Conjunction::Or });
    EXPECT_EQ(EXPR_TEST(program.add(three)), 1);
}

TEST(Conditions, NumbersCompareAsDoublesAndNotANumberIsEqualToAnything)
{
    P program;
    // A quiet NaN in the decimal slot, read through a decimal variable operand.
    tav::put_f64(program.data() + P::kDecimal, std::numeric_limits<double>::quiet_NaN());
    Bytes nan = expression(Kind::Number, var_double(P::kDecimal) + b({ kEnd }));
    Bytes five = expression(Kind::Number, i16(5) + b({ kEnd }));
    Bytes six = expression(Kind::Number, i16(6) + b({ kEnd }));
    struct Case {
        const Bytes& left;
        uint8_t code;
        const Bytes& right;
        int16_t expected;
    } cases[] = {
        { nan, 18, five, 1 }, { nan, 21, five, 1 }, { nan, 23, five, 1 }, { nan, 19, five, 0 }, { nan, 20, five, 0 },
        { nan, 22, five, 0 }, { five, 20, six, 1 }, { five, 21, six, 1 }, { five, 19, six, 1 }, { five, 22, six, 0 },
        { six, 23, five, 1 }, { five, 18, five, 1 }, { five, 24, five, 0 }, // codes past 23 are false
    };
    // By the header's codes 18 to 23 (=, <>, <, <=, >, >=): with NaN on the left, =, <= and >=
    // hold while <>, < and > do not; 5 against 6 gives the plain double results; code 24 is false
    // for numbers.
    for (const Case& c : cases) {
        // The record is built by hand so that raw comparison bytes can be used: a length word
        // written as 0, the left expression, the comparison byte and the right expression.
        Bytes record = word(0) + c.left + b({ c.code }) + c.right;
        // Writes word T as the full record size, which counts T's own two bytes.
        tav::put_u16(record.data(), static_cast<uint16_t>(record.size()));
        EXPECT_EQ(EXPR_TEST(program.add(record)), c.expected) << int(c.code);
    }
}

TEST(Conditions, SetsCompareMembersOneTo128)
{
    P program;
    // A one-byte check-box variable holding 1, which reads as the set {1}.
    program.data()[P::kCheckBox] = 1;
    Bytes state = expression(Kind::Set, operand(0, 11, 0, 1, P::kCheckBox) + b({ kEnd }));
    Bytes set1 = expression(Kind::Set, b({ 8, 1, kEnd }));
    Bytes set12 = expression(Kind::Set, b({ 8, 1, 13, 8, 2, kEnd }));
    // Item 5 takes a 16-bit member, so 3, 0 is member 3.
    Bytes set3 = expression(Kind::Set, b({ 5, 3, 0, kEnd }));
    // Member 200 lies past the first 128 members that comparisons look at (kComparedSetBytes), so
    // this set equals the empty set.
    Bytes member200 = expression(Kind::Set, b({ 5, 200, 0, kEnd }));
    Bytes empty = expression(Kind::Set, b({ kEnd }));
    struct Case {
        const Bytes& left;
        Comparison comparison;
        const Bytes& right;
        int16_t expected;
    } cases[] = {
        { state, Comparison::Equal, set1, 1 }, { state, Comparison::Equal, set12, 0 },
        { member200, Comparison::Equal, empty, 1 }, { state, Comparison::Within, set12, 1 },
        { set12, Comparison::Holds, state, 1 }, { set12, Comparison::Within, state, 0 },
        { set12, Comparison::Meets, set1, 1 }, { set12, Comparison::Misses, set3, 1 },
        { set12, Comparison::Less, set3, 1 }, // codes 20 to 24 always hold for sets
    };
    for (const Case& c : cases)
        EXPECT_EQ(EXPR_TEST(program.add(condition_record({ { c.left, c.comparison, c.right } }))), c.expected)
            << int(c.comparison);

    // A whole-set variable: the 9 check boxes' two bytes.
    program.data()[P::kCheckBoxes] = 0x00;
    program.data()[P::kCheckBoxes + 1] = 0x01; // box 9
    // kAdjust marks a whole-set variable whose size word gives its byte count, here 2; box 9 is
    // bit 0 of the second byte, so the set is {9}.
    Bytes boxes = expression(Kind::Set, operand(0, 11, engine::code::kAdjust, 2, P::kCheckBoxes) + b({ kEnd }));
    Bytes set9 = expression(Kind::Set, b({ 8, 9, kEnd }));
    EXPECT_EQ(EXPR_TEST(program.add(condition_record({ { boxes, Comparison::Equal, set9 } }))), 1);
}

TEST(Conditions, LinksCompareBySubKindNumberAndCardName)
{
    P program;
    const auto& m = P::module();
    // The event link lies in program data; its bytes follow the link layout: sub-kind, number
    // word, six further bytes, then the card name from byte 9.
    uint8_t* link = program.data() + P::kEventLink;
    Bytes event = expression(Kind::Link, operand(0, 13, 0, 25, P::kEventLink) + b({ kEnd }));
    // Link immediates are item 6, a sub-kind byte and two value bytes that form the number.
    Bytes closed = expression(Kind::Link, b({ 6, 9, 0, 0, kEnd }));
    Bytes object_link = expression(Kind::Link, b({ 6, 1, 0, 0, kEnd }));
    // Reads the button object's 48 bytes from the card's working copy as a link value.
    Bytes button = expression(Kind::Link, operand(0, 13, kCard, 48, P::kCardRecord, P::object(m.button)) + b({ kEnd }));
    Bytes menu_3_1 = expression(Kind::Link, b({ 6, 2, 3, 1, kEnd }));
    Bytes menu_partial = expression(Kind::Link, b({ 6, 2, 3, 0, kEnd }));
    // Adds a one-clause Equal condition and returns EXPR_TEST's flag; each call adds another
    // record.
    auto holds = [&](const Bytes& left, const Bytes& right) {
        return EXPR_TEST(program.add(condition_record({ { left, Comparison::Equal, right } })));
    };

    // Every byte but the sub-kind is filled with 0x5A, so a match can come only from sub-kind 9.
    std::memset(link, 0x5A, 25);
    link[0] = 9;
    EXPECT_EQ(holds(event, closed), 1) << "a window-closed link whatever its other bytes hold";
    EXPECT_EQ(EXPR_TEST(program.add(condition_record({ { event, Comparison::Different, closed } }))), 0);

    EXPECT_EQ(holds(button, object_link), 1) << "a card object equals any object link whose number is 0";
    std::memset(link, 0, 25);
    link[0] = 1;
    // The number word is the button's object offset and the card name is "TestCard"; the next
    // checks change first the name, then the offset, and each change breaks the match.
    tav::put_u16(link + 1, P::object(m.button));
    std::strcpy(reinterpret_cast<char*>(link + 9), "TestCard");
    EXPECT_EQ(holds(event, button), 1) << "the chosen object of the card";
    std::strcpy(reinterpret_cast<char*>(link + 9), "OtherCard");
    EXPECT_EQ(holds(event, button), 0) << "the same object offset on another card";
    tav::put_u16(link + 1, P::object(m.card_int16));
    std::strcpy(reinterpret_cast<char*>(link + 9), "TestCard");
    EXPECT_EQ(holds(event, button), 0) << "another object of the card";

    std::memset(link, 0, 25);
    // Menu link: sub-kind 2, item 3 in byte 1 and menu 1 in byte 2.
    link[0] = 2;
    link[1] = 3;
    link[2] = 1;
    EXPECT_EQ(holds(event, menu_3_1), 1);
    EXPECT_EQ(holds(event, menu_partial), 1) << "a menu link with a zero value byte has number 0";
    // Item 4 no longer matches item 3, nor does this menu link equal the closed link.
    link[1] = 4;
    EXPECT_EQ(holds(event, menu_3_1), 0);
    EXPECT_EQ(holds(event, closed), 0);
}

TEST(Conditions, RightExpressionIsEvaluatedWithTheLeftKind)
{
    P program;
    std::strcpy(reinterpret_cast<char*>(program.data() + P::kText), "Hello");
    Bytes text = text_expr(var_text(P::kText, 260) + b({ kEnd }));
    // The right expression says "number" but carries a text body: it is built as a text.
    Bytes right = expression(Kind::Number, b({ 7, 5, 162, 0, kEnd }));
    // The clause holds only because the right body is read as a text item, five characters of
    // string 162, which gives "Hello" as in the text tests above.
    EXPECT_EQ(EXPR_TEST(program.add(condition_record({ { text, Comparison::Equal, right } }))), 1);
}

TEST(Damage, RecordsOutsideOrBeyondTheCodeReadNothing)
{
    P program;
    uint8_t out[8];
    std::memset(out, 0xAA, sizeof out);
    // 0xFFF0 is an offset beyond the code: the 0xAA bytes are replaced by zeros and the condition
    // gives 0.
    EXPR_ASSIGN(0, 6, 8, out, 0xFFF0);
    EXPECT_EQ(tav::get_f64(out), 0) << "a record offset beyond the code gives zeros";
    EXPECT_EQ(EXPR_TEST(0xFFF0), 0);

    // A record whose length words claim more than the code holds ends where the code ends.
    Bytes truncated = word(400) + word(398) + b({ 1 }) + i16(5) + b({ kAdd });
    uint16_t record = program.add(truncated);
    EXPR_ASSIGN(0, 6, 8, out, record);
    EXPECT_EQ(tav::get_f64(out), 5);

    // Variables beyond the data segment and a missing card read as zero.
    Bytes outside = number_record(operand(0, 5, 0, 2, 0xFFF0) + b({ kAdd })
        + operand(0, 5, kCard, 2, P::kMissingRecord, 0x40) + b({ kAdd }) + i16(1) + b({ kEnd }));
    // The data operand at 0xFFF0 and the card operand whose record is P::kMissingRecord each read
    // as 0, leaving 0 + 0 + 1 = 1.
    EXPR_ASSIGN(0, 6, 8, out, program.add(outside));
    EXPECT_EQ(tav::get_f64(out), 1);

    // A list whose variable would run past the end of the data segment is not handed to the list
    // service, which reads a whole list reference there.
    Bytes cut_list = number_record(operand(1, 5, 0, 8, P::kDataSize - 3) + i8(1) + b({ kAdd }) + i16(2) + b({ kEnd }));
    EXPR_ASSIGN(0, 6, 8, out, program.add(cut_list));
    EXPECT_EQ(tav::get_f64(out), 2);
}

} // namespace

// ---- Records evaluated again ---------------------------------------------------------------------

namespace decoding {

using namespace engine::testing;
using P = TestProgram;

// Evaluates a record that was already added into an 8-byte decimal destination and returns the
// double; unlike assign_decimal it adds nothing, so one record can be evaluated again and again.
double assign_number(uint16_t record)
{
    uint8_t out[8] = {};
    EXPR_ASSIGN(0, tav::type_code::kDecimal, 8, out, record);
    return tav::get_f64(out);
}

// A record is read from the code once; what it computes comes from the variables on every evaluation.
TEST(Decoding, EveryEvaluationReadsTheVariablesAgain)
{
    P program;
    uint8_t* card = program.card();
    ASSERT_NE(card, nullptr);
    uint8_t* count = card + P::variable(P::module().card_int16);
    Bytes count_ref = operand(
        0, tav::type_code::k32767, engine::code::kCardResident, 2, P::kCardRecord, P::variable(P::module().card_int16));
    // Count x 7 + Int16, with Count in the card's working copy and Int16 in the data segment.
    Bytes body = count_ref + b({ kMul }) + i16(7) + b({ kAdd }) + operand(0, tav::type_code::k32767, 0, 2, P::kInt16)
        + b({ kEnd });
    uint16_t record = program.add(assignment_record(expression(Kind::Number, body)));
    // The same body as the left side of a condition compared with 23, added as its own record.
    uint16_t test = program.add(condition_record(
        { { expression(Kind::Number, body), Comparison::Equal, expression(Kind::Number, i16(23) + b({ kEnd })) } }));
    struct Case {
        int16_t count, int16;
        double expected;
    } cases[] = { { 1, 0, 7 }, { 3, 2, 23 }, { -2, 100, 86 } };
    // Worked: 1 x 7 + 0 = 7, 3 x 7 + 2 = 23 and -2 x 7 + 100 = 86; both records are evaluated
    // after each write, and only the 23 case makes the condition hold.
    for (const Case& c : cases) {
        tav::put_u16(count, static_cast<uint16_t>(c.count));
        tav::put_u16(program.data() + P::kInt16, static_cast<uint16_t>(c.int16));
        EXPECT_DOUBLE_EQ(assign_number(record), c.expected);
        EXPECT_EQ(EXPR_TEST(test), c.expected == 23 ? 1 : 0);
    }
}

// Each program's records are its own: a record at the same offset of another program's code is read
// from that code.
TEST(Decoding, AnotherProgramsRecordAtTheSameOffsetIsReadFromItsCode)
{
    // Keeps the first program's offset after that program goes out of scope.
    uint16_t first_record = 0;
    {
        P program;
        first_record = program.add(assignment_record(expression(Kind::Number, i16(1) + b({ kEnd }))));
        EXPECT_DOUBLE_EQ(assign_number(first_record), 1);
    }
    P program;
    uint16_t record = program.add(assignment_record(expression(Kind::Number, i16(2) + b({ kEnd }))));
    // The assert makes both offsets equal, so a result of 2 shows the record was read from the
    // second program's code.
    ASSERT_EQ(record, first_record);
    EXPECT_DOUBLE_EQ(assign_number(record), 2);
}

// 1 + (1 + (1 + ... )) holds a value for every open group; deeper than the evaluator's own stack, the
// values are still all kept.
TEST(Decoding, DeeplyNestedGroupsKeepEveryHeldValue)
{
    P program;
    constexpr int kDepth = 40;
    Bytes body;
    // Each pass appends "1 +" and opens a group, so 40 ones come before the innermost 1 and the
    // sum is 41.
    for (int i = 0; i < kDepth; ++i)
        body = body + i16(1) + b({ kAdd, 10 });
    body = body + i16(1);
    // One close byte for each open group, then kEnd.
    for (int i = 0; i < kDepth; ++i)
        body.push_back(kClose);
    body.push_back(kEnd);
    EXPECT_DOUBLE_EQ(assign_number(program.add(assignment_record(expression(Kind::Number, body)))), kDepth + 1);
}

TEST(Decoding, ANumberFillsAWiderDestinationWithZeros)
{
    P program;
    uint16_t record = program.add(assignment_record(expression(Kind::Number, dbl(2.5) + b({ kEnd }))));
    uint8_t out[14];
    std::memset(out, 0xAA, sizeof out);
    // A number stored into a 12-byte text destination: 8 bytes of double, then zeros up to the
    // size.
    EXPR_ASSIGN(0, tav::type_code::kText, 12, out, record);
    EXPECT_DOUBLE_EQ(tav::get_f64(out), 2.5);
    // Bytes 8 to 11 become 0, and the two bytes past the 12-byte size keep 0xAA.
    EXPECT_EQ(std::vector<uint8_t>(out + 8, out + 14), std::vector<uint8_t>({ 0, 0, 0, 0, 0xAA, 0xAA }));
}

// A link variable that the end of the data segment cuts short gives what there is and zeros.
TEST(Decoding, ALinkVariableCutByTheEndOfTheDataSegment)
{
    P program;
    // Only 3 bytes of the 25-byte link value lie inside the data segment.
    constexpr uint16_t kAt = P::kDataSize - 3;
    uint8_t* link = program.data() + kAt;
    link[0] = 2; // a menu link, items 3 of menu 1
    link[1] = 3;
    link[2] = 1;
    // The three bytes within reach hold the whole sub-kind and number, so the cut value compares
    // as item 3 of menu 1 and differs from item 4.
    Bytes cut = expression(Kind::Link, operand(0, 13, 0, 25, kAt) + b({ kEnd }));
    EXPECT_EQ(EXPR_TEST(program.add(
                  condition_record({ { cut, Comparison::Equal, expression(Kind::Link, b({ 6, 2, 3, 1, kEnd })) } }))),
        1);
    EXPECT_EQ(EXPR_TEST(program.add(
                  condition_record({ { cut, Comparison::Equal, expression(Kind::Link, b({ 6, 2, 4, 1, kEnd })) } }))),
        0);
}

} // namespace decoding
