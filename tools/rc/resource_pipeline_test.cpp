// A small program compiled by the build's resource step: this file is also its flow, so every
// assign("...") and test("...") below was assembled into the expression code when the test was built.
#include "sample_resources.h"

#include "engine/card_resources.h"
#include "engine/program_context.h"
#include "engine/text_stack.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/segments.h"
#include "runtime/tavlib.h"
#include "runtime/values/value_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace sample;

const kernel::ModuleInfo kInfo = { "SAMPLE", nullptr, 0, kResources, kResourceCount };

// Start-up as the program shell does it: the module, the data segment from its image, the locked
// expression code and a working copy of every design.
class SampleProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_instance = kernel::register_module(kInfo, "SAMPLE.EXE");
        m_data = static_cast<uint8_t*>(TAVALLOC(kDataSize));
        ASSERT_NE(m_data, nullptr);
        std::memcpy(m_data, kDataImage, kDataSize);
        HRSRC found = FindResource(m_instance, 8, kernel::RT_RCDATA);
        m_code = LoadResource(m_instance, found);
        auto* code = static_cast<const uint8_t*>(LockResource(m_code));
        ASSERT_NE(code, nullptr);
        engine::ProgramContext context;
        context.instance = m_instance;
        context.data = { m_data, kDataSize };
        context.code = { code, SizeofResource(m_instance, found) };
        context.text_stack = kTextStack;
        engine::set_program_context(context);
        m_game = static_cast<uint8_t*>(COPY_CARD_DESIGN(m_data + card_records::GameCard));
        ASSERT_NE(m_game, nullptr);
        ASSERT_NE(COPY_CARD_DESIGN(m_data + card_records::ToolbarCard), nullptr);
    }
    void TearDown() override
    {
        DO_CLEAR_CARD(m_game);
        FREE_CARD_DESIGN(m_data + card_records::GameCard);
        FREE_CARD_DESIGN(m_data + card_records::ToolbarCard);
        UnlockResource(m_code);
        FreeResource(m_code);
        engine::set_program_context({});
        TAVDEALLOC(m_data);
    }

    int16_t game_int16(uint16_t offset) const { return tav::get_i16(m_game + offset); }

    HINSTANCE m_instance = 0;
    uint8_t* m_data = nullptr;
    HGLOBAL m_code = 0;
    uint8_t* m_game = nullptr;
};

TEST_F(SampleProgram, AssignmentsReachCardsAndProgramVariables)
{
    EXPECT_EQ(game_int16(cards::GameCard::var::PredSys), 1) << "the design's initial value";
    assign("GameCard.PredSys = 4");
    assign("GameCard.GameNums = 6");
    assign("GameCard.GameField = GameCard.GameNums * 7 + GameCard.PredSys");
    EXPECT_EQ(game_int16(cards::GameCard::var::GameField), 46);
    assign("Edition = 2 + 3 * 4 * 5");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), 62)
        << "the usual precedence, kept by the groups the compiler added";
    assign("GameCard.Score = 7 / 0");
    EXPECT_EQ(tav::get_f64(m_game + cards::GameCard::var::Score), 0);
    EXPECT_TRUE(test("GameCard.GameField = 46 and Edition > 61"));
    EXPECT_FALSE(test("GameCard.GameField <> 46 or Edition < 62"));
}

TEST_F(SampleProgram, ListElementsTextsAndStrings)
{
    for (uint16_t i = 1; i <= 3; ++i) {
        tav::put_u16(m_data + data::Counter, i);
        EXPECT_EQ(assign("GameCard.DrawList[Counter] = Counter * 10"), 1);
    }
    EXPECT_EQ(assign("GameCard.DrawList[?] = 99", 5), 1);
    assign("GameCard.DrawSize = GameCard.DrawList[2] + GameCard.DrawList[5]");
    EXPECT_EQ(game_int16(cards::GameCard::var::DrawSize), 119);

    assign("GameCard.GameCode = \"Lotto \" + string(162)");
    EXPECT_STREQ(reinterpret_cast<char*>(m_game + cards::GameCard::var::GameCode), "Lotto Results On");
    assign("GameCard.TestList[1] = GameCard.GameCode");
    assign("TempText = GameCard.TestList[1] + \"!\"");
    EXPECT_STREQ(reinterpret_cast<char*>(m_data + data::TempText), "Lotto Results On!");
    assign("GameLock = string(30)");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m_data + data::GameLock)), std::string(19, '_'))
        << "a text longer than its variable is cut to its size - 1";
    EXPECT_TRUE(test("TempText contains \"Results\" and GameCard.GameCode = \"LOTTO RESULTS ON\""));
}

