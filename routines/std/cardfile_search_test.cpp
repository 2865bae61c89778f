/*
 * Tests searches by example. FIND_A_CARD matches a filled-in card against the cardfile by
 * whichever example fields are filled, under text option bits. FIND_CARD_USING_LIST instead takes
 * as criteria exactly the fields a name list gives. The FindCardTest fixture opens GAMES.CRD with
 * four cards and leaves card 2 current, so every search starts from a known place. example()
 * refills the shared m_card buffer that serves as the example, and position() reads back the
 * current card. Further tests cover masked text, a cardfile stored under another design layout,
 * searching past the last card, a 304-card cardfile, and the lock, protection and card-ID
 * routines.
 */
#include "routines/std/baslib.h"
#include "routines/std/maintenance_fixture.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using cardfile::CardfileTest;

using baslib_test::names_list;

class FindCardTest : public CardfileTest {
protected:
    void SetUp() override
    {
        CardfileTest::SetUp();
        h = new_handle();
        ASSERT_EQ(open(h, 1, "C:\\GAMES.CRD"), 1);
        // Cards 1 to 4; each add goes at the end.
        const std::pair<int32_t, const char*> cards[]
            = { { 10, "Lotto Six" }, { 20, "Pick Three" }, { 30, "lotto max" }, { 40, "Keno" } };
        // Card k gets draws k and k + 10, so card 3 holds 3 and 13; the list search test below
        // relies on that draw of 13 being on card 3 only.
        int16_t draw = 1;
        for (auto [num, name] : cards) {
            ASSERT_EQ(go(h, 4), 2);
            ASSERT_EQ(add(h, num, name, { draw, static_cast<int16_t>(draw + 10) }), 1);
            draw = static_cast<int16_t>(draw + 1);
        }
        // Retrieving card 2 loads it into m_card, so each test starts with card 2 current and its
        // values in the buffer that example() then overwrites.
        ASSERT_EQ(go(h, 5, 2), 1); // card 2 is current
        ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    }
    // Overwrites every field of the shared m_card. A Num of 0, an empty Name and no draws set no
    // criterion for FIND_A_CARD, as EmptyExampleHasNoCriteria shows.
    void example(int32_t num, const std::string& name, std::vector<int16_t> draws = {})
    {
        m_card.set_num(num);
        m_card.set_name(name);
        m_card.set_draws(draws);
    }
    uint32_t position()
    {
        // GET_CARDFILE_INFO fills both the card count and the position; only the position is
        // returned.
        uint32_t count = 0, p = 0;
        GET_CARDFILE_INFO(h, &count, &p);
        return p;
    }
    void* h = nullptr;
};

TEST_F(FindCardTest, TextOptionsChooseHowAnExampleTextMatches)
{
    // status 1 comes with the found card's number; status 2 means nothing matched, and number
    // stays 0.
    struct Case {
        const char* text;
        int16_t options;
        uint8_t status;
        int32_t number;
    } cases[] = {
        { "LOTTO", 0, 1, 3 },               // anywhere, from the current card on
        { "otto", 0x0001, 1, 3 },           // after the current card (2)
        { "lotto", 0x0002, 1, 3 },          // with regard to case
        { "three", 0x0010, 2, 0 },          // must begin the text
        { "pick", 0x0010, 1, 2 },           //
        { "Keno", 0x0008, 1, 4 },           // must equal the text
        { "Ken", 0x0008, 2, 0 },            //
        { "lotto", 0x0020 | 0x0001, 1, 1 }, // backwards from before card 2
        { "nothing", 0, 2, 0 },
    };
    // Trace of the first case: the search starts at card 2, whose text Pick Three lacks LOTTO, so
    // card 3 (lotto max) matches without regard to case. Card 1 is never reached going forward.
    for (const auto& c : cases) {
        example(0, c.text);
        int32_t number = 0;
        uint8_t status = 0;
        // The example is read from m_card.card, the raw card buffer that example() has just
        // filled.
        FIND_A_CARD(h, m_card.card, c.options, &number, &status, 0);
        EXPECT_EQ(status, c.status) << c.text << " " << c.options;
        EXPECT_EQ(number, c.number) << c.text << " " << c.options;
        // The current card and the example are as they were.
        EXPECT_EQ(position(), 2u);
        EXPECT_EQ(m_card.get_name(), c.text);
        EXPECT_EQ(m_card.get_num(), 0);
    }
}

