/*
 * Tests COPY_CARD_TO_CARD on test cards built from designs: identical designs, designs matched by
 * name, an unknown card as target, a target cell that only shares a block, and a failing
 * allocation. Most tests build both cards from one DesignBuilder, so their designs are identical
 * and the copy moves the whole data area before restoring the target's detached-list cells. The
 * last fixture opens real cardfiles on a DOS test drive, copies a retrieved record's card into
 * another handle's card and replaces that record. The point is to show that the target's
 * stored-list number survives the copy, so the replace writes only its own list.
 */
#include "runtime/cards/card_records_testing.h"

#include "platform/kernel/dos_test_drive.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace cards;
using tav::testing::fill_short_list;
using tav::testing::fill_text_list;
using tav::testing::list_capacity;
using tav::testing::list_count;
using tav::testing::list_used;
using tav::testing::TestCard;
using tav::testing::text_list_data;

// Indices returned by the builder for each object; TestCard's var and slot take them to find a
// variable or its detached-list cell.
struct GameObjects {
    size_t id, title, shorts, draws, notes;
};

// One design for most tests: a number, a text, an inline list of 4 items, a detached number list
// of 50 and a detached text list of 64. Two cards built from the same builder match as identical.
DesignBuilder game_design(GameObjects& o)
{
    DesignBuilder b("Game");
    o.id = b.add_number(design::kNumber2Billion, "Id");
    o.title = b.add_text("Title", 20);
    o.shorts = b.add_number_list(design::kNumber32767, "Shorts", 4, ListForm::Inline);
    o.draws = b.add_number_list(design::kNumber32767, "Draws", 50, ListForm::Detached);
    o.notes = b.add_text_list("Notes", 64, ListForm::Detached);
    return b;
}

TEST(CopyCard, IdenticalDesignsCopyListContentsIntoTheTargetsOwnBlocks)
{
    GameObjects o {};
    DesignBuilder b = game_design(o);
    TestCard source(b), target(b);
    put_u32(source.var(o.id), 42);
    strcpy(reinterpret_cast<char*>(source.var(o.title)), "Lotto");
    fill_short_list(source.var(o.shorts), { 9, 8 });
    fill_short_list(source.var(o.draws), { 1, 2, 3 });
    put_u32(source.slot(o.draws) + list_cell::kStoredList, 5);
    fill_text_list(source.var(o.notes), { "first", "second" });
    uint8_t* target_draws = target.var(o.draws); // a block the target already has stays its own

    COPY_CARD_TO_CARD(target.get(), source.get());

    EXPECT_EQ(get_u32(target.var(o.id)), 42u);
    EXPECT_EQ(target.text(o.title), "Lotto");
    EXPECT_EQ(list_count(target.var(o.shorts)), 2);
    EXPECT_EQ(target.var(o.draws), target_draws);
    EXPECT_NE(target.var(o.draws), source.var(o.draws));
    EXPECT_EQ(list_count(target.var(o.draws)), 3);
    // The third 16-bit item of the copied list, after the header.
    EXPECT_EQ(get_u16(target.var(o.draws) + kListHeaderSize + 4), 3);
    // copy_identical saves the target's cells before the whole-area memmove and writes them back
    // afterwards, so the target's 0 survives the source's 5.
    EXPECT_EQ(get_u32(target.slot(o.draws) + list_cell::kStoredList), 0u)
        << "the stored-list number stays the target's own";
    EXPECT_NE(target.var(o.notes), source.var(o.notes)) << "a missing block is allocated";
    EXPECT_EQ(text_list_data(target.var(o.notes)), text_list_data(source.var(o.notes)));
    EXPECT_EQ(get_u16(target.slot(o.notes) + list_cell::kFlags) & kCellShared, 0);

    // The lists are copies: changing the source leaves the target alone.
    fill_short_list(source.var(o.draws), { 7 });
    // Refilling the source's block with one item leaves the target's three, so the two cards hold
    // separate blocks.
    EXPECT_EQ(list_count(target.var(o.draws)), 3);

    // A source list without a block empties the target's list and frees its block; the target's cell
    // keeps its own stored-list number.
    uint8_t* old_notes = target.var(o.notes);
    put_u32(target.slot(o.notes) + list_cell::kStoredList, 3);
    // After clearing, the source's detached lists have no block, so copy_detached_list releases
    // the target's block instead of copying into it.
    DO_CLEAR_CARD(source.get());
    COPY_CARD_TO_CARD(target.get(), source.get());
    EXPECT_EQ(TAVMEMSIZE(old_notes), 0u);
    EXPECT_EQ(get_u16(target.slot(o.notes) + list_cell::kFlags), 0);
    EXPECT_EQ(get_u32(target.slot(o.notes) + list_cell::kBlock), 0u);
    EXPECT_EQ(get_u32(target.slot(o.notes) + list_cell::kStoredList), 3u);
}