// Signs in a row evaluate as written; an empty text empties; escapes in the flow's texts are the
// characters the C++ compiler makes of them.
TEST_F(SampleProgram, SignsEmptyTextsAndEscapes)
{
    tav::put_u16(m_data + data::Counter, 7);
    assign("Edition = - -Counter");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), 7);
    assign("Edition = -(-Counter)");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), 7);
    assign("Edition = - - -Counter");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), -7);
    assign("Edition = 1 - -Counter");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), 8);

    std::strcpy(reinterpret_cast<char*>(m_data + data::TempText), "stale");
    assign("TempText = \"\"");
    EXPECT_STREQ(reinterpret_cast<char*>(m_data + data::TempText), "");
    assign("TempText = \"\x41\x42 \" + string(162)");
    EXPECT_STREQ(reinterpret_cast<char*>(m_data + data::TempText), "AB Results On");
    EXPECT_TRUE(test("TempText = \"\101\x42 Results On\""));
}

TEST_F(SampleProgram, SetsAndLinks)
{
    assign("GameCard.DubChkBox = {1}");
    EXPECT_TRUE(test("GameCard.DubChkBox = {1}"));
    assign("GameCard.Days = {1, 9} + GameCard.DubChkBox");
    EXPECT_EQ(m_game[cards::GameCard::var::Days], 0x01);
    EXPECT_EQ(m_game[cards::GameCard::var::Days + 1], 0x01) << "box 9 is bit 0 of the second byte";
    EXPECT_TRUE(test("GameCard.Days holds {9}"));

    uint8_t* link = m_data + data::EventLink;
    link[0] = 9;
    EXPECT_TRUE(test("EventLink = link(9)"));
    std::memset(link, 0, tav::kEventLinkSize);
    link[0] = 1;
    tav::put_u16(link + 1, cards::ToolbarCard::object::Save);
    std::strcpy(reinterpret_cast<char*>(link + 9), "ToolbarCard");
    EXPECT_TRUE(test("EventLink = ToolbarCard.Save"));
    EXPECT_FALSE(test("EventLink = ToolbarCard.LoadGame"));
    EXPECT_TRUE(test("EventLink = link(9) or EventLink = ToolbarCard.Save"));
}

TEST_F(SampleProgram, BindingTableAndTextStack)
{
    HRSRC found = FindResource(m_instance, 9, kernel::RT_RCDATA);
    ASSERT_NE(found, 0);
    HGLOBAL loaded = LoadResource(m_instance, found);
    auto* table = static_cast<const uint8_t*>(LockResource(loaded));
    EXPECT_EQ(tav::get_u16(table), 2) << "two routines from the first library";
    EXPECT_EQ(tav::get_u16(table + 2), routine_slots::library_BASLIB_DLL);
    EXPECT_STREQ(reinterpret_cast<const char*>(table + 4), "BASLIB.DLL");
    EXPECT_EQ(tav::get_u16(table + 15), routine_slots::Color_System_Defaults);
    EXPECT_STREQ(reinterpret_cast<const char*>(table + 17), "Color_System_Defaults");
    size_t end = SizeofResource(m_instance, found);
    EXPECT_EQ(tav::get_u16(table + end - 2), 0) << "a count of 0 ends the table";
    UnlockResource(loaded);
    FreeResource(loaded);

    char* title = LOAD_TEXT(0);
    EXPECT_STREQ(title, "Dravik");
    EXPECT_EQ(tav::get_u16(m_data + kTextStack), 1);
    RELEASE_TEXTS(1);
}

} // namespace
