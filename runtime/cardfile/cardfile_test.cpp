// Opening, closing and the card operations on real files of the DOS layer.
#include "runtime/cardfile/card_id.h"
#include "runtime/cardfile/cardfile_fixture.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/design_release.h"

#include "platform/kernel/clock.h"
#include "platform/kernel/fault_file_system.h"

#include <gtest/gtest.h>

namespace cardfile {
namespace {

TEST_F(CardfileTest, NewCardfileIsHeaderDesignAndEmptyTable)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    EXPECT_TRUE(host_exists("GAMES.~CT"));
    EXPECT_EQ(header_u16("GAMES.CRD", kHeaderFlags) & kFlagUserCountMask, 1);
    EXPECT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_FALSE(host_exists("GAMES.~CT"));

    auto bytes = host_bytes("GAMES.CRD");
    ASSERT_EQ(bytes.size(), kHeaderSize + m_card.design_len + 72);
    EXPECT_EQ(get_u32(bytes, kHeaderDeadBytes), 0u);
    EXPECT_EQ(get_u32(bytes, kHeaderTableOffset), kHeaderSize + m_card.design_len);
    EXPECT_EQ(get_u32(bytes, kHeaderCardCount), 0u);
    EXPECT_EQ(get_u16(bytes, kHeaderMagic), kMagic);
    EXPECT_EQ(get_u16(bytes, kHeaderVersion), kVersion);
    EXPECT_EQ(get_u16(bytes, kHeaderFlags), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + kHeaderSize, m_card.card, m_card.design_len), 0);
    EXPECT_EQ(get_u32(bytes, kHeaderSize + m_card.design_len), kSentinel);
    EXPECT_EQ(get_u32(bytes, kHeaderSize + m_card.design_len + 4), kSentinel);

    EXPECT_EQ(op(CLOSE_CARDFILE, h), 4); // closing a closed handle
    void* zeroed = new_handle();
    EXPECT_EQ(op(CLOSE_CARDFILE, zeroed), 4);
}

TEST_F(CardfileTest, OpenModesOnMissingAndExistingFiles)
{
    void* h = new_handle();
    EXPECT_EQ(open(h, 2, "C:\\NONE.CRD"), 2);
    EXPECT_EQ(open(h, 5, "C:\\NONE.CRD"), 2);
    EXPECT_FALSE(host_exists("NONE.CRD"));
    ASSERT_EQ(open(h, 4, "C:\\NEW.CRD"), 1);
    ASSERT_EQ(add(h, 1, "one"), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    auto before = host_bytes("NEW.CRD");
    EXPECT_EQ(open(h, 4, "C:\\NEW.CRD"), 8); // mode 4 on an existing file leaves it untouched
    EXPECT_EQ(host_bytes("NEW.CRD"), before);
    EXPECT_FALSE(CHECK_CARDFILE_HANDLE(h, 0) == 0);
    ASSERT_EQ(open(h, 2, "C:\\NEW.CRD"), 1);
    uint32_t count = 0, position = 0;
    GET_CARDFILE_INFO(h, &count, &position);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(position, 1u);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    ASSERT_EQ(open(h, 3, "C:\\NEW.CRD"), 1); // mode 3 replaces the file
    GET_CARDFILE_INFO(h, &count, &position);
    EXPECT_EQ(count, 0u);
}

TEST_F(CardfileTest, NotACardfileAndAnotherDesign)
{
    make_file("JUNK.CRD", std::string(200, 'x'));
    void* h = new_handle();
    EXPECT_EQ(open(h, 2, "C:\\JUNK.CRD"), 4);
    EXPECT_FALSE(host_exists("JUNK.~CT"));

    ASSERT_EQ(open(h, 1, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    // A stored design cut short.
    auto bytes = host_bytes("GAMES.CRD");
    make_file("SHORT.CRD", std::string(bytes.begin(), bytes.begin() + kHeaderSize + 40));
    EXPECT_EQ(open(h, 2, "C:\\SHORT.CRD"), 4);

    // A program design with a field more: refused without option 0x01, mapped with it.
    TestCard other = TestCard::make(true);
    EXPECT_EQ(open(h, 2, "C:\\GAMES.CRD", other.card), 5);
    EXPECT_EQ(open(h, 0x0102, "C:\\GAMES.CRD", other.card), 1);
    EXPECT_TRUE(HandleView(h).has(kUserMapped));
    EXPECT_EQ(op(CLOSE_CARDFILE, h), 1);
}

TEST_F(CardfileTest, CardsRoundTripWithTheirListsAcrossOpens)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(add(h, 7, "Lotto", { 3, 14, 15 }), 1);
    ASSERT_EQ(go(h, 4), 2);
    ASSERT_EQ(add(h, 8, "Keno"), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    m_card.set_num(0);
    m_card.set_name("");
    m_card.set_draws({ 9, 9, 9, 9 });
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_num(), 7);
    EXPECT_EQ(m_card.get_name(), "Lotto");
    EXPECT_EQ(m_card.get_draws(), (std::vector<int16_t> { 3, 14, 15 }));
    EXPECT_EQ(m_card.stored_list_number(), 1u);
    ASSERT_EQ(go(h, 1), 1);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_num(), 8);
    EXPECT_EQ(m_card.get_name(), "Keno");
    EXPECT_TRUE(m_card.get_draws().empty()); // an empty list is stored as number 0
    EXPECT_EQ(m_card.stored_list_number(), 0u);
    ASSERT_EQ(go(h, 1), 2);
    EXPECT_EQ(op(RETRIEVE_CARD, h), 4);
}

TEST_F(CardfileTest, RecordOffsetOfPositionNcIsTheTableOffset)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    HandleView v(h);
    EXPECT_EQ(v.record_offset(), v.table_offset()); // an empty cardfile: position 0 = nc
    ASSERT_EQ(add(h, 1, "a"), 1);
    ASSERT_EQ(go(h, 4), 2);
    EXPECT_EQ(v.record_offset(), v.table_offset());
    EXPECT_EQ(v.table_offset(), kHeaderSize + m_card.design_len + m_card.length);
}

