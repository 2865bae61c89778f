#include "routines/std/baslib.h"
#include "routines/std/maintenance_fixture.h"
#include "runtime/cardfile/test_disks.h"

#include "platform/kernel/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <strings.h>

namespace {

using baslib_test::kListCapacity;
using baslib_test::kTextListHeader;
using baslib_test::names_list;
using cardfile::CardfileTest;

struct Card {
    std::string name;
    int32_t num;
    std::vector<int16_t> draws;
    bool operator==(const Card&) const = default;
};

class SortTest : public CardfileTest {
protected:
    void SetUp() override
    {
        CardfileTest::SetUp();
        h = new_handle();
        ASSERT_EQ(open(h, 1, "C:\\GAMES.CRD"), 1);
    }
    void add_cards(const std::vector<Card>& cards)
    {
        for (const auto& c : cards) {
            ASSERT_EQ(go(h, 4), 2);
            ASSERT_EQ(add(h, c.num, c.name, c.draws), 1);
        }
        ASSERT_EQ(go(h, 3), 1);
    }
    std::vector<Card> read_cards()
    {
        std::vector<Card> cards;
        uint32_t count = 0, p = 0;
        GET_CARDFILE_INFO(h, &count, &p);
        for (uint32_t i = 1; i <= count; ++i) {
            EXPECT_EQ(go(h, 5, i), 1);
            EXPECT_EQ(op(RETRIEVE_CARD, h), 1);
            cards.push_back({ m_card.get_name(), m_card.get_num(), m_card.get_draws() });
        }
        return cards;
    }
    uint8_t sort(const std::vector<std::string>& keys, int16_t options)
    {
        uint8_t* list = names_list(keys);
        uint8_t status = 0;
        SORT_A_CARDFILE(h, kTextListHeader, kListCapacity, list, options, &status, 0);
        TAVDEALLOC(list);
        return status;
    }
    static std::vector<Card> random_cards(size_t n, unsigned start)
    {
        std::mt19937 random(start);
        const char* names[] = { "alpha", "Beta", "gamma", "ALPHA", "delta", "Zeta", "beta" };
        std::vector<Card> cards;
        for (size_t i = 0; i < n; ++i)
            cards.push_back({ names[random() % 7], static_cast<int32_t>(random() % 2001) - 1000,
                { static_cast<int16_t>(random() % 5), static_cast<int16_t>(random() % 3) } });
        return cards;
    }
    void* h = nullptr;
};

bool name_then_number(const Card& a, const Card& b)
{
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.num < b.num;
}

TEST_F(SortTest, ManyChunksMergeToTheOrderOfAnInMemorySort)
{
    // 20,000 cards make six chunks, merged through the work file.
    auto cards = random_cards(20000, 7);
    add_cards(cards);
    EXPECT_EQ(sort({ "name", "NUM" }, 0), 1);
    auto expected = cards;
    std::stable_sort(expected.begin(), expected.end(), name_then_number);
    EXPECT_EQ(read_cards(), expected);
    EXPECT_FALSE(host_exists("GAMES.~LS"));

    // Descending, with the work file beside the cardfile.
    EXPECT_EQ(sort({ "Num" }, 0x0003), 1);
    std::stable_sort(expected.begin(), expected.end(), [](const Card& a, const Card& b) { return a.num > b.num; });
    EXPECT_EQ(read_cards(), expected);
    EXPECT_FALSE(host_exists("GAMES.~LS"));

    // The records now lie in another order than the cards, over several pieces of the record area: a
    // search by a number and a draw finds the first card in card order that has both.
    uint8_t* names = names_list({ "Num", "Draws" });
    ASSERT_EQ(go(h, 3), 1);
    for (size_t k : { size_t { 0 }, size_t { 7777 }, size_t { 19999 } }) {
        int16_t draw = expected[k].draws[1];
        auto first = std::find_if(expected.begin(), expected.end(), [&](const Card& c) {
            return c.num == expected[k].num && std::find(c.draws.begin(), c.draws.end(), draw) != c.draws.end();
        });
        m_card.set_num(expected[k].num);
        m_card.set_draws({ draw });
        int32_t number = 0;
        uint8_t status = 0;
        FIND_CARD_USING_LIST(h, m_card.card, names, 0x0004, &number, &status, 0);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(number, first - expected.begin() + 1) << k;
    }
    TAVDEALLOC(names);
}

// A sort rewrites the card entries behind the handle's back: going to a card by ID afterwards reaches
// the card in its new place, and of two cards under one ID (a forced copy) the one now first.
TEST_F(SortTest, GoingToACardByIdFollowsTheNewOrder)
{
    // Card k of 30 has Num 7k mod 30, but card 20 has Num 3 and a copy of card 10's ID: sorted by Num,
    // card 10 keeps its place and the copy comes before it.
    std::vector<int32_t> nums;
    for (int32_t k = 0; k < 30; ++k)
        nums.push_back(k * 7 % 30);
    std::swap(nums[9], nums[20]);
    std::vector<std::array<uint8_t, 8>> ids(nums.size());
    for (size_t k = 0; k < nums.size(); ++k) {
        ASSERT_EQ(go(h, 4), 2);
        if (k == 20)
            std::copy(ids[10].begin(), ids[10].end(), cardfile::HandleView(h).next_id().begin());
        GET_NEXT_CARD_ID(h, ids[k].data());
        ASSERT_EQ(add(h, nums[k], "card"), 1);
    }
    auto landed_on = [&](const std::array<uint8_t, 8>& id, uint32_t* position) {
        EXPECT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(id.data()), position), 1);
        EXPECT_EQ(op(RETRIEVE_CARD, h), 1);
        return m_card.get_num();
    };
    uint32_t position = 0;
    for (size_t k = 0; k < nums.size(); ++k)
        EXPECT_EQ(landed_on(ids[k], &position), k == 20 ? nums[10] : nums[k]) << k;
    ASSERT_EQ(sort({ "Num" }, 0), 1);
    // The copied ID first: the place known for it before still holds it.
    EXPECT_EQ(landed_on(ids[10], &position), 3);
    EXPECT_EQ(position, 4u);
    for (size_t k = 0; k < nums.size(); ++k) {
        int32_t num = k == 10 || k == 20 ? 3 : nums[k];
        EXPECT_EQ(landed_on(ids[k], &position), num) << k;
        EXPECT_EQ(position, static_cast<uint32_t>(num + 1)) << k;
    }
}

