/*
 * Exercises INDEX_A_CARDFILE, SELECT_INDEX, REMOVE_INDEX and the routines that walk and search a
 * selected index, on a fresh handle that SetUp opens on C:\GAMES.CRD. The fixture's helpers add
 * cards, run the routines and read results back: index_keys takes the Num keys straight out of an
 * index file, and sorted_cards collects every card's Num in ascending order so the two lists can
 * be compared. The tests check that an index stays in step with later card changes, that refused
 * indexes leave neither file nor descriptor, how removal renumbers the selection, and how walks
 * and lookups follow key order.
 */
#include "routines/std/baslib.h"
#include "routines/std/maintenance_fixture.h"

#include "runtime/cardfile/index_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using baslib_test::kListCapacity;
using baslib_test::kTextListHeader;
using baslib_test::names_list;
using cardfile::CardfileTest;

class IndexTest : public CardfileTest {
protected:
    void SetUp() override
    {
        CardfileTest::SetUp();
        h = new_handle();
        ASSERT_EQ(open(h, 1, "C:\\GAMES.CRD"), 1);
    }
    // The go call must answer 2 before the add, and the add must answer 1; otherwise the test
    // stops.
    void add_at_end(int32_t num, const std::string& name)
    {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, num, name), 1);
    }
    // name is taken by value because INDEX_A_CARDFILE writes the uppercased name back into the
    // buffer; the key list is freed after the call.
    uint8_t index(const std::vector<std::string>& keys, int16_t options, std::string name)
    {
        uint8_t* list = names_list(keys);
        uint8_t status = 0;
        INDEX_A_CARDFILE(h, kTextListHeader, kListCapacity, list, options, name.data(), &status, 0);
        TAVDEALLOC(list);
        return status;
    }
    // Runs SELECT_INDEX or REMOVE_INDEX, which share this signature, and returns the status they
    // store.
    uint8_t named(void (*routine)(void*, const char*, uint8_t*, HWND), const char* name)
    {
        uint8_t status = 0;
        routine(h, name, &status, 0);
        return status;
    }
    uint16_t flags()
    {
        // The handle is refreshed first, so the flags reflect what the routines wrote to the
        // table.
        REFRESH_CARDFILE_HANDLE(h);
        return cardfile::get_u16({ static_cast<uint8_t*>(h), cardfile::kHandleSize }, cardfile::kHandleFlags);
    }
    // The Num keys of the index file's entries, in file order, each with its card's current number.
    std::vector<int32_t> index_keys(const char* file)
    {
        auto bytes = host_bytes(file);
        std::vector<int32_t> keys;
        uint32_t count = 0, p = 0;
        GET_CARDFILE_INFO(h, &count, &p);
        // Entries start after a one-key header and are read as 16-byte records whose key is the
        // 32-bit value at byte 12. The loop stops at the card count or at the end of the file,
        // whichever comes first.
        uint32_t start = cardfile::index_entries_offset(1);
        for (uint32_t i = 0; i < count && start + 16 * (i + 1) <= bytes.size(); ++i)
            keys.push_back(static_cast<int32_t>(cardfile::get_u32(bytes, start + 16 * i + 12)));
        return keys;
    }
    std::vector<int32_t> sorted_cards()
    {
        std::vector<int32_t> nums;
        uint32_t count = 0, p = 0;
        GET_CARDFILE_INFO(h, &count, &p);
        for (uint32_t i = 1; i <= count; ++i) {
            EXPECT_EQ(go(h, 5, i), 1);
            EXPECT_EQ(op(RETRIEVE_CARD, h), 1);
            nums.push_back(m_card.get_num());
        }
        // Sorted ascending, to compare with the index made with options 1.
        std::sort(nums.begin(), nums.end());
        return nums;
    }
    int32_t current_num()
    {
        EXPECT_EQ(op(RETRIEVE_CARD, h), 1);
        return m_card.get_num();
    }
    void* h = nullptr;
};

TEST_F(IndexTest, IndexIsKeptRightByLaterAddsReplacesAndDeletes)
{
    // A fixed seed keeps the card values and the edits the same on every run.
    std::mt19937 random(5);
    for (int i = 0; i < 200; ++i)
        add_at_end(static_cast<int32_t>(random() % 100000), "n");
    EXPECT_EQ(index({ "Num" }, 1, "num.idx"), 1);
    EXPECT_TRUE(host_exists("NUM.IDX"));
    EXPECT_TRUE(flags() & 0x0200);
    EXPECT_EQ(host_bytes("NUM.IDX")[0], 0xAC);
    EXPECT_EQ(index_keys("NUM.IDX"), sorted_cards());

    // Fifty edits cycle through add, replace and delete at card positions 1 to 150, and the index
    // file must still list the keys in order afterwards.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(go(h, 5, 1 + random() % 150), 1);
        switch (i % 3) {
        case 0: ASSERT_EQ(add(h, static_cast<int32_t>(random() % 100000), "a"), 1); break;
        case 1:
            m_card.set_num(static_cast<int32_t>(random() % 100000));
            ASSERT_EQ(op(REPLACE_CARD, h), 1);
            break;
        default: ASSERT_EQ(op(DELETE_CARD, h), 1);
        }
    }
    EXPECT_EQ(index_keys("NUM.IDX"), sorted_cards());
}