TEST_F(CardfileTest, DeletingTheLastWrittenRecordGivesItsSpaceBack)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    HandleView v(h);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, i, "card"), 1);
    }
    uint32_t full = v.table_offset();
    ASSERT_EQ(go(h, 5, 3), 1); // the last-written record
    ASSERT_EQ(op(DELETE_CARD, h), 1);
    EXPECT_EQ(v.table_offset(), full - m_card.length);
    EXPECT_EQ(v.dead_bytes(), 0u);
    ASSERT_EQ(go(h, 3), 1); // any other record
    ASSERT_EQ(op(DELETE_CARD, h), 1);
    EXPECT_EQ(v.table_offset(), full - m_card.length);
    EXPECT_EQ(v.dead_bytes(), m_card.length);
    EXPECT_EQ(v.card_count(), 1u);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1); // the position now names the card that followed
    EXPECT_EQ(m_card.get_num(), 1);
    EXPECT_EQ(header_u32("GAMES.CRD", kHeaderDeadBytes), m_card.length);
}

TEST_F(CardfileTest, AddingAtPositionZeroPutsTheNewCardFirst)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, i, "old"), 1);
    }
    ASSERT_EQ(go(h, 3), 1);
    ASSERT_EQ(add(h, 99, "new"), 1);
    std::vector<int32_t> order;
    for (uint32_t n = 1; n <= 4; ++n) {
        ASSERT_EQ(go(h, 5, n), 1);
        ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
        order.push_back(m_card.get_num());
    }
    EXPECT_EQ(order, (std::vector<int32_t> { 99, 1, 2, 3 }));
}

