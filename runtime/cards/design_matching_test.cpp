/*
 * Tests match_designs and write_name_mapping on designs built into byte vectors. One test shows
 * that renaming objects keeps an identical arrangement. One checks the name-based pairs and their
 * widths, then the words written back into the stored records. The last checks that differing list
 * forms stop any pairing.
 */
#include "runtime/cards/design_matching.h"

#include "runtime/designs/coding.h"
#include "runtime/designs/design_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace cards;
using tav::DesignMatch;

// Owns a built design's bytes; design() makes a fresh view over them on each call.
struct Built {
    std::vector<uint8_t> bytes;
    CardDesign design() { return *CardDesign::over(bytes); }
};

// The objects take indices 1 to 5 in the order added (Id, Title, Ok, Draws, Days), which the
// expectations below rely on.
DesignBuilder game_design(std::string name)
{
    DesignBuilder b(std::move(name));
    b.add_number(design::kNumber2Billion, "Id");
    b.add_text("Title", 20);
    b.add_push_button("Ok", "OK"); // push buttons take no part
    b.add_number_list(design::kNumber32767, "Draws", 50, ListForm::Detached);
    b.add_check_boxes("Days", { "1", "2", "3", "4", "5", "6", "7", "8", "9" }, BoxKind::CheckBoxes, 3);
    return b;
}

// The variables keep their types, forms and order, and the push button moves to the end. Since
// names are not compared here, the designs still match as Identical.
TEST(DesignMatching, SameArrangementIsIdenticalWhateverTheNames)
{
    Built a { game_design("One").build() };
    DesignBuilder renamed("Two");
    renamed.add_number(design::kNumber2Billion, "Other");
    renamed.add_text("Names", 20);
    renamed.add_number_list(design::kNumber32767, "Differ", 50, ListForm::Detached);
    renamed.add_check_boxes("Here", { "1", "2", "3", "4", "5", "6", "7", "8", "9" }, BoxKind::CheckBoxes, 3);
    renamed.add_push_button("Extra", "Extra"); // and push buttons may lie elsewhere
    Built b { renamed.build() };
    EXPECT_EQ(tav::match_designs(a.design(), b.design()).match, DesignMatch::Identical);
}

// In the program design, the Id number has another type and finds no partner. Title, Draws and
// Days pair by name regardless of case, in stored record order.
TEST(DesignMatching, NamesPairVariablesOfTheSameTypeAndListForm)
{
    Built stored { game_design("Stored").build() };
    DesignBuilder p("Program");
    p.add_text("Extra", 4);
    size_t title = p.add_text("TITLE", 30);   // letters without regard to case
    p.add_number(design::kNumber32767, "Id"); // another type: no partner
    size_t draws = p.add_number_list(design::kNumber32767, "draws", 10, ListForm::Detached);
    size_t days
        = p.add_check_boxes("Days", { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" }, BoxKind::CheckBoxes, 3);
    Built program { p.build() };

    tav::DesignMapping mapping = tav::match_designs(stored.design(), program.design());
    ASSERT_EQ(mapping.match, DesignMatch::Names);
    ASSERT_EQ(mapping.variables.size(), 3u);
    // Each expected entry names the stored and program object indices and the bytes that the
    // smaller width gives.
    struct Expect {
        size_t stored_object, program_object;
        uint16_t bytes;
    } expected[] = {
        { 2, title, 20 }, // the smaller of 20 and 30
        { 4, draws, 10 }, // detached lists copy through their cells
        { 5, days, 2 },   // nine and ten check boxes both take two bytes
    };
    for (size_t i = 0; i < 3; ++i) {
        const tav::MappedVariable& v = mapping.variables[i];
        EXPECT_EQ(v.stored_object, DesignBuilder::object_offset(expected[i].stored_object)) << i;
        EXPECT_EQ(v.other_object, DesignBuilder::object_offset(expected[i].program_object)) << i;
        EXPECT_EQ(v.other_variable, p.variable_offset(expected[i].program_object)) << i;
        EXPECT_EQ(v.bytes, expected[i].bytes) << i;
    }

    // The cardfile keeps the mapping in its stored design's records; unmatched objects get zeros.
    CardDesign d = stored.design();
    // Presetting 0xAAAA makes the zeros written for the unmatched Id visible.
    for (ObjectRecord o : d.objects())
        o.set_name_mapping(0xAAAA, 0xAAAA, 0xAAAA);
    tav::write_name_mapping(d, mapping);
    ObjectRecord id = *d.object(1);
    ObjectRecord stored_title = *d.object(2);
    EXPECT_EQ(get_u16(id.bytes() + design::object::kMapObject), 0);
    EXPECT_EQ(get_u16(id.bytes() + design::object::kMapBytes), 0);
    EXPECT_EQ(get_u16(stored_title.bytes() + design::object::kMapObject), DesignBuilder::object_offset(title));
    EXPECT_EQ(get_u16(stored_title.bytes() + design::object::kMapVariable), p.variable_offset(title));
    EXPECT_EQ(get_u16(stored_title.bytes() + design::object::kMapBytes), 20);
}

// Every name finds an object of the same type, but each differs in list form (inline, detached or
// scalar), so no pair forms.
TEST(DesignMatching, ListFormsMustAgree)
{
    DesignBuilder s("S");
    s.add_number_list(design::kNumber32767, "Inline", 10, ListForm::Inline);
    s.add_number_list(design::kNumber32767, "Detached", 10, ListForm::Detached);
    s.add_number(design::kNumber32767, "Scalar");
    DesignBuilder p("P");
    p.add_number_list(design::kNumber32767, "Inline", 10, ListForm::Detached);
    p.add_number_list(design::kNumber32767, "Detached", 10, ListForm::Inline);
    p.add_number_list(design::kNumber32767, "Scalar", 10, ListForm::Inline);
    Built a { s.build() }, b { p.build() };
    tav::DesignMapping mapping = tav::match_designs(a.design(), b.design());
    EXPECT_EQ(mapping.match, DesignMatch::Nothing);
    EXPECT_TRUE(mapping.variables.empty());
}

} // namespace