TEST(CopyCard, TheTargetKeepsItsOwnStoredListNumbersAndBlocks)
{
    GameObjects o {};
    DesignBuilder b = game_design(o);
    TestCard source(b), target(b);
    fill_short_list(source.var(o.draws), { 1, 2, 3 });
    put_u32(source.slot(o.draws) + list_cell::kStoredList, 1);
    uint8_t* target_block = target.var(o.draws);
    fill_short_list(target_block, { 7, 8 });
    put_u32(target.slot(o.draws) + list_cell::kStoredList, 2);

    COPY_CARD_TO_CARD(target.get(), source.get());

    EXPECT_EQ(get_u32(target.slot(o.draws) + list_cell::kStoredList), 2u);
    // The flags stay exactly "has a block", with no shared bit, and the pointer still names the
    // block the target had.
    EXPECT_EQ(get_u16(target.slot(o.draws) + list_cell::kFlags), kCellHasBlock);
    EXPECT_EQ(kernel::near_of(get_u32(target.slot(o.draws) + list_cell::kBlock)), target_block);
    EXPECT_EQ(list_count(target_block), 3) << "only the contents travel";
}

// Name matching pairs "DRAWS" with "Draws" and "name" with "Name". The target also orders its
// objects differently and adds Extra, which the source lacks.
TEST(CopyCard, ByNamesBetweenDesignsThatDiffer)
{
    DesignBuilder s("Source");
    size_t s_name = s.add_text("Name", 40);
    size_t s_count = s.add_number(design::kNumber32767, "Count");
    size_t s_draws = s.add_number_list(design::kNumber32767, "Draws", 100, ListForm::Detached);
    size_t s_notes = s.add_text_list("Notes", 100, ListForm::Inline);
    size_t s_days = s.add_check_boxes("Days", { "1", "2", "3", "4", "5", "6", "7", "8", "9" }, BoxKind::CheckBoxes, 3);
    size_t s_shorts = s.add_number_list(design::kNumber32767, "Shorts", 6, ListForm::Inline);
    DesignBuilder t("Target");
    size_t t_extra = t.add_number(design::kNumber2Billion, "Extra");
    size_t t_draws = t.add_number_list(design::kNumber32767, "DRAWS", 3, ListForm::Detached);
    size_t t_name = t.add_text("name", 10);
    size_t t_count = t.add_number(design::kNumber32767, "Count");
    size_t t_days = t.add_check_boxes("Days", { "1", "2", "3", "4", "5", "6", "7", "8", "9" }, BoxKind::CheckBoxes, 3);
    size_t t_notes = t.add_text_list("Notes", 12, ListForm::Inline);
    size_t t_shorts = t.add_number_list(design::kNumber32767, "Shorts", 2, ListForm::Inline);
    TestCard source(s), target(t);

    strcpy(reinterpret_cast<char*>(source.var(s_name)), "A name much longer than nine");
    put_u16(source.var(s_count), 17);
    fill_short_list(source.var(s_draws), { 11, 12, 13, 14, 15 });
    // Current item 4 at byte offset 8 lies beyond the three items the target can keep.
    put_u16(source.var(s_draws) + list_header::kCurrentIndex, 4);
    put_u16(source.var(s_draws) + list_header::kCurrentOffset, 8);
    fill_text_list(source.var(s_notes), { "four", "five", "sixsix" });
    source.var(s_days)[0] = 0x01;
    source.var(s_days)[1] = 0x01; // box 9 is bit 0 of the second byte
    fill_short_list(source.var(s_shorts), { 1, 2, 3, 4, 5 });
    put_u32(target.var(t_extra), 999);

    COPY_CARD_TO_CARD(target.get(), source.get());

    EXPECT_EQ(get_u32(target.var(t_extra)), 999u) << "a variable the source lacks keeps its value";
    // Ten bytes are copied, the smaller width, and the last is overwritten with a zero, leaving
    // nine characters.
    EXPECT_EQ(target.text(t_name), "A name mu") << "cut to the declared length and ended";
    EXPECT_EQ(get_u16(target.var(t_count)), 17);
    EXPECT_EQ(target.var(t_days)[0], 0x01);
    EXPECT_EQ(target.var(t_days)[1], 0x01) << "box 9 travels with the second byte";

    // A detached list is cut to the target's room, its current item kept inside the list.
    uint8_t* draws = target.var(t_draws);
    EXPECT_NE(draws, source.var(s_draws));
    EXPECT_EQ(list_count(draws), 3);
    EXPECT_EQ(list_used(draws), 6);
    EXPECT_EQ(list_capacity(draws), 3);
    // fit_list keeps items 0 to 2 of 2 bytes each, so the current position drops to the last kept
    // item: index 2 at offset 4.
    EXPECT_EQ(get_u16(draws + list_header::kCurrentIndex), 2);
    EXPECT_EQ(get_u16(draws + list_header::kCurrentOffset), 4);
    EXPECT_EQ(get_u16(draws + kListHeaderSize + 4), 13);

    // Inline lists keep the whole items that fit, with the final zero, and their own capacity.
    uint8_t* notes = target.var(t_notes);
    // Of 12 bytes of room, one is held for the final zero, leaving 11. "four" ends at 4 and its
    // item takes 6 bytes. "five" has no terminator inside the limit, so only the first item is
    // kept, followed by a zero.
    EXPECT_EQ(text_list_data(notes), std::string("four\n\rfive\n\r", 12).substr(0, 6) + std::string(1, '\0'));
    EXPECT_EQ(list_count(notes), 1);
    EXPECT_EQ(list_capacity(notes), 12);
    EXPECT_EQ(list_count(target.var(t_shorts)), 2);
    EXPECT_EQ(list_used(target.var(t_shorts)), 4);
    EXPECT_EQ(list_capacity(target.var(t_shorts)), 2);

    // Copying writes no name mapping into the target's design.
    for (const ObjectRecord& object : target.design().objects())
        EXPECT_EQ(get_u16(object.bytes() + design::object::kMapObject), 0) << object.name();
}