TEST_F(FindCardTest, EmptyExampleHasNoCriteria)
{
    // Num 0, an empty Name and no draws leave no field set. Status 4 reports a search without
    // criteria, not one that failed.
    example(0, "");
    int32_t number = 0;
    uint8_t status = 0;
    FIND_A_CARD(h, m_card.card, 0, &number, &status, 0);
    EXPECT_EQ(status, 4);
    // A handle of all 0xFF bytes was never opened. Even with Num 10 as a criterion, the search on
    // it reports the same 4.
    uint8_t closed[cardfile::kHandleSize];
    std::memset(closed, 0xFF, sizeof closed);
    example(10, "");
    FIND_A_CARD(closed, m_card.card, 0, &number, &status, 0);
    EXPECT_EQ(status, 4);
}

TEST_F(FindCardTest, MaskedTextShowingOnlyItsFixedCharactersIsNoCriterion)
{
    cards::DesignBuilder b("Draws");
    // Two eleven-character text fields; only Date gets a text template.
    size_t date = b.add_text("Date", 11);
    b.set_text_template(date, "  \x08/  \x08/    ");
    size_t note = b.add_text("Note", 11);
    void* card = b.build_in_block();
    auto design = *cards::CardDesign::of(card);
    // Zero-fills the object's whole 11-byte variable in the design block before copying, so a
    // shorter text keeps no bytes of the one before. The same block is what ADD_CARD stores and
    // what the search reads as the example.
    auto set = [&](size_t object, const char* text) {
        auto v = design.data_at(b.variable_offset(object), 11);
        std::fill(v.begin(), v.end(), uint8_t { 0 });
        std::memcpy(v.data(), text, std::strlen(text));
    };
    void* draws = new_handle();
    ASSERT_EQ(open(draws, 1, "C:\\DRAWS.CRD", card), 1);
    // Card 1 is dated 01/02/2024 and card 2 is dated 12/25/2023, so the one matching case must
    // find card 2.
    for (const char* d : { "01/02/2024", "12/25/2023" }) {
        set(date, d);
        set(note, "");
        ASSERT_EQ(go(draws, 4), 2);
        ASSERT_EQ(op(ADD_CARD, draws), 1);
    }
    ASSERT_EQ(go(draws, 3), 1);
    struct Case {
        const char* date;
        const char* note;
        uint8_t status;
    } cases[] = {
        { "  /  /    ", "", 4 },    // only the mask's own characters: empty
        { "", "", 4 },              //
        { "12/25/2023", "", 1 },    // typed into the mask
        { "  /  /    ", "   ", 2 }, // a blank unmasked text is a criterion, and matches no card
        { "12/  /    ", "", 2 },    // what was typed is sought with the mask's characters
    };
    for (const auto& c : cases) {
        set(date, c.date);
        set(note, c.note);
        int32_t number = 0;
        uint8_t status = 0;
        FIND_A_CARD(draws, card, 0, &number, &status, 0);
        EXPECT_EQ(status, c.status) << c.date << "|" << c.note;
        // Only a found card's number is checked; the full date 12/25/2023 is the one case that
        // finds a card.
        if (status == 1) {
            EXPECT_EQ(number, 2);
        }
    }
    ASSERT_EQ(op(CLOSE_CARDFILE, draws), 1);
    TAVDEALLOC(card);
}