TEST_F(CardfileTest, EveryGoToStatus)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    uint32_t p = 99;
    EXPECT_EQ(go(h, 3, 0, &p), 2); // first on an empty cardfile: after the last, reported as 1
    EXPECT_EQ(p, 1u);
    EXPECT_EQ(op(RETRIEVE_CARD, h), 4);
    EXPECT_EQ(op(REPLACE_CARD, h), 1); // replace on an empty cardfile adds the first card
    EXPECT_EQ(HandleView(h).card_count(), 1u);
    ASSERT_EQ(go(h, 4), 2);
    ASSERT_EQ(add(h, 2, "b"), 1);
    uint8_t id[8] = {}, second_id[8] = {};
    uint8_t s = 0;
    GET_CARD_ID(h, second_id, &s);
    ASSERT_EQ(s, 1);

    struct Case {
        uint16_t mode;
        uintptr_t target;
        uint32_t start; // 0-based
        uint8_t status;
        uint32_t reported;
    } cases[] = {
        { 1, 0, 0, 1, 2 }, { 1, 0, 1, 2, 3 }, { 1, 0, 2, 4, 3 }, // next; from the end: no such card
        { 2, 0, 0, 3, 1 }, { 2, 0, 2, 1, 2 },                    // previous at 0: status 3, unchanged
        { 3, 0, 1, 1, 1 }, { 4, 0, 0, 2, 3 },                    // first, end
        { 5, 0, 1, 1, 1 }, { 5, 2, 0, 1, 2 }, { 5, 3, 0, 2, 3 }, { 5, 9, 1, 4, 2 }, // number 0 = first
        { 6, reinterpret_cast<uintptr_t>(second_id), 0, 1, 2 },
        { 6, reinterpret_cast<uintptr_t>(id), 1, 4, 2 }, // an ID no card holds: unchanged
        { 9, 0, 1, 4, 2 },                               // a mode that does not exist finds nothing
    };
    for (const Case& c : cases) {
        HandleView(h).set_position(c.start);
        uint32_t reported = 0;
        EXPECT_EQ(go(h, c.mode, c.target, &reported), c.status) << "mode " << c.mode << " from " << c.start;
        EXPECT_EQ(reported, c.reported) << "mode " << c.mode << " from " << c.start;
    }
    void* closed = new_handle();
    uint32_t reported = 7;
    EXPECT_EQ(go(closed, 1, 0, &reported), 5);
    EXPECT_EQ(reported, 0u);
}

TEST_F(CardfileTest, ListThatOutgrowsItsEntryMovesToANewOne)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    HandleView v(h);
    ASSERT_EQ(add(h, 1, "a", { 1, 2 }), 1);
    EXPECT_EQ(v.list_count(), 1u);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    m_card.set_draws({ 5, 6 }); // same size: written over the old list
    ASSERT_EQ(op(REPLACE_CARD, h), 1);
    EXPECT_EQ(v.list_count(), 1u);
    m_card.set_draws({ 1, 2, 3, 4, 5 }); // grown past its room
    ASSERT_EQ(op(REPLACE_CARD, h), 1);
    EXPECT_EQ(v.list_count(), 2u);
    EXPECT_EQ(m_card.stored_list_number(), 2u);
    m_card.set_draws({ 7 }); // fits the new entry's room again
    ASSERT_EQ(op(REPLACE_CARD, h), 1);
    EXPECT_EQ(v.list_count(), 2u);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    // The old entry stays in the table, unreferenced; the card reads its list from the new one.
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_draws(), (std::vector<int16_t> { 7 }));
    auto bytes = host_bytes("GAMES.CRD");
    uint32_t table = get_u32(bytes, kHeaderTableOffset);
    TableCounts counts { 1, 0, 2 };
    EXPECT_EQ(get_u32(bytes, table + list_entry_offset(counts, 1) + kListEntryRoom), 2u * 2 + 17);
    EXPECT_EQ(get_u32(bytes, table + list_entry_offset(counts, 2) + kListEntryRoom), 5u * 2 + 17);
    EXPECT_EQ(get_u32(bytes, table + list_entry_offset(counts, 2) + kListEntryLength), 1u * 2 + 17);
}

TEST_F(CardfileTest, CardIdTimeWordComesFromTheClock)
{
    kernel::ManualClock clock;
    clock.set_local_time(2024, 5, 17, 13, 45, 30, 120);
    kernel::Clock* previous = kernel::set_clock(&clock);
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    uint8_t next[8] = {};
    GET_NEXT_CARD_ID(h, next);
    EXPECT_EQ(get_u16({ next, 8 }, kIdTime), 45 * 1024 + 13 * 32 + 15);
    EXPECT_EQ(get_u16({ next, 8 }, kIdDate), id_date_word(2024, 5, 17));
    EXPECT_EQ(next[kIdHundredths], 12);
    // The card added receives that ID; the next one differs.
    ASSERT_EQ(add(h, 1, "a"), 1);
    uint8_t id[8] = {}, after[8] = {};
    uint8_t s = 0;
    GET_CARD_ID(h, id, &s);
    EXPECT_EQ(std::memcmp(id, next, 8), 0);
    GET_NEXT_CARD_ID(h, after);
    EXPECT_NE(std::memcmp(after, next, 8), 0);
    kernel::set_clock(previous);
    uint8_t none[8] = { 1 };
    GET_NEXT_CARD_ID(new_handle(), none);
    EXPECT_EQ(std::memcmp(none, std::array<uint8_t, 8> {}.data(), 8), 0);
}