TEST(CopyCard, UnknownTargetWithoutACardTakesTheSource)
{
    GameObjects o {};
    TestCard source(game_design(o));
    // An unknown card is made by hand: only the flags, total size and data offset words are set,
    // with the data offset pointing at its target field.
    auto* unknown = static_cast<uint8_t*>(TAVALLOC(design::kUnknownCardSize));
    put_u16(unknown + design::kFlags, design::kUnknownCard);
    put_u16(unknown + design::kTotalSize, design::kUnknownCardSize);
    put_u16(unknown + design::kDataOffset, design::kUnknownTarget);

    COPY_CARD_TO_CARD(unknown, source.get());
    // COPY_CARD_TO_CARD stores a far pointer to the source instead of copying anything.
    EXPECT_EQ(kernel::near_of(get_u32(unknown + design::kUnknownTarget)), source.get());

    // From now on the unknown card stands for the source, also as a copy target.
    GameObjects o2 {};
    TestCard other(game_design(o2));
    put_u32(other.var(o2.id), 5);
    // Now the copy follows the unknown card to the source, so the source's Id becomes 5.
    COPY_CARD_TO_CARD(unknown, other.get());
    EXPECT_EQ(get_u32(source.var(o.id)), 5u);
    TAVDEALLOC(unknown);
}

