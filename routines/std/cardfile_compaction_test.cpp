#include "routines/std/baslib.h"
#include "routines/std/maintenance_fixture.h"
#include "runtime/cardfile/test_disks.h"

#include "platform/kernel/file_system.h"

#include <gtest/gtest.h>

namespace {

using cardfile::CardfileTest;

struct Card {
    std::string name;
    int32_t num;
    std::vector<int16_t> draws;
    std::vector<uint8_t> id;
    bool operator==(const Card&) const = default;
};

void PrintTo(const Card& c, std::ostream* os)
{
    *os << c.name << "/" << c.num << "/" << c.draws.size() << "/" << int(c.id[0]) << "." << int(c.id[1]);
}

class CompactTest : public CardfileTest {
protected:
    static constexpr const char* kPath = "C:\\GAMES.CRD";

    std::vector<Card> read_cards(void* h)
    {
        std::vector<Card> cards;
        uint32_t count = 0, p = 0;
        GET_CARDFILE_INFO(h, &count, &p);
        for (uint32_t i = 1; i <= count; ++i) {
            EXPECT_EQ(go(h, 5, i), 1);
            EXPECT_EQ(op(RETRIEVE_CARD, h), 1);
            uint8_t id[8];
            uint8_t s = 0;
            GET_CARD_ID(h, id, &s);
            cards.push_back({ m_card.get_name(), m_card.get_num(), m_card.get_draws(), { id, id + 8 } });
        }
        return cards;
    }
    // A cardfile with dead bytes: deleted cards, and lists that grew out of their room.
    void make_worn_cardfile(void* h)
    {
        ASSERT_EQ(open(h, 1, kPath), 1);
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(go(h, 4), 2);
            ASSERT_EQ(add(h, i, "card " + std::to_string(i), { static_cast<int16_t>(i) }), 1);
        }
        for (uint32_t p : { 3u, 10u, 20u }) {
            ASSERT_EQ(go(h, 5, p), 1);
            ASSERT_EQ(op(DELETE_CARD, h), 1);
        }
        for (uint32_t p : { 1u, 5u, 30u }) {
            ASSERT_EQ(go(h, 5, p), 1);
            ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
            m_card.set_draws({ 1, 2, 3, 4, 5, 6, 7, 8 });
            ASSERT_EQ(op(REPLACE_CARD, h), 1);
        }
    }
    int32_t dead_bytes(void* h)
    {
        int32_t size = 0, dead = 0, pictures = 0;
        GET_MORE_CARDFILE_INFO(h, &size, &dead, &pictures, 0);
        return dead;
    }
};

TEST_F(CompactTest, KeepsEveryCardItsIdAndListsAndDropsDeadBytes)
{
    void* h = new_handle();
    make_worn_cardfile(h);
    auto before = read_cards(h);
    ASSERT_GT(dead_bytes(h), 0);
    ASSERT_EQ(go(h, 5, 7), 1);
    uint8_t status = 0;
    COMPACT_A_CARDFILE(h, kPath, &status, 0);
    EXPECT_EQ(status, 1);
    // Reopened in the same handle, at the same card.
    uint32_t count = 0, position = 0;
    GET_CARDFILE_INFO(h, &count, &position);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(dead_bytes(h), 0);
    EXPECT_EQ(read_cards(h), before);
    // Every stored list a card uses, and no other.
    uint32_t lists = cardfile::get_u32({ static_cast<uint8_t*>(h), cardfile::kHandleSize }, cardfile::kHandleListCount);
    EXPECT_EQ(lists, before.size());
    // The lock was given back: a whole-cardfile lock is granted, and the cardfile closes.
    LOCK_A_CARDFILE(h, &status, 0);
    EXPECT_EQ(status, 1);
    UNLOCK_A_CARDFILE(h, &status, 0);
    EXPECT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_EQ(open(h, 257, kPath), 1);
    EXPECT_EQ(read_cards(h), before);
}

TEST_F(CompactTest, RefusesAClosedHandle)
{
    uint8_t closed[cardfile::kHandleSize];
    std::memset(closed, 0xFF, sizeof closed);
    uint8_t status = 0;
    COMPACT_A_CARDFILE(closed, kPath, &status, 0);
    EXPECT_EQ(status, 8);
}

TEST_F(CompactTest, StoppedAtAnyWriteLeavesACardfileThatOpensWhole)
{
    for (uint32_t k = 0;; ++k) {
        ASSERT_LT(k, 2000u);
        std::filesystem::remove_all(host(""));
        std::filesystem::create_directories(host(""));
        void* h = new_handle();
        make_worn_cardfile(h);
        auto before = read_cards(h); // card IDs differ from one making to the next
        uint8_t status = 0;
        bool stopped = false;
        {
            cardfile::StoppingDisk disk(k, true);
            kernel::ScopedFileSystem scope(disk);
            COMPACT_A_CARDFILE(h, kPath, &status, 0);
            stopped = disk.stopped();
        }
        uint8_t closed = 0;
        CLOSE_CARDFILE(h, &closed);
        void* again = new_handle();
        ASSERT_EQ(open(again, 257, kPath), 1) << "stopped after write " << k;
        EXPECT_EQ(read_cards(again), before) << "stopped after write " << k;
        EXPECT_EQ(op(CLOSE_CARDFILE, again), 1);
        if (!stopped) {
            EXPECT_EQ(status, 1);
            break;
        }
        k += k / 8; // the later writes are alike: sample them more thinly
    }
}

} // namespace