// A card deleted and another added in its place leave the count as it was; going to the new card by
// its ID must still find it, and the deleted one must be gone.
TEST_F(CardfileTest, GoToByIdFindsACardAddedWhereADeletedOneStood)
{
    for (uint16_t mode : { uint16_t(257), uint16_t(0x0301) }) {
        SCOPED_TRACE(mode);
        void* h = new_handle();
        ASSERT_EQ(open(h, mode, mode == 257 ? "C:\\ALONE.CRD" : "C:\\SHARED.CRD"), 1);
        uint8_t first[8] = {}, second[8] = {};
        GET_NEXT_CARD_ID(h, first);
        ASSERT_EQ(add(h, 1, "first"), 1);
        ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(first)), 1);
        ASSERT_EQ(op(DELETE_CARD, h), 1);
        GET_NEXT_CARD_ID(h, second);
        ASSERT_EQ(add(h, 2, "second"), 1);
        ASSERT_EQ(go(h, 6, reinterpret_cast<uintptr_t>(second)), 1);
        ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
        EXPECT_EQ(m_card.get_num(), 2);
        EXPECT_NE(go(h, 6, reinterpret_cast<uintptr_t>(first)), 1) << "the deleted card is not found";
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    }
}

TEST_F(CardfileTest, TwoUsersShareTheCompanionTable)
{
    void* first = new_handle();
    void* second = new_handle();
    ASSERT_EQ(open(first, 0x0301, "C:\\GAMES.CRD"), 1);
    EXPECT_EQ(header_u16("GAMES.CRD", kHeaderFlags) & kFlagUserCountMask, 1);
    ASSERT_EQ(add(first, 1, "from first"), 1);
    ASSERT_EQ(open(second, 0x0301, "C:\\GAMES.CRD"), 1);
    EXPECT_EQ(header_u16("GAMES.CRD", kHeaderFlags) & kFlagUserCountMask, 2);
    // The second user sees the first's card, through the shared companion table.
    uint32_t count = 0, position = 0;
    GET_CARDFILE_INFO(second, &count, &position);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(op(RETRIEVE_CARD, second), 1);
    EXPECT_EQ(m_card.get_name(), "from first");
    ASSERT_EQ(go(second, 4), 2);
    ASSERT_EQ(add(second, 2, "from second"), 1);
    GET_CARDFILE_INFO(first, &count, &position);
    EXPECT_EQ(count, 2u);

    ASSERT_EQ(op(CLOSE_CARDFILE, first), 1);
    EXPECT_TRUE(host_exists("GAMES.~CT"));
    EXPECT_EQ(header_u16("GAMES.CRD", kHeaderFlags) & kFlagUserCountMask, 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, second), 1);
    EXPECT_FALSE(host_exists("GAMES.~CT"));
    EXPECT_EQ(header_u16("GAMES.CRD", kHeaderFlags) & kFlagUserCountMask, 0);
    EXPECT_EQ(header_u32("GAMES.CRD", kHeaderCardCount), 2u);
}