TEST(CopyCard, TargetThatOnlySharesABlockGetsOneOfItsOwn)
{
    GameObjects o {};
    DesignBuilder b = game_design(o);
    TestCard owner(b), target(b), source(b);
    uint8_t* owned = owner.var(o.draws);
    fill_short_list(owned, { 1 });
    // The target's cell names the owner's block as shared; copying into it in place would change
    // the owner's list.
    put_u16(target.slot(o.draws) + list_cell::kFlags, kCellHasBlock | kCellShared);
    put_u32(target.slot(o.draws) + list_cell::kBlock, kernel::far_of(owned));
    fill_short_list(source.var(o.draws), { 5, 6 });

    COPY_CARD_TO_CARD(target.get(), source.get());

    EXPECT_EQ(list_count(owned), 1) << "the owner's list is untouched";
    EXPECT_NE(target.var(o.draws), owned);
    EXPECT_EQ(list_count(target.var(o.draws)), 2);
    EXPECT_EQ(get_u16(target.slot(o.draws) + list_cell::kFlags), kCellHasBlock);
}

TEST(CopyCard, NoMemoryForATargetListLeavesItEmpty)
{
    GameObjects o {};
    DesignBuilder b = game_design(o);
    TestCard source(b), target(b);
    fill_short_list(source.var(o.draws), { 5, 6 });
    size_t segments = kernel::segment_count();
    // Allocation is made to fail while copying; the target's list cannot get a block.
    kernel::set_allocation_fault(0);
    COPY_CARD_TO_CARD(target.get(), source.get());
    kernel::clear_allocation_fault();
    // The unchanged segment count shows that the failed copy leaves no block behind.
    EXPECT_EQ(kernel::segment_count(), segments);
    EXPECT_EQ(get_u16(target.slot(o.draws) + list_cell::kFlags), 0) << "no block, and none shared";
}

} // namespace

namespace {

// Cards copied between records of real cardfiles: the copy must not carry one record's stored-list
// number into another, or replacing the target writes its list over the source record's.
class CopyCardBetweenRecords : public DosTestDrive {
protected:
    static constexpr uint16_t kSharedOpen = 0x0301; // open or create, mapped designs allowed, shared
    static constexpr uint32_t kHandleBytes = 120;

    // The design is built after the drive is set up and kept for every card a test makes.
    void SetUp() override
    {
        DosTestDrive::SetUp();
        m_builder = game_design(m_objects);
    }
    // Handles are closed before the drive goes away, so the files they hold are closed first.
    void TearDown() override
    {
        close_all();
        DosTestDrive::TearDown();
    }

    // Each handle is closed with status 1 expected and then freed. Clearing the vector lets a test
    // call this midway without TearDown closing those handles a second time.
    void close_all()
    {
        for (void* h : m_handles) {
            uint8_t status = 0;
            CLOSE_CARDFILE(h, &status);
            EXPECT_EQ(status, 1);
            TAVDEALLOC(h);
        }
        m_handles.clear();
    }

