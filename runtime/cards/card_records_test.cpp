/*
 * Tests for clearing cards and for card links. Each clearing test builds a design with
 * DesignBuilder and makes a TestCard from it. It writes values straight into the variables' bytes,
 * calls DO_CLEAR_CARD or CLEAR_CARD_VAR, and then reads the bytes back through the list-header and
 * cell offsets. The card-link test writes with SET_CARD_LINK and reads with GET_CARD_LINK on an
 * 88-byte block.
 */
#include "runtime/cards/card_records_testing.h"

#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

namespace {

using namespace cards;
using tav::testing::fill_short_list;
using tav::testing::fill_text_list;
using tav::testing::list_capacity;
using tav::testing::list_count;
using tav::testing::list_used;
using tav::testing::TestCard;

// Clearing zero-fills the data area, so the scalars and every list header field end up 0. Only the
// capacity word is written back, and only for inline lists.
TEST(ClearCard, EmptiesVariablesAndGivesInlineListsTheirCapacities)
{
    DesignBuilder b("Clear");
    size_t number = b.add_number(design::kNumber2Billion, "Number");
    size_t one_box = b.add_check_boxes("Single", { "Only" }, BoxKind::RadioButtons);
    size_t shorts = b.add_number_list(design::kNumber32767, "Shorts", 5, ListForm::Inline);
    size_t texts = b.add_text_list("Texts", 50, ListForm::Inline);
    size_t detached = b.add_number_list(design::kNumber32767, "Draws", 100, ListForm::Detached);
    TestCard card(b);

    put_u32(card.var(number), 12345);
    *card.var(one_box) = 1; // a group of one box holds 1 when checked
    fill_short_list(card.var(shorts), { 1, 2, 3 });
    fill_text_list(card.var(texts), { "alpha", "beta" });
    put_u16(card.var(texts) + list_header::kCurrentIndex, 1);
    uint8_t* block = card.var(detached);
    fill_short_list(block, { 7, 8 });
    // This checks that the detached block really exists before the clear, so the zero size after
    // the clear shows that it was freed.
    ASSERT_GT(TAVMEMSIZE(block), 0u);

    DO_CLEAR_CARD(card.get());

    EXPECT_EQ(get_u32(card.var(number)), 0u);
    EXPECT_EQ(*card.var(one_box), 0) << "clearing a group of one box stores 0";
    // The count, the used bytes and the current index all come from the zero fill, including the
    // index set to 1 for the text list.
    for (size_t list : { shorts, texts }) {
        EXPECT_EQ(list_count(card.var(list)), 0);
        EXPECT_EQ(list_used(card.var(list)), 0);
        EXPECT_EQ(get_u16(card.var(list) + list_header::kCurrentIndex), 0);
    }
    // A number list's capacity is its item count (5), while a text list's is its declared length
    // in bytes (50).
    EXPECT_EQ(list_capacity(card.var(shorts)), 5) << "number lists: items";
    EXPECT_EQ(list_capacity(card.var(texts)), 50) << "text lists: the declared length";
    EXPECT_EQ(TAVMEMSIZE(block), 0u) << "the detached list's block is freed";
    // slot() reads the cell in the data area itself, not the freed block, so every cell byte must
    // be zero after the clear.
    for (size_t i = 0; i < kListCellSize; ++i)
        EXPECT_EQ(card.slot(detached)[i], 0) << "cell byte " << i;
}

// Two cards of one design. The borrower's cell is made to point at the owner's block and is marked
// shared, so clearing the borrower must leave that block alone.
TEST(ClearCard, SharedDetachedBlockSurvivesAndKeepsTheOtherCardsList)
{
    DesignBuilder b("Shared");
    size_t draws = b.add_number_list(design::kNumber32767, "Draws", 10, ListForm::Detached);
    TestCard owner(b);
    TestCard borrower(b);
    uint8_t* block = owner.var(draws);
    fill_short_list(block, { 4, 5, 6 });
    put_u16(borrower.slot(draws) + list_cell::kFlags, kCellHasBlock | kCellShared);
    put_u32(borrower.slot(draws) + list_cell::kBlock, kernel::far_of(block));
    // This confirms the hand-written cell is followed, so the borrower really sees the owner's
    // block.
    ASSERT_EQ(borrower.var(draws), block);

    CLEAR_CARD_VAR(borrower.get());

    ASSERT_EQ(owner.var(draws), block);
    EXPECT_GT(TAVMEMSIZE(block), 0u);
    EXPECT_EQ(list_count(block), 3);
    // The third 16-bit item sits at header + 2 * 2 = header + 4, so the value 6 shows the items
    // survived.
    EXPECT_EQ(get_u16(block + kListHeaderSize + 4), 6);
    // Even though the block is kept, the borrower's own cell is zeroed.
    EXPECT_EQ(get_u16(borrower.slot(draws) + list_cell::kFlags), 0);
    EXPECT_EQ(get_u32(borrower.slot(draws) + list_cell::kBlock), 0u);
}

TEST(ClearCard, TemplatedTextsStartWithTheirFixedCharacters)
{
    DesignBuilder b("Templates");
    // Each case pairs a template with its expected text after the byte-8 markers are dropped. A
    // length of 6 cuts "ab-cd-ef" to 5 characters plus the zero. A marker at the end stops the
    // copy. A marker followed by a marker keeps the second byte 8.
    struct Case {
        const char* what;
        uint16_t length;
        std::string tmpl;
        std::string expected;
        size_t object = 0;
    } cases[] = {
        { "date", 11, "  \b.  \b.    ", "  .  .    " },
        { "cut to the declared length - 1", 6, "ab\b-cd\b-ef", "ab-cd" },
        { "a marker before the end", 8, "x\b", "x" },
        { "a marked marker byte stays", 8, "a\b\bb", "a\bb" },
        { "an empty template", 8, "", "" },
    };
    for (Case& c : cases) {
        // Every case gets its own text object with the case's declared length, and that index is
        // kept for the checks.
        c.object = b.add_text("T", c.length);
        b.set_text_template(c.object, c.tmpl);
    }
    size_t items = b.add_text_list("Items", 40, ListForm::Inline);
    // Two items of 5 bytes each plus the final zero give 11 bytes, which is under the list's 40,
    // so all 11 are copied and the count 2 comes from the binding.
    b.set_list_items(items, 2, std::string("one\n\rtwo\n\r", 10) + std::string(1, '\0'));
    // This text has no initial value, so the "old" written into it must be wiped by the zero fill.
    size_t untouched = b.add_text("Plain", 8);
    TestCard card(b);
    strcpy(reinterpret_cast<char*>(card.var(untouched)), "old");

    DO_CLEAR_CARD(card.get());

    for (const Case& c : cases)
        EXPECT_EQ(card.text(c.object), c.expected) << c.what;
    EXPECT_EQ(card.text(untouched), "");
    uint8_t* list = card.var(items);
    EXPECT_EQ(list_count(list), 2);
    EXPECT_EQ(list_used(list), 11);
    EXPECT_EQ(tav::testing::text_list_data(list), std::string("one\n\rtwo\n\r", 10) + std::string(1, '\0'));
    EXPECT_EQ(list_capacity(list), 40);
}

// An unknown card holds a far address of another card at kUnknownTarget and is cleared by clearing
// that card.
TEST(ClearCard, FollowsUnknownCardsAndIgnoresOnesWithoutACard)
{
    DesignBuilder b("Real");
    size_t number = b.add_number(design::kNumber32767, "N");
    TestCard card(b);
    put_u16(card.var(number), 77);

    auto* unknown = static_cast<uint8_t*>(TAVALLOC(design::kUnknownCardSize));
    put_u16(unknown + design::kFlags, design::kUnknownCard);
    put_u16(unknown + design::kTotalSize, design::kUnknownCardSize);
    put_u16(unknown + design::kDataOffset, design::kUnknownTarget);
    DO_CLEAR_CARD(unknown);
    // With no card behind it, clearing touches neither the real card nor the target word.
    EXPECT_EQ(get_u16(card.var(number)), 77) << "an unknown card without a card clears nothing";
    EXPECT_EQ(get_u32(unknown + design::kUnknownTarget), 0u);

    // Once the target holds the card's far address, clearing the unknown card clears the real one.
    put_u32(unknown + design::kUnknownTarget, kernel::far_of(card.get()));
    DO_CLEAR_CARD(unknown);
    EXPECT_EQ(get_u16(card.var(number)), 0);
    TAVDEALLOC(unknown);
}

// Texts of 80 and 200 characters are cut by strnlen to kMaxCharacters (79), and the text field is
// zero-filled first.
TEST(CardLinks, TextIsCutTo79CharactersAndAlwaysEnds)
{
    auto* link = static_cast<uint8_t*>(TAVALLOC(88));
    const uint8_t id[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    struct Case {
        std::string text;
        std::string stored;
    } cases[] = {
        { "GameCard", "GameCard" },
        { std::string(79, 'x'), std::string(79, 'x') },
        { std::string(80, 'y'), std::string(79, 'y') },
        { std::string(200, 'z'), std::string(79, 'z') },
        { "", "" },
    };
    for (const Case& c : cases) {
        // The 0xEE fill makes any byte that SET_CARD_LINK fails to write show up. link[87] is the
        // field's last byte and must be 0 even for a 79-character text.
        std::memset(link, 0xEE, 88);
        SET_CARD_LINK(link, id, c.text.c_str());
        EXPECT_EQ(std::memcmp(link, id, 8), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(link + 8)), c.stored);
        EXPECT_EQ(link[87], 0);
        uint8_t out_id[8] = {};
        char out[80];
        // Filling the output with 0x55 makes a missing terminator visible to std::string.
        std::memset(out, 0x55, sizeof out);
        GET_CARD_LINK(link, out_id, out);
        EXPECT_EQ(std::memcmp(out_id, id, 8), 0);
        EXPECT_EQ(std::string(out), c.stored);
    }

    // A damaged link without its zero still hands out at most 79 characters and a zero.
    std::memset(link + 8, 'q', 80);
    // All 80 text bytes are 'q' with no zero, so GET_CARD_LINK copies 79 of them and writes the
    // zero at out[79].
    char out[80];
    GET_CARD_LINK(link, nullptr, out);
    EXPECT_EQ(std::string(out, strnlen(out, 80)), std::string(79, 'q'));

    // A null ID and a null text both store zeros: the ID is cleared and the text's first byte is
    // 0.
    SET_CARD_LINK(link, nullptr, nullptr);
    EXPECT_EQ(get_u32(link), 0u);
    EXPECT_EQ(link[8], 0);
    TAVDEALLOC(link);
}

} // namespace