TEST_F(CardfileTest, LockRequestsAreRetriedUpToTheRetryCount)
{
    void* holder = new_handle();
    void* other = new_handle();
    ASSERT_EQ(open(holder, 0x0301, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(open(other, 0x0301, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(LOCK_CARDFILE_HANDLE(holder, 2), 1);

    kernel::FaultFileSystem counting;
    kernel::ScopedFileSystem scope(counting);
    for (uint16_t retries : { uint16_t { 1 }, uint16_t { 5 }, uint16_t { 8192 } }) {
        EXPECT_EQ(SET_LOCK_RETRY_COUNT(retries), retries == 1 ? 8192 : retries == 5 ? 1 : 5);
        uint32_t before = counting.lock_calls();
        EXPECT_EQ(add(other, 1, "x"), 9);
        EXPECT_EQ(counting.lock_calls() - before, retries);
    }
    EXPECT_EQ(UNLOCK_CARDFILE_HANDLE(holder, 2), 1);
    EXPECT_EQ(add(other, 1, "x"), 1);
    uint8_t s = 0;
    CLOSE_CARDFILE(holder, &s);
    EXPECT_EQ(s, 1);
}

TEST_F(CardfileTest, ModeFiveInstallsTheStoredDesignInTheUnknownCard)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(add(h, 42, "stored"), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    auto* unknown = static_cast<uint8_t*>(TAVALLOC(0x30));
    put_u16({ unknown, 2 }, 0, 0x1000);
    put_u16({ unknown + 4, 2 }, 0, 0x26); // header and the far pointer to the card used
    uint8_t s = 0;
    OPEN_CARDFILE(5, h, "C:\\GAMES.CRD", unknown, &s);
    ASSERT_EQ(s, 1);
    FarPtr target = get_u32({ unknown + 0x22, 4 }, 0);
    ASSERT_NE(target, 0u);
    auto stored = cards::CardDesign::of(kernel::near_of(target));
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored->data_area().data() + m_card.name)), "stored");
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_EQ(get_u32({ unknown + 0x22, 4 }, 0), 0u);
    // A card that is not an unknown card cannot receive the stored design.
    EXPECT_EQ(open(h, 5, "C:\\GAMES.CRD"), 5);
    TAVDEALLOC(unknown);
}

TEST_F(CardfileTest, ClosingAnnouncesTheDesignItLoadedAndNoOther)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    std::vector<void*> released;
    auto record = [](void* design, void* context) { static_cast<std::vector<void*>*>(context)->push_back(design); };
    set_design_released_listener(record, &released);

    // The program's own card is not the cardfile's to give back.
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_TRUE(released.empty());

    auto* unknown = static_cast<uint8_t*>(TAVALLOC(0x30));
    put_u16({ unknown, 2 }, 0, 0x1000);
    put_u16({ unknown + 4, 2 }, 0, 0x26);
    uint8_t s = 0;
    OPEN_CARDFILE(5, h, "C:\\GAMES.CRD", unknown, &s);
    ASSERT_EQ(s, 1);
    void* loaded = kernel::near_of(get_u32({ unknown + 0x22, 4 }, 0));
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_EQ(released, std::vector<void*> { loaded });
    set_design_released_listener(nullptr, nullptr);
    TAVDEALLOC(unknown);
}

TEST_F(CardfileTest, CompanionIsCutAtTheLastDotEvenInADirectory)
{
    std::filesystem::create_directories(host("DATA.V2"));
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\DATA.V2\\GAMES"), 1);
    EXPECT_TRUE(host_exists("DATA.~CT"));
    EXPECT_EQ(HandleView(h).companion_path(), "C:\\DATA.~CT");
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_FALSE(host_exists("DATA.~CT"));
}

TEST_F(CardfileTest, MappedDesignKeepsWhatTheProgramLacks)
{
    TestCard wide = TestCard::make(true);
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\WIDE.CRD", wide.card), 1);
    auto extra = [&](const TestCard& t) { return t.data() + t.design().object(5)->variable_offset(); };
    wide.set_num(5);
    wide.set_name("wide");
    put_u16({ extra(wide), 2 }, 0, 777);
    ASSERT_EQ(op(ADD_CARD, h), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    // The narrower program design reads and replaces through the name mapping.
    ASSERT_EQ(open(h, 257, "C:\\WIDE.CRD"), 1);
    ASSERT_TRUE(HandleView(h).has(kUserMapped));
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_num(), 5);
    EXPECT_EQ(m_card.get_name(), "wide");
    m_card.set_name("narrow");
    ASSERT_EQ(op(REPLACE_CARD, h), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    ASSERT_EQ(open(h, 257, "C:\\WIDE.CRD", wide.card), 1);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(wide.get_name(), "narrow");
    EXPECT_EQ(get_u16({ extra(wide), 2 }, 0), 777); // survived the replacement
    TAVDEALLOC(wide.card);
}

} // namespace
} // namespace cardfile