    // The handle is recorded before opening, so close_all also closes and frees it when the open
    // fails.
    void* open(const char* path, const TestCard& card)
    {
        void* h = TAVALLOC(kHandleBytes);
        m_handles.push_back(h);
        uint8_t status = 0;
        OPEN_CARDFILE(kSharedOpen, h, path, card.get(), &status);
        EXPECT_EQ(status, 1) << path;
        return h;
    }
    static uint8_t run(void (*routine)(void*, uint8_t*), void* h)
    {
        uint8_t status = 0;
        routine(h, &status);
        return status;
    }
    static uint8_t go_to(void* h, uint16_t mode, uint32_t number = 0)
    {
        uint8_t status = 0;
        uint32_t position = 0;
        GOTO_CARDFILE_CARD(mode, h, number, &position, &status);
        return status;
    }
    // Appends a record with this id and draws through the handle's card.
    void append(void* h, const TestCard& card, uint32_t id, std::initializer_list<uint16_t> draws)
    {
        put_u32(card.var(m_objects.id), id);
        fill_short_list(card.var(m_objects.draws), draws);
        ASSERT_EQ(go_to(h, 4), 2);
        ASSERT_EQ(run(ADD_CARD, h), 1);
    }
    // The draws of record `number`, read through the handle's card.
    std::vector<uint16_t> draws_of(void* h, const TestCard& card, uint32_t number)
    {
        EXPECT_EQ(go_to(h, 5, number), 1);
        EXPECT_EQ(run(RETRIEVE_CARD, h), 1);
        const uint8_t* list = card.var(m_objects.draws);
        std::vector<uint16_t> items;
        for (uint16_t i = 0; i < list_count(list); ++i)
            items.push_back(get_u16(list + kListHeaderSize + 2 * i));
        return items;
    }

    GameObjects m_objects {};
    DesignBuilder m_builder { "" };
    std::vector<void*> m_handles;
};

TEST_F(CopyCardBetweenRecords, ReplacingTheTargetWritesItsOwnStoredList)
{
    struct Case {
        const char* name;
        const char* source_file; // the file of R1, read into X
        const char* target_file; // the file of R2, read into C
    };
    // Both cases use the same drive, so each file name must be distinct from those of the other
    // case.
    const Case cases[] = {
        { "one cardfile", "C:\\SAME.CRD", "C:\\SAME.CRD" },
        { "two cardfiles", "C:\\FROM.CRD", "C:\\TO.CRD" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCard x(m_builder), card(m_builder);
        bool same = std::string(c.source_file) == c.target_file;
        // R1 holds stored list 1 of its file. In the other file stored list 1 is Q's, an unrelated record.
        void* writer = open(c.source_file, x);
        append(writer, x, 1, { 1, 2, 3 });
        if (!same) {
            writer = open(c.target_file, x);
            append(writer, x, 9, { 90, 91 });
        }
        append(writer, x, 2, { 7, 8 });
        // Record numbers by order of adding: R1 is first in the source file, R2 second in the
        // target file, and Q first in the target file.
        uint32_t r1 = 1, r2 = 2, q = 1;
        // Records are read back through fresh handles, with x on the source file and card on the
        // target file.
        close_all();
        void* from = open(c.source_file, x);
        void* to = open(c.target_file, card);

        ASSERT_EQ(draws_of(to, card, r2), (std::vector<uint16_t> { 7, 8 }));
        ASSERT_EQ(draws_of(from, x, r1), (std::vector<uint16_t> { 1, 2, 3 }));
        // After this copy, card holds R1's values but keeps R2's own cell. REPLACE_CARD therefore
        // writes R2's stored list, not R1's and not Q's.
        COPY_CARD_TO_CARD(card.get(), x.get());
        fill_short_list(card.var(m_objects.draws), { 4, 5 }); // fits the room of R1's and Q's entries
        ASSERT_EQ(go_to(to, 5, r2), 1);
        ASSERT_EQ(run(REPLACE_CARD, to), 1);

        EXPECT_EQ(draws_of(from, x, r1), (std::vector<uint16_t> { 1, 2, 3 })) << "R1's list is intact";
        EXPECT_EQ(draws_of(to, card, r2), (std::vector<uint16_t> { 4, 5 }));
        if (!same) {
            EXPECT_EQ(draws_of(to, card, q), (std::vector<uint16_t> { 90, 91 })) << "Q's list is intact";
        }
    }
}

} // namespace
