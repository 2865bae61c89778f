// Going to a card by ID through the hint, against a plain reading of every card's ID, while the handle
// adds, deletes and replaces cards itself, forces copies of IDs and writes the table behind its back.
#include "runtime/cardfile/card_id_hint.h"
#include "runtime/cardfile/cardfile_fixture.h"
#include "runtime/cardfile/cardfile_io.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>

namespace cardfile {
namespace {

using Id = std::array<uint8_t, kCardIdSize>;

class IdHintTest : public CardfileTest {
protected:
    uint32_t count(void* h)
    {
        uint32_t n = 0, p = 0;
        GET_CARDFILE_INFO(h, &n, &p);
        return n;
    }
    // Every card's ID in card order, read at each number.
    std::vector<Id> ids_by_scan(void* h)
    {
        std::vector<Id> ids(count(h));
        for (uint32_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(go(h, 5, i + 1), 1);
            uint8_t s = 0;
            GET_CARD_ID(h, ids[i].data(), &s);
            EXPECT_EQ(s, 1);
        }
        return ids;
    }
    // Goes to every card by its ID and to every ID in `gone`; each must land on the first card that
    // holds it, with that card's record, or find nothing.
    void expect_every_card_found(void* h, const std::vector<Id>& gone)
    {
        std::vector<Id> ids = ids_by_scan(h);
        std::vector<int32_t> nums;
        for (uint32_t i = 0; i < ids.size(); ++i) {
            ASSERT_EQ(go(h, 5, i + 1), 1);
            ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
            nums.push_back(m_card.get_num());
        }
        for (uint32_t i = 0; i < ids.size(); ++i) {
            uint32_t first = static_cast<uint32_t>(std::find(ids.begin(), ids.end(), ids[i]) - ids.begin());
            uint32_t position = 0;
            ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(ids[i].data()), &position), 1) << "card " << i + 1;
            EXPECT_EQ(position, first + 1) << "card " << i + 1;
            ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
            EXPECT_EQ(m_card.get_num(), nums[first]) << "card " << i + 1;
        }
        for (const Id& id : gone) {
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                EXPECT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(id.data())), goto_status::kNoSuchCard)
                    << "a deleted card";
            }
        }
    }
    Id next_id(void* h)
    {
        Id id {};
        GET_NEXT_CARD_ID(h, id.data());
        return id;
    }
};

// Adds at the front, in the middle and at the end, deletes there, replaces (with a stored list, which
// writes the table too) and adds under forced copies of IDs, in a random order long enough that the
// hint follows many changes and is made again on the way; after each change every card is gone to.
TEST_F(IdHintTest, FollowsTheHandlesOwnChanges)
{
    for (uint16_t mode : { uint16_t(257), uint16_t(0x0301) }) {
        SCOPED_TRACE(mode);
        void* h = new_handle();
        ASSERT_EQ(open(h, mode, mode == 257 ? "C:\\ALONE.CRD" : "C:\\SHARED.CRD"), 1);
        int32_t num = 0;
        for (; num < 30; ++num) {
            ASSERT_EQ(go(h, 4), 2);
            ASSERT_EQ(add(h, num, "card"), 1);
        }
        expect_every_card_found(h, {});
        std::mt19937 random(7);
        std::vector<Id> gone;
        for (int step = 0; step < 160; ++step) {
            uint32_t n = count(h);
            uint32_t at = static_cast<uint32_t>(random() % n) + 1;
            switch (random() % 6) {
            case 0: // at the front
                ASSERT_EQ(go(h, 3), 1);
                ASSERT_EQ(add(h, num++, "front"), 1);
                break;
            case 1: // in the middle, or at the end
                ASSERT_LE(go(h, random() % 2 ? 5 : 4, at), 2);
                ASSERT_EQ(add(h, num++, "added"), 1);
                break;
            case 2: { // under a copy of a card's ID
                Id copy = ids_by_scan(h)[random() % n];
                ASSERT_LE(go(h, random() % 2 ? 5 : 4, at), 2);
                std::copy(copy.begin(), copy.end(), HandleView(h).next_id().begin());
                ASSERT_EQ(add(h, num++, "copy"), 1);
                break;
            }
            case 3:
            case 4: { // delete: the first, the last or any
                uint32_t which = random() % 3 == 0 ? (random() % 2 ? 1 : n) : at;
                ASSERT_EQ(go(h, 5, which), 1);
                Id id {};
                uint8_t s = 0;
                GET_CARD_ID(h, id.data(), &s);
                gone.push_back(id);
                ASSERT_EQ(op(DELETE_CARD, h), 1);
                break;
            }
            case 5:
                ASSERT_EQ(go(h, 5, at), 1);
                m_card.set_num(num++);
                m_card.set_name("replaced");
                m_card.set_draws({ 1, 2, 3 });
                ASSERT_EQ(op(REPLACE_CARD, h), 1);
                break;
            }
            ASSERT_NO_FATAL_FAILURE(expect_every_card_found(h, gone)) << "after step " << step;
        }
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    }
}