TEST_F(SortTest, KeysOfEveryKindAndOption)
{
    auto cards = random_cards(300, 3);
    add_cards(cards);
    // Texts with regard to case: upper-case letters come first.
    EXPECT_EQ(sort({ "Name", "", "Num" }, 0x0004), 1);
    auto expected = cards;
    std::stable_sort(expected.begin(), expected.end(),
        [](const Card& a, const Card& b) { return a.name != b.name ? a.name < b.name : a.num < b.num; });
    EXPECT_EQ(read_cards(), expected);
    // A detached number list compares item by item, a shorter prefix first.
    EXPECT_EQ(sort({ "Draws" }, 0), 1);
    std::stable_sort(expected.begin(), expected.end(), [](const Card& a, const Card& b) { return a.draws < b.draws; });
    EXPECT_EQ(read_cards(), expected);
}

TEST_F(SortTest, RefusedKeyListsLeaveTheOrder)
{
    auto cards = random_cards(20, 5);
    add_cards(cards);
    EXPECT_EQ(sort({ "Nothing" }, 0), 7);
    EXPECT_EQ(sort({ "OK" }, 0), 7); // a push button holds no value
    EXPECT_EQ(sort({ "", "" }, 0), 8);
    EXPECT_EQ(read_cards(), cards);
    uint8_t closed[cardfile::kHandleSize];
    std::memset(closed, 0xFF, sizeof closed);
    uint8_t* list = names_list({ "Num" });
    uint8_t status = 0;
    SORT_A_CARDFILE(closed, kTextListHeader, kListCapacity, list, 0, &status, 0);
    EXPECT_EQ(status, 3);
    TAVDEALLOC(list);
}

TEST_F(SortTest, SortStoppedAtAnyWriteLeavesTheOldOrderOrTheNew)
{
    auto cards = random_cards(4000, 11); // two chunks: the work file is written too
    add_cards(cards);
    auto sorted = cards;
    std::stable_sort(sorted.begin(), sorted.end(), name_then_number);
    for (uint32_t k = 0;; ++k) {
        ASSERT_LT(k, 50u);
        uint8_t status = 0;
        bool stopped = false;
        {
            cardfile::StoppingDisk disk(k, true);
            kernel::ScopedFileSystem scope(disk);
            status = sort({ "Name", "Num" }, 0);
            stopped = disk.stopped();
        }
        // The lock was given back on every path: another whole-cardfile lock is granted.
        uint8_t lock = 0;
        LOCK_A_CARDFILE(h, &lock, 0);
        EXPECT_EQ(lock, 1);
        UNLOCK_A_CARDFILE(h, &lock, 0);
        auto now = read_cards();
        if (status == 1)
            EXPECT_EQ(now, sorted) << k;
        else
            EXPECT_EQ(now, cards) << "stopped after write " << k;
        if (!stopped) {
            EXPECT_EQ(status, 1);
            break;
        }
    }
}

} // namespace
