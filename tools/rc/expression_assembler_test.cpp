/*
 * Checks the expression assembler against exact records by handing it texts over a fixed table of
 * symbols and comparing the bytes, shown as hex, or single bytes at computed offsets. FakeSymbols
 * supplies the names, one known string number and an interning list. The Assembler fixture builds
 * a fresh ExpressionAssembler for each call over the same FakeSymbols, so interned strings pile up
 * within one test and start empty in the next. The tests cover the format's examples, where groups
 * are written, how conditions are chained, destinations, refusals and their messages, sign folding
 * and empty texts.
 */
#include "tools/rc/expression_assembler.h"

#include "runtime/values/value_types.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using rc::Bytes;

// A few names: program variables at fixed offsets and a card whose resource record is at 0x80.
class FakeSymbols : public rc::Symbols {
public:
    FakeSymbols()
    {
        // Program variables are stored under an empty card name, so their keys begin with the dot,
        // as ".Count".
        add("", "EventLink", var(13, 0x20, 25));
        add("", "Count", var(5, 0x10, 2));
        add("", "Total", var(4, 0x12, 4));
        add("", "Left", var(7, 0x100, 201));
        add("", "Right", var(7, 0x200, 201));
        // Numbers is an inline list of 20 two-byte numbers plus 16 more bytes, 56 in all; its list
        // parameter 20 shows up as "14 00" in its operand bytes below.
        rc::Symbol list = card(5, 0x0150, 2 * 20 + 16);
        list.is_list = true;
        list.inline_list = true;
        list.list_parameter = 20;
        add("VarCard", "Numbers", list);
        // Draws' list parameter 2500 appears as "C4 09" in its operand bytes and as the size of a
        // destination element.
        rc::Symbol draws = card(5, 0x0170, 10);
        draws.is_list = true;
        draws.list_parameter = 2500;
        add("VarCard", "Draws", draws);
        add("VarCard", "Size", card(5, 0x0160, 2));
        rc::Symbol box = card(11, 0x0162, 1);
        add("VarCard", "Choice", box);
        rc::Symbol boxes = card(11, 0x0163, 2);
        boxes.box_set = true;
        add("VarCard", "Boxes", boxes);
        // A card object without a variable, known only by its object offset 0x50.
        rc::Symbol button = card(13, 0, 0);
        button.has_variable = false;
        button.object_offset = 0x50;
        add("VarCard", "LoadGame", button);
    }

    // Builds the key the same way add does, so a name is found only under the exact card name it
    // was added with.
    std::optional<rc::Symbol> find(const std::string& c, const std::string& name) const override
    {
        auto it = m_symbols.find(c + "." + name);
        return it == m_symbols.end() ? std::nullopt : std::optional(it->second);
    }
    // Only string 162 has a text; any other number yields nothing.
    std::optional<std::string> string_text(uint16_t number) const override
    {
        if (number == 162)
            return std::string("Hello, world");
        return std::nullopt;
    }
    // Numbers interned strings from 1000 in the order they arrive, so the first is 1000, written
    // little-endian as "E8 03".
    uint16_t intern_string(const std::string& text) override
    {
        interned.push_back(text);
        return static_cast<uint16_t>(1000 + interned.size() - 1);
    }

    std::vector<std::string> interned;

private:
    static rc::Symbol var(uint8_t type, uint16_t address, uint16_t size)
    {
        rc::Symbol s;
        s.type = type;
        s.address = address;
        s.size = size;
        return s;
    }
    // Every card symbol sits at address 0x80, the card's resource record, and is told apart by its
    // design offset.
    static rc::Symbol card(uint8_t type, uint16_t design_offset, uint16_t size)
    {
        rc::Symbol s = var(type, 0x80, size);
        s.card = true;
        s.design_offset = design_offset;
        return s;
    }
    void add(const std::string& c, const std::string& name, rc::Symbol s) { m_symbols[c + "." + name] = s; }
    std::map<std::string, rc::Symbol> m_symbols;
};