// A sole user's hint follows its adds and deletes away from the end, and grows with many adds at the
// end, without reading the table again.
TEST_F(IdHintTest, SoleUsersHintIsKeptThroughItsMoves)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\KEPT.CRD"), 1);
    for (int32_t num = 0; num < 10; ++num)
        ASSERT_EQ(add(h, num, "card"), 1);
    Id first = next_id(h);
    ASSERT_EQ(go(h, 4), 2);
    ASSERT_EQ(add(h, 10, "last"), 1);
    ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(first.data())), 1);
    ASSERT_EQ(go(h, 3), 1);
    ASSERT_EQ(add(h, 11, "front"), 1);
    ASSERT_EQ(go(h, 5, 5), 1);
    ASSERT_EQ(op(DELETE_CARD, h), 1);
    HandleView view(h);
    const IdHint* hint = id_hint(view);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->moves.size(), 2u) << "the hint was made again";
    expect_every_card_found(h, {});
    for (int32_t num = 12; num < 300; ++num) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, num, "end"), 1);
    }
    hint = id_hint(view);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->moves.size(), 2u) << "the hint was made again";
    expect_every_card_found(h, {});
}

// A write to the table that is not one of the handle's card changes (as a library routine makes when
// it puts the cards in another order) has the hint made again before it is trusted.
TEST_F(IdHintTest, AWriteBehindTheHandlesBackIsNotMissed)
{
    for (uint16_t mode : { uint16_t(257), uint16_t(0x0301) }) {
        SCOPED_TRACE(mode);
        void* h = new_handle();
        ASSERT_EQ(open(h, mode, mode == 257 ? "C:\\ALONE.CRD" : "C:\\SHARED.CRD"), 1);
        for (int32_t num = 0; num < 20; ++num) {
            ASSERT_EQ(go(h, 4), 2);
            ASSERT_EQ(add(h, num, "card"), 1);
        }
        // Forced copies of the last card's ID in front of it, where the hint does not expect them yet.
        std::vector<Id> ids = ids_by_scan(h);
        expect_every_card_found(h, {});
        HandleView view(h);
        std::array<uint8_t, 2 * kCardEntrySize> pair {};
        ASSERT_TRUE(io::read_all(view.table_file(), card_entry_offset(3), pair));
        std::rotate(pair.begin(), pair.begin() + kCardEntrySize, pair.end());
        std::copy(ids[19].begin(), ids[19].end(), pair.begin() + kCardEntryId);
        ASSERT_TRUE(io::write_all(view.table_file(), card_entry_offset(3), pair));
        expect_every_card_found(h, {});
        uint32_t position = 0;
        ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(ids[19].data()), &position), 1);
        EXPECT_EQ(position, 4u);
        ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(ids[3].data()), &position), 1);
        EXPECT_EQ(position, 5u);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    }
}

// A change the hint cannot have seen (made here to the host file itself, as a writer that the rules of
// trust miss would make it): a card whose place moved is searched around that place, and a forced copy
// of its ID further in front is still found first.
TEST_F(IdHintTest, APlaceNoLongerHoldingItsIdIsSearchedAround)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\MOVED.CRD"), 1);
    for (int32_t num = 0; num < 600; ++num) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, num, "card"), 1);
    }
    std::vector<Id> ids = ids_by_scan(h);
    uint32_t position = 0;
    ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(ids[500].data()), &position), 1);
    std::string table = io::host_path_of(HandleView(h).companion_path());
    auto write_entries = [&](uint32_t at, std::span<const uint8_t> bytes) {
        std::fstream file(table, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(card_entry_offset(at));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(file.good());
    };
    auto swap_with_next = [&](uint32_t at) {
        std::array<uint8_t, 2 * kCardEntrySize> pair {};
        ASSERT_TRUE(io::read_all(HandleView(h).table_file(), card_entry_offset(at), pair));
        std::rotate(pair.begin(), pair.begin() + kCardEntrySize, pair.end());
        write_entries(at, pair);
    };

    swap_with_next(500);
    ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(ids[500].data()), &position), 1);
    EXPECT_EQ(position, 502u);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_num(), 500);

    // The hint is made again from the table as it now is, and left behind once more.
    ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(ids[1].data()), &position), 1);
    swap_with_next(400);
    std::array<uint8_t, kCardEntrySize> copy {};
    ASSERT_TRUE(io::read_all(HandleView(h).table_file(), card_entry_offset(10), copy));
    std::copy(ids[400].begin(), ids[400].end(), copy.begin() + kCardEntryId);
    write_entries(10, copy);
    ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(ids[400].data()), &position), 1);
    EXPECT_EQ(position, 11u);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_num(), 10);
    expect_every_card_found(h, {});
}

} // namespace
} // namespace cardfile