TEST_F(FindCardTest, RecordsOfAStoredDesignOfAnotherLayoutAreSearchedThroughTheMapping)
{
    // The cardfile's design has a field before the program's, so every variable lies elsewhere.
    cards::DesignBuilder b("Games");
    size_t extra = b.add_number(5, "Extra");
    size_t num = b.add_number(4, "Num");
    size_t name = b.add_text("Name", 20);
    b.add_number_list(5, "Draws", 50, cards::ListForm::Detached);
    b.add_push_button("OK", "OK");
    void* wide = b.build_in_block();
    auto design = *cards::CardDesign::of(wide);
    void* other = new_handle();
    ASSERT_EQ(open(other, 257, "C:\\WIDE.CRD", wide), 1);
    // Card n gets Extra 99, Num n and the one-letter Name 'a' + n, so cards 1 to 3 hold h, i and j
    // with Num 7, 8 and 9.
    for (int32_t n : { 7, 8, 9 }) {
        cardfile::put_u16(design.data_at(b.variable_offset(extra), 2), 0, 99);
        cardfile::put_u32(design.data_at(b.variable_offset(num), 4), 0, static_cast<uint32_t>(n));
        auto text = design.data_at(b.variable_offset(name), 20);
        std::fill(text.begin(), text.end(), uint8_t { 0 });
        text[0] = static_cast<uint8_t>('a' + n);
        ASSERT_EQ(go(other, 4), 2);
        ASSERT_EQ(op(ADD_CARD, other), 1);
    }
    ASSERT_EQ(op(CLOSE_CARDFILE, other), 1);
    // This reopen passes no design, so the handle uses the one stored in the file; kUserMapped
    // shows the program's design is mapped onto it.
    ASSERT_EQ(open(other, 257, "C:\\WIDE.CRD"), 1);
    ASSERT_TRUE(cardfile::HandleView(other).has(cardfile::kUserMapped));
    ASSERT_EQ(go(other, 3), 1);
    uint8_t* names = names_list({ "Num" });
    example(9, "");
    int32_t number = 0;
    uint8_t status = 0;
    // Num 9 is on card 3 only. The exact-text search for i then finds card 2, whose Name is 'a' +
    // 8.
    FIND_CARD_USING_LIST(other, m_card.card, names, 0, &number, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(number, 3);
    example(0, "i");
    FIND_A_CARD(other, m_card.card, 0x0008, &number, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(number, 2);
    ASSERT_EQ(op(CLOSE_CARDFILE, other), 1);
    TAVDEALLOC(names);
    TAVDEALLOC(wide);
}

TEST_F(FindCardTest, AfterTheLastCardNothingIsFoundAndTheLastCardStaysCurrent)
{
    // Card 4 becomes current. Searching after it (0x0001) finds nothing, while searching from it
    // (0) matches its own Num 40.
    ASSERT_EQ(go(h, 5, 4), 1);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    example(40, "");
    int32_t number = 0;
    uint8_t status = 0;
    FIND_A_CARD(h, m_card.card, 0x0001, &number, &status, 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(position(), 4u);
    FIND_A_CARD(h, m_card.card, 0, &number, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(number, 4);
}

TEST_F(FindCardTest, ListedFieldsAreCriteriaWhateverTheirValue)
{
    // The list names num and DRAWS in another case and with a trailing space, plus an empty entry;
    // the searches below treat it as the Num and Draws fields.
    uint8_t* names = names_list({ "num", "", "DRAWS " });
    int32_t number = 0;
    uint8_t status = 0;
    // Any one criterion: Num 0 matches no card, but a draw of 13 is on card 3.
    example(0, "Keno", { 13 });
    FIND_CARD_USING_LIST(h, m_card.card, names, 0, &number, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(number, 3);
    // The search leaves the example's draws as they were.
    EXPECT_EQ(m_card.get_draws(), std::vector<int16_t>({ 13 }));
    // Every criterion: draw 13 and Num 30 are both on card 3; Num 20 is not.
    example(30, "", { 13 });
    FIND_CARD_USING_LIST(h, m_card.card, names, 0x0004, &number, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(number, 3);
    example(20, "", { 13 });
    FIND_CARD_USING_LIST(h, m_card.card, names, 0x0004, &number, &status, 0);
    EXPECT_EQ(status, 2);
    // The Name field is not listed, so it is no criterion however it is filled.
    uint8_t* only_name = names_list({ "Nothing" });
    example(0, "Keno");
    FIND_CARD_USING_LIST(h, m_card.card, only_name, 0, &number, &status, 0);
    // Nothing names no field, so no field is a criterion and the status is 4 even though Name is
    // filled.
    EXPECT_EQ(status, 4);
    TAVDEALLOC(names);
    TAVDEALLOC(only_name);
}

TEST_F(FindCardTest, ExampleOfEveryCardIsFoundAtItsPositionInALargerCardfile)
{
    // Cards 5 to 304 get Num 100 to 399 after the fixture's four, so Num n sits on card n - 100 +
    // 5; Num 250 is on card 155.
    for (int32_t n = 100; n < 400; ++n) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, n, "x"), 1);
    }
    ASSERT_EQ(go(h, 3), 1);
    uint8_t* names = names_list({ "Num" });
    for (int32_t n : { 100, 250, 399 }) {
        example(n, "");
        int32_t number = 0;
        uint8_t status = 0;
        FIND_CARD_USING_LIST(h, m_card.card, names, 0, &number, &status, 0);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(number, n - 100 + 5);
    }
    TAVDEALLOC(names);
}

TEST_F(FindCardTest, LocksAndReportsOnAnOpenAndAClosedHandle)
{
    uint8_t status = 0;
    // On an open handle, each lock and unlock reports 1, and so does the protection query.
    LOCK_A_CARDFILE(h, &status, 0);
    EXPECT_EQ(status, 1);
    UNLOCK_A_CARDFILE(h, &status, 0);
    EXPECT_EQ(status, 1);
    LOCK_A_CARD(h, &status, 0);
    EXPECT_EQ(status, 1);
    UNLOCK_A_CARD(h, &status, 0);
    EXPECT_EQ(status, 1);
    GET_CARDFILE_PROTECTION(h, &status, 0);
    EXPECT_EQ(status, 1);
    int32_t size = 0, dead = -1, pictures = -1;
    // A new cardfile reports no dead space and no pictures. Its size is only checked to exceed the
    // design length plus four card lengths.
    GET_MORE_CARDFILE_INFO(h, &size, &dead, &pictures, 0);
    EXPECT_EQ(dead, 0);
    EXPECT_EQ(pictures, 0);
    EXPECT_GT(size, static_cast<int32_t>(m_card.design_len + 4 * m_card.length));

    uint8_t closed[cardfile::kHandleSize];
    std::memset(closed, 0xFF, sizeof closed);
    // Each of the four lock routines on the never-opened handle reports 3, while
    // GET_CARDFILE_PROTECTION reports 6.
    for (auto routine : { LOCK_A_CARD, UNLOCK_A_CARD, LOCK_A_CARDFILE, UNLOCK_A_CARDFILE }) {
        routine(closed, &status, 0);
        EXPECT_EQ(status, 3);
    }
    GET_CARDFILE_PROTECTION(closed, &status, 0);
    EXPECT_EQ(status, 6);

    uint8_t id[8];
    // Neither ID routine takes a handle: FORCE_A_CARD_ID writes a fixed eight-byte pattern, and
    // CLEAR_A_CARD_ID zeroes all eight bytes.
    FORCE_A_CARD_ID(id, 0);
    EXPECT_EQ(
        std::vector<uint8_t>(id, id + 8), std::vector<uint8_t>({ 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44 }));
    CLEAR_A_CARD_ID(id, 0);
    EXPECT_EQ(std::vector<uint8_t>(id, id + 8), std::vector<uint8_t>(8, 0));
}

} // namespace