// Writes each byte as two upper-case hex digits and a space, then drops the last space; an empty
// record gives an empty string.
std::string hex(const Bytes& bytes)
{
    std::string out;
    // Room for two digits, the space and the terminating null that snprintf writes.
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        out += buffer;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

class Assembler : public ::testing::Test {
protected:
    std::string assign(const std::string& text)
    {
        return hex(rc::ExpressionAssembler(m_symbols).assignment(text).record);
    }
    std::string test(const std::string& text) { return hex(rc::ExpressionAssembler(m_symbols).condition(text)); }
    FakeSymbols m_symbols;
};

// The byte examples of the expression code, and the groups the evaluator's order needs.
TEST_F(Assembler, WritesTheRecordsOfTheFormatExamples)
{
    // The first two bytes give the whole length (9), the next two the length from themselves on
    // (7); then come a type byte, here 01 for a number, the immediate 05 with 0x0004
    // little-endian, and FF to end.
    EXPECT_EQ(assign("Count = 4"), "09 00 07 00 01 05 04 00 FF") << "the record for \"4\"";
    EXPECT_EQ(test("EventLink = link(9)"),
        "16 00 "
        "0C 00 05 00 0D 00 19 00 20 00 00 00 " // the event link, taken whole
        "12 "
        "07 00 05 06 09 00 00")
        << "the window-closed condition";
    // Left is written with type 07, size 0xC9 = 201 and address 0x0100; the string part is 07, its
    // character count 05 and its number 0xA2 = 162.
    EXPECT_EQ(assign("Left = Left + string(162, 5) + Right"),
        "1E 00 1C 00 02 "
        "00 07 00 C9 00 00 01 00 00 0D 07 05 A2 00 0D 00 07 00 C9 00 00 02 00 00 FF")
        << "a text body with five characters of string 162";
    // Each operand holds flags, list parameter, record address 0x0080 and design offset, all
    // 16-bit values little-endian: Numbers' 0x0150 is "50 01", Draws' 0x0170 is "70 01".
    EXPECT_EQ(assign("Count = VarCard.Numbers[VarCard.Draws[Count]]"),
        "21 00 1F 00 01 "
        "01 05 81 14 00 80 00 50 01 " // Numbers: in the card itself (adjust bit)
        "01 05 80 C4 09 80 00 70 01 " // Draws behind its list cell, list parameter 2500
        "00 05 00 02 00 10 00 00 00 " // Count in the program's data
        "FF")
        << "a list index that is itself a list element";
    EXPECT_EQ(assign("Count = Total - (Count * (Total + 1))"),
        "2B 00 29 00 01 "
        "00 04 00 04 00 12 00 00 00 0E 0A "
        "00 05 00 02 00 10 00 00 00 0F 0A "
        "00 04 00 04 00 12 00 00 00 0D 05 01 00 0B 0B FF")
        << "a group inside a group closes with two bytes";
}

TEST_F(Assembler, ThreeOrClausesHoldTwoConjunctions)
{
    Bytes record = rc::ExpressionAssembler(m_symbols).condition("Count = 1 or Count = 2 or Count > 7");
    // Each clause: left (L = 13: variable and end byte), comparison, right (L = 7: immediate and end
    // byte); two OR bytes between the three.
    ASSERT_EQ(record.size(), 2u + 3 * (13 + 1 + 7) + 2);
    // Offset 2 skips the length; the first clause fills 21 bytes, so the first joiner is at 23 and
    // the second at 23 + 1 + 21 = 45; 30 is the OR byte.
    EXPECT_EQ(record[2 + 21], 30);
    EXPECT_EQ(record[2 + 21 + 1 + 21], 30);
    // Inside a clause the comparison follows the 13-byte left side: 18 for "=" in the first
    // clause, and 22 for ">" in the third, which starts at 2 + 2 * 22 = 46.
    EXPECT_EQ(record[2 + 13], 18);
    EXPECT_EQ(record[2 + 2 * 22 + 13], 22);
}

// Which right operands get a group: the evaluator binds one factor (or factor to a power) to the right
// of "*" and "/", and is given single factors after "+" and "-".
TEST_F(Assembler, GroupsOnlyWhereTheEvaluatorsOrderDiffers)
{
    struct Case {
        const char* text;
        const char* body; // numeric body with variables written as their letters
    } cases[] = {
        { "Count = 2 + 3 * 4 * 5", "2 + ( 3 * 4 * 5 )" },
        { "Count = 2 * 3 * 4 + 5", "2 * 3 * 4 + 5" },
        { "Count = 2 ^ 3 ^ 2", "2 ^ ( 3 ^ 2 )" },
        { "Count = (2 ^ 3) ^ 2", "( 2 ^ 3 ) ^ 2" },
        { "Count = 2 * 3 ^ 2 / 4", "2 * 3 ^ 2 / 4" },
        { "Count = 8 / (4 * 2)", "8 / ( 4 * 2 )" },
        { "Count = 10 - (4 - 3)", "10 - ( 4 - 3 )" },
        { "Count = 10 - 4 - 3", "10 - 4 - 3" },
        { "Count = -(2 + 3) * -4", "- ( 2 + 3 ) * -4" },
        { "Count = -2 ^ 2", "- ( 2 ^ 2 )" },
        { "Count = sqrt(16) + 1", "sqrt( 16 ) + 1" },
    };
    for (const Case& c : cases) {
        Bytes record = rc::ExpressionAssembler(m_symbols).assignment(c.text).record;
        std::string shown;
        // Starts after the two length fields and the type byte, then walks the body one item at a
        // time.
        for (size_t i = 5; i < record.size();) {
            uint8_t b = record[i];
            auto add = [&](const std::string& s) { shown += (shown.empty() ? "" : " ") + s; };
            if (b == 5) {
                // An immediate is a 16-bit little-endian value read as signed, so a negative
                // immediate is shown with its sign, as "-4".
                add(std::to_string(static_cast<int16_t>(record[i + 1] | record[i + 2] << 8)));
                i += 3;
            } else if (b == 9) {
                // The sqrt item takes two bytes: its code and the one after it.
                add("sqrt(");
                i += 2;
            } else {
                // Any byte not in this map makes at() throw, which fails the test.
                static const std::map<uint8_t, std::string> names = { { 13, "+" }, { 14, "-" }, { 15, "*" },
                    { 16, "/" }, { 17, "^" }, { 10, "(" }, { 11, ")" }, { 0xFF, "" } };
                if (b != 0xFF)
                    add(names.at(b));
                ++i;
            }
        }
        // A sign byte before an immediate shows as "-" followed by the number.
        EXPECT_EQ(shown, c.body) << c.text;
    }
}

TEST_F(Assembler, SetsLinksAndDestinations)
{
    // Each member is written as 08 and its number, the members joined by 0D, the "+" code.
    EXPECT_EQ(assign("VarCard.Choice = {3, 7}"), "0B 00 09 00 04 08 03 0D 08 07 FF");
    rc::AssembledAssignment boxes
        = rc::ExpressionAssembler(m_symbols).assignment("VarCard.Boxes = {1} + VarCard.Choice");
    EXPECT_EQ(boxes.destination.assign_flags, 1) << "a group of check boxes receives the set's bits";
    // The "02 00" after the design offset is Boxes' size of two bytes.
    EXPECT_EQ(test("VarCard.Boxes = {1}"), "16 00 0D 00 04 00 0B 81 02 00 80 00 63 01 FF 12 06 00 04 08 01 FF")
        << "a whole-set operand carries its byte count";
    EXPECT_EQ(test("EventLink = VarCard.LoadGame"),
        "1B 00 0C 00 05 00 0D 00 19 00 20 00 00 00 12 0C 00 05 00 0D 80 30 00 80 00 50 00")
        << "a card object stands for itself: its record offset";

    // "[?]" leaves the index to the caller; the destination's size is Draws' list parameter 2500
    // and its flags 0x80 match the flags byte of Draws as an operand.
    rc::AssembledAssignment element = rc::ExpressionAssembler(m_symbols).assignment("VarCard.Draws[?] = Count + 1");
    EXPECT_EQ(element.destination.form, engine::Destination::Form::ListElement);
    EXPECT_EQ(element.destination.index, engine::Destination::Index::Caller);
    EXPECT_EQ(element.destination.where.size, 2500);
    EXPECT_EQ(element.destination.where.flags, 0x80);
    rc::AssembledAssignment indexed
        = rc::ExpressionAssembler(m_symbols).assignment("VarCard.Numbers[VarCard.Size] = 0");
    // Here the index is the variable Size, found by its design offset 0x160; the flags are 0x81,
    // the same as Numbers' inline-list operand bytes.
    EXPECT_EQ(indexed.destination.index, engine::Destination::Index::Variable);
    EXPECT_EQ(indexed.destination.where.flags, 0x81);
    EXPECT_EQ(indexed.destination.index_variable.design_offset, 0x160);

    // The text is interned as string 1000 and written like a string part: 07, its six characters,
    // then "E8 03".
    EXPECT_EQ(assign("Left = \"Locked\""), "0A 00 08 00 02 07 06 E8 03 FF");
    ASSERT_EQ(m_symbols.interned.size(), 1u);
    EXPECT_EQ(m_symbols.interned[0], "Locked");
}

TEST_F(Assembler, ConditionsAreWrittenOnlyAsLeftToRightChains)
{
    // Reads each joiner from a record whose clauses are all 21 bytes, starting at 23 and stepping
    // 22; byte 29 is AND, anything else is shown as OR.
    auto joiners = [&](const std::string& text) {
        Bytes r = rc::ExpressionAssembler(m_symbols).condition(text);
        std::string out;
        // Every clause here is "Count <op> n": 13 + 1 + 7 bytes, then a joiner.
        for (size_t at = 2 + 21; at < r.size(); at += 22)
            out += r[at] == 29 ? "and " : "or ";
        return out;
    };
    EXPECT_EQ(joiners("Count = 1 and Count = 2 or Count = 3"), "and or ");
    EXPECT_EQ(joiners("(Count = 1 or Count = 2) and Count = 3"), "or and ");
    EXPECT_EQ(joiners("Count = 3 or (Count = 1 and Count = 2)"), "and or ") << "the larger part goes first";
    EXPECT_EQ(joiners("Count = 1 or Count = 2 and Count = 3"), "and or ") << "a or (b and c) is written (b and c) or a";
    EXPECT_THROW(rc::ExpressionAssembler(m_symbols).condition("(Count = 1 or Count = 2) and (Count = 3 or Count = 4)"),
        rc::CompileError);
}

// Each refusal names the text, the column in it and what was wrong or expected there.
TEST_F(Assembler, RefusesWhatTheCodeCannotSay)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case assignments[] = {
        { "Nothing = 1", "\"Nothing = 1\", column 1: unknown name Nothing" },
        { "Count = Left", "\"Count = Left\", column 9: a number was expected" },
        { "Left = Count", "\"Left = Count\", column 8: Count is not a text" },
        { "VarCard.Numbers = 1", "column 1: Numbers is a list: name an element with [index]" },
        { "Count = VarCard.Size[1]", "column 9: VarCard.Size is not a list" },
        { "Count = VarCard.Numbers[?]",
            "column 9: only the destination of an assignment takes its index from the flow" },
        { "Count = 1 +", "\"Count = 1 +\", column 12: expected a number, a name, a text or a group (at the end)" },
        { "Count = \"text\"", "column 9: a number was expected" },
        { "Count = (1 + 2", "column 15: expected ')' (at the end)" },
        { "Count = 1 $ 2", "column 11: unexpected character '$'" },
        { "Left = \"unfinished", "column 8: a text is not closed" },
    };
    // A case passes only if the assembler throws CompileError whose message contains the expected
    // part; columns count from 1, so "Count = 1 +" (11 characters) fails at column 12, one past
    // its end.
    for (const Case& c : assignments) {
        try {
            rc::ExpressionAssembler(m_symbols).assignment(c.text);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << c.text;
        } catch (const rc::CompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    const Case conditions[] = {
        { "Left < Right", "column 1: '<' does not compare texts" }, // texts know only equal, different, contains
        { "EventLink > link(9)", "column 1: '>' does not compare links" },
        { "Count contains 1", "column 1: 'contains' does not compare numbers" },
        { "Count", "\"Count\", column 6: expected a comparison (at the end)" },
    };
    // Same check for conditions; "Count" alone ends at column 6, where a comparison was expected.
    for (const Case& c : conditions) {
        try {
            rc::ExpressionAssembler(m_symbols).condition(c.text);
            ADD_FAILURE() << c.text;
        } catch (const rc::CompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The evaluator reads one sign before a factor: signs in a row become the one they make together.
TEST_F(Assembler, SignsInARowFoldIntoOne)
{
    const std::string count = "00 05 00 02 00 10 00 00 00"; // the operand Count
    // Two signs cancel, leaving the plain operand: a body of 13 bytes, 0x0F with the two length
    // bytes.
    EXPECT_EQ(assign("Count = - -Count"), "0F 00 0D 00 01 " + count + " FF");
    EXPECT_EQ(assign("Count = -(-Count)"), "0F 00 0D 00 01 " + count + " FF");
    // Three signs leave one sign byte 0E.
    EXPECT_EQ(assign("Count = - - -Count"), "10 00 0E 00 01 0E " + count + " FF");
    EXPECT_EQ(assign("Count = 1 - -Count"), "14 00 12 00 01 05 01 00 0E 0E " + count + " FF")
        << "the subtraction, then the factor's one sign";
    // The two signs after the subtraction cancel, leaving only the subtraction's 0E.
    EXPECT_EQ(assign("Count = 1 - - -Count"), "13 00 11 00 01 05 01 00 0E " + count + " FF");
    // Both signs cancel, leaving just the group around Count + 1.
    EXPECT_EQ(assign("Count = -(-(Count + 1))"), "15 00 13 00 01 0A " + count + " 0D 05 01 00 0B FF");
}

// Empty texts in quotes add nothing to a text; a text of nothing else is empty.
TEST_F(Assembler, EmptyTextsAddNothing)
{
    // Only the text type byte 02 and the end byte remain, so the lengths are 6 and 4.
    EXPECT_EQ(assign("Left = \"\""), "06 00 04 00 02 FF");
    EXPECT_EQ(assign("Left = \"\" + Right + \"\""), "0F 00 0D 00 02 00 07 00 C9 00 00 02 00 00 FF");
    // Holds because the fixture is fresh for this test and every quoted text in it is empty.
    EXPECT_TRUE(m_symbols.interned.empty()) << "no string is added for an empty text";
}

} // namespace
