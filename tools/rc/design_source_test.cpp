#include "tools/rc/design_source.h"

#include "tools/rc/source_tokens.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<uint8_t> hand_made_tiny()
{
    // Written from the design format by hand: header, card record, a 32767 field and a push button,
    // an empty binding list, the button's label and the data area.
    std::vector<uint8_t> d(0xBB, 0);
    auto w = [&](size_t at, uint16_t v) {
        d[at] = static_cast<uint8_t>(v);
        d[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    w(0x00, 0x0180); // flags: line units and the mark every design carries
    d[0x02] = 4;     // entries: three records and one display entry
    d[0x03] = 3;     // records
    w(0x04, 0xBB);   // total size
    w(0x06, 0xB9);   // data area
    w(0x08, 0xB2);   // display list
    w(0x0A, 0xB0);   // binding list
    w(0x0C, 9);      // origin
    w(0x0E, 6);
    std::memcpy(&d[0x10], "Tiny", 4);
    d[0x20] = 32; // the card record
    d[0x21] = 0x02;
    w(0x26, 100);
    w(0x28, 50);
    d[0x50] = 5; // "N": a 32767 field, framed
    d[0x51] = 0x04;
    w(0x52, 0x0008); // Enter ends editing
    w(0x56, 5);
    w(0x58, 6);
    w(0x5A, 30);
    w(0x5C, 12);
    w(0x60, 0); // variable at the start of the data area
    d[0x62] = 'N';
    w(0x7C, 0x0201); // right-aligned, two decimal places
    d[0x80] = 13;    // "Ok": a push button
    w(0x86, 40);
    w(0x88, 20);
    w(0x8A, 20);
    w(0x8C, 10);
    w(0x8E, 0); // its label is the first display entry
    w(0x90, 1); // close code
    std::memcpy(&d[0x92], "Ok", 2);
    w(0xB0, 0xFFFF); // no bindings
    d[0xB2] = 0;     // label: text entry, flag 0x01, 7 bytes
    d[0xB3] = 0x01;
    w(0xB4, 7);
    std::memcpy(&d[0xB6], "OK", 3);
    w(0xB9, 7); // N = 7
    return d;
}

TEST(DesignSource, CompiledDesignEqualsTheHandMadeOne)
{
    const char* source = R"(# A card with one field and one button.
card Tiny resource 8200
flags line_units
origin 9 6
size 100 50
number16 N at 5 6 size 30 12 flags framed options enter_ends display 1 decimals 2 value 7
button Ok at 40 20 size 20 10 label "OK" close 1
)";
    rc::CompiledDesign design = rc::compile_design(source, "tiny.card");
    EXPECT_EQ(design.bytes, hand_made_tiny());
    EXPECT_EQ(design.number, 8200);
    EXPECT_EQ(design.data_offset, 0xB9);
    ASSERT_EQ(design.objects.size(), 2u);
    EXPECT_EQ(design.find("N")->record_offset, 0x50);
    EXPECT_EQ(design.find("N")->variable_size, 2u);
    EXPECT_FALSE(design.find("Ok")->has_variable);
}

TEST(DesignSource, ListsBoxesBindingsAndDisplayEntries)
{
    const char* source = R"(card Lists resource 8201
size 200 100
text Name at 0 0 size 80 12 length 36 value "Smith"
number16 Draws at 0 20 size 80 40 capacity 2500 detached
text Lines at 0 70 size 80 40 length 801 list items 2 "a\n\rb\n\r"
boxes Date at 100 0 size 60 12 radio labels "MM DD YY" "DD MM YY" value 2
boxes Days at 100 40 size 20 12 check labels "1" "2" "3" "4" "5" "6" "7" "8" "9"
button Run at 150 80 size 40 14 label "&Run"
bind event Run flags 4 "RunProc"
display text at 10 90 size 50 10 "Caption"
)";
    rc::CompiledDesign design = rc::compile_design(source, "lists.card");
    const uint8_t* bytes = design.bytes.data();
    auto word = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    const rc::DesignObject* draws = design.find("Draws");
    ASSERT_NE(draws, nullptr);
    EXPECT_TRUE(draws->detached);
    EXPECT_EQ(draws->variable_size, 10u) << "a detached list keeps only its cell in the card";
    EXPECT_EQ(draws->capacity, 2500);
    const rc::DesignObject* lines = design.find("Lines");
    EXPECT_EQ(lines->variable_size, 16u + 801u);
    EXPECT_EQ(word(design.data_offset + lines->variable_offset + 0x0C), 801) << "inline lists carry their capacity";
    EXPECT_EQ(design.find("Days")->variable_size, 2u) << "nine check boxes take two bytes";
    EXPECT_EQ(bytes[design.data_offset + design.find("Date")->variable_offset], 2);
    EXPECT_STREQ(
        reinterpret_cast<const char*>(bytes + design.data_offset + design.find("Name")->variable_offset), "Smith");
    EXPECT_EQ(bytes[0x02], bytes[0x03] + 4) << "labels of two groups and a button, and one painted text";
    // The bindings keep the order written: the list's initial items, then the event binding, which
    // names the button's record and carries the procedure's name.
    size_t binding = word(0x0A);
    EXPECT_EQ(bytes[binding], 17);
    EXPECT_EQ(word(binding + 4), design.find("Lines")->record_offset);
    binding += word(binding + 2);
    EXPECT_EQ(bytes[binding], 0);
    EXPECT_EQ(bytes[binding + 1], 4);
    EXPECT_EQ(word(binding + 4), design.find("Run")->record_offset);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + binding + 0x0D), "RunProc");
}

// Each refusal names the file, line and column, and what was expected there.
TEST(DesignSource, MistakesNameTheLine)
{
    struct Case {
        const char* source;
        const char* line;
    } cases[] = {
        { "card A resource 8192\nnumber16 X at 1 2\n", "x.card:2:18: expected size <width> <height> (at the end)" },
        { "card A resource 8192\nnumber16 X at 1 2 size 3 4\ntext X at 0 0 size 1 1 length 5\n",
            "x.card:3:6: a second object named X (at 'X')" },
        { "card A resource 8192\nwidget X at 1 2 size 3 4\n",
            "x.card:2:1: unknown keyword or object kind widget (at 'widget')" },
        { "number16 X at 1 2 size 3 4\n",
            "x.card:1:1: the source starts with: card <name> resource <number> (at 'number16')" },
        { "card A resource 8192\nbind event Y \"P\"\n", "x.card:2:12: no object Y above (at 'Y')" },
        { "card A resource 8192\ndialog 5\n", "x.card:2:1: unknown keyword or object kind dialog (at 'dialog')" },
        { "card ThisNameIsMuchTooLong resource 8192\n",
            "x.card:1:6: the card name \"ThisNameIsMuchTooLong\" is longer than 15 characters" },
        { "card A resource 8192\nnumber16 X at 1 2 size 3 4 range 1\n",
            "x.card:2:35: expected the maximum (at the end)" },
    };
    for (const Case& c : cases) {
        try {
            rc::compile_design(c.source, "x.card");
            ADD_FAILURE() << c.source;
        } catch (const rc::CompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
    }
}

} // namespace