namespace cardfile {
namespace {

// A cardfile of the older version: its design lacks the card record and gives coarse positions.
// It holds one 2-billion number "Num" at data offset 0 and one card whose Num is 4242.
std::vector<uint8_t> old_version_cardfile()
{
    std::vector<uint8_t> design(0x20 + 0x30 + 2 + 4, 0);
    std::span<uint8_t> d(design);
    put_u8(d, 2, 1);
    put_u8(d, 3, 1);
    put_u16(d, 6, 0x52); // design proper: header, one object, an empty binding list
    put_u16(d, 4, 0x56); // and a data area of 4 bytes
    put_u16(d, 8, 0x52); // no display entries
    put_u16(d, 0x0A, 0x50);
    put_u8(d, 0x0E, 20);
    put_u8(d, 0x0F, 4);
    put_u8(d, 0x20, 4);
    std::memcpy(design.data() + 0x20 + 0x12, "Num", 3);
    put_u16(d, 0x50, 0xFFFF);
    uint32_t l = 0x52;
    std::vector<uint8_t> file(kHeaderSize + l + 4 + 12 + 8 + 64, 0);
    std::span<uint8_t> f(file);
    std::copy_n(design.begin(), l, file.begin() + kHeaderSize);
    put_u32(f, kHeaderTableOffset, kHeaderSize + l + 4);
    put_u32(f, kHeaderCardCount, 1);
    put_u16(f, kHeaderMagic, kMagic);
    put_u16(f, kHeaderVersion, kOldVersion);
    put_u32(f, kHeaderSize + l, 4242);                // the record
    put_u32(f, kHeaderSize + l + 4, kHeaderSize + l); // its card entry
    put_u32(f, kHeaderSize + l + 4 + 12, kSentinel);
    put_u32(f, kHeaderSize + l + 4 + 16, kSentinel);
    return file;
}

TEST_F(CardfileTest, OlderVersionIsConvertedOnLoadAndReadThroughTheMapping)
{
    auto bytes = old_version_cardfile();
    std::ofstream(host("OLD.CRD"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    void* h = new_handle();
    EXPECT_EQ(open(h, 2, "C:\\OLD.CRD"), 4); // the older version only with option 0x01
    ASSERT_EQ(open(h, 0x0102, "C:\\OLD.CRD"), 1);
    EXPECT_TRUE(HandleView(h).has(kUserMapped));
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_num(), 4242);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    // The stored design in the file is never rewritten.
    auto after = host_bytes("OLD.CRD");
    EXPECT_EQ(get_u16(after, kHeaderVersion), kOldVersion);
    EXPECT_TRUE(
        std::equal(bytes.begin() + kHeaderSize, bytes.begin() + kHeaderSize + 0x52, after.begin() + kHeaderSize));
    // And it opens again the same way.
    ASSERT_EQ(open(h, 0x0102, "C:\\OLD.CRD"), 1);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_num(), 4242);
}

// A handle that holds its cardfile alone starts a change from the sizes and header its last change
// left, but only while nothing wrote the files since: a write behind its back (a routine's, through the
// file services) has the change ask the disk again.
TEST_F(CardfileTest, WriteBehindASoleUsersBackIsSeenByItsNextChange)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    ASSERT_EQ(go(h, 4), 2);
    ASSERT_EQ(add(h, 1, "card"), 1);
    HandleView v(h);
    auto table = io::length(v.table_file());
    ASSERT_TRUE(table);
    const uint8_t* header = known_header(v.file());
    ASSERT_NE(header, nullptr);
    std::vector<uint8_t> on_disk = host_bytes("GAMES.CRD");
    EXPECT_TRUE(std::equal(header, header + kHeaderSize, on_disk.begin()));
    {
        ChangeJournal change(v);
        EXPECT_EQ(change.size_now(v.table_file()), *table);
    }
    std::vector<uint8_t> behind(100, 0x55);
    ASSERT_TRUE(io::write_all(v.table_file(), *table, behind));
    ASSERT_TRUE(io::write_all(v.file(), kHeaderDeadBytes, std::span<const uint8_t>(behind).first(4)));
    EXPECT_EQ(known_header(v.file()), nullptr);
    {
        ChangeJournal change(v);
        EXPECT_EQ(change.size_now(v.table_file()), *table + 100);
    }
}

// Adds that grow the companion table file give it room past its end; none of it reaches the cardfile,
// whose table area is as long as its cards at the close.
TEST_F(CardfileTest, RoomOfTheCompanionTableStaysOutOfTheClosedCardfile)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, i, "card"), 1);
    }
    HandleView v(h);
    auto end = companion_end(v);
    ASSERT_TRUE(end);
    EXPECT_GT(std::filesystem::file_size(host("GAMES.~CT")), *end) << "the companion table file has room";
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    auto bytes = host_bytes("GAMES.CRD");
    EXPECT_EQ(bytes.size(), get_u32(bytes, kHeaderTableOffset) + *end);
}

} // namespace
} // namespace cardfile