TEST_F(IndexTest, RefusedIndexesLeaveNoFileAndNoDescriptor)
{
    add_at_end(5, "a");
    add_at_end(5, "b");
    // No refused call leaves a descriptor, so the flag stays clear and EQ.IDX cannot be selected.
    // Options 1 then lets the equal keys through, and the same name in lower case is refused with
    // 10.
    EXPECT_EQ(index({ "Unknown" }, 0, "BAD.IDX"), 7);
    EXPECT_FALSE(host_exists("BAD.IDX"));
    EXPECT_EQ(index({ "Num" }, 0, "EQ.IDX"), 8); // two cards with the same key
    EXPECT_FALSE(host_exists("EQ.IDX"));
    EXPECT_EQ(index({ "Num" }, 0, "..\\OUT.IDX"), 9);
    EXPECT_FALSE(flags() & 0x0200);
    EXPECT_EQ(named(SELECT_INDEX, "EQ.IDX"), 3);
    EXPECT_EQ(index({ "Num" }, 1, "EQ.IDX"), 1);
    EXPECT_EQ(index({ "Num" }, 1, "eq.idx"), 10); // its file exists
    EXPECT_TRUE(host_exists("EQ.IDX"));
}

TEST_F(IndexTest, RemovingTheOnlyIndexClearsTheIndexFlagAndSelection)
{
    add_at_end(1, "a");
    EXPECT_EQ(index({ "Num" }, 0, "A.IDX"), 1);
    EXPECT_EQ(index({ "Name" }, 0, "B.IDX"), 1);
    EXPECT_EQ(named(SELECT_INDEX, "b.idx"), 1);
    EXPECT_EQ(named(REMOVE_INDEX, "A.IDX"), 1);
    EXPECT_FALSE(host_exists("A.IDX"));
    EXPECT_TRUE(flags() & 0x0200);
    // B moved down to number 1 and stays selected.
    uint8_t status = 0;
    GO_TO_INDEX_NUMBER(h, 1, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(named(REMOVE_INDEX, "B.IDX"), 1);
    EXPECT_FALSE(flags() & 0x0200);
    // A second removal finds no descriptor and answers 3, and with nothing selected
    // GO_TO_INDEX_NUMBER answers 4.
    EXPECT_EQ(named(REMOVE_INDEX, "B.IDX"), 3);
    GO_TO_INDEX_NUMBER(h, 1, &status, 0);
    EXPECT_EQ(status, 4);
}

TEST_F(IndexTest, LookupsAndWalksInIndexOrder)
{
    // Cards go in unsorted, so walking the index gives 10, 20, 30, 40, 50.
    for (int32_t n : { 40, 10, 30, 20, 50 })
        add_at_end(n, "x");
    EXPECT_EQ(index({ "Num" }, 0, "N.IDX"), 1);
    uint8_t status = 0;
    GO_TO_AN_INDEXED_CARD(h, 3, &status, 0);
    EXPECT_EQ(status, 5); // nothing selected yet
    ASSERT_EQ(named(SELECT_INDEX, "N.IDX"), 1);

    GO_TO_AN_INDEXED_CARD(h, 3, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(current_num(), 10);
    GO_TO_AN_INDEXED_CARD(h, 2, &status, 0);
    EXPECT_EQ(status, 3); // already at the first
    for (int32_t want : { 20, 30, 40, 50 }) {
        GO_TO_AN_INDEXED_CARD(h, 1, &status, 0);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(current_num(), want);
    }
    // At the last card, code 0 answers 2; code 9 leaves the current card at 50 and code 2 steps
    // back to 40.
    GO_TO_AN_INDEXED_CARD(h, 0, &status, 0);
    EXPECT_EQ(status, 2);
    GO_TO_AN_INDEXED_CARD(h, 9, &status, 0);
    EXPECT_EQ(current_num(), 50);
    GO_TO_AN_INDEXED_CARD(h, 2, &status, 0);
    EXPECT_EQ(current_num(), 40);

    GO_TO_INDEX_NUMBER(h, 2, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(current_num(), 20);
    int32_t place = 0;
    GET_CURRENT_INDEX__(&place, 0);
    EXPECT_EQ(place, 2);
    // Position 6 lies beyond the five cards and answers 2.
    GO_TO_INDEX_NUMBER(h, 6, &status, 0);
    EXPECT_EQ(status, 2);

    struct Case {
        int32_t sought;
        uint8_t status;
        int32_t card; // the Num of the card whose ID comes back, 0 for a zero ID
    } cases[] = { { 30, 1, 30 }, { 25, 2, 30 }, { 5, 2, 10 }, { 60, 2, 0 } };
    for (const auto& c : cases) {
        m_card.set_num(c.sought);
        uint8_t id[8];
        FIND_AN_INDEXED_CARD(h, m_card.card, id, &status, 0);
        EXPECT_EQ(status, c.status) << c.sought;
        if (c.card == 0) {
            EXPECT_EQ(std::vector<uint8_t>(id, id + 8), std::vector<uint8_t>(8, 0));
            continue;
        }
        uint32_t p = 0;
        GOTO_CARDFILE_ID(6, h, reinterpret_cast<uintptr_t>(id), &p, &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(current_num(), c.card) << c.sought;
    }
}

} // namespace
