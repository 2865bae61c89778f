// A full disk while cards, lists and tables are written, and a failing lock: the status says what
// happened and every card that was reported written stays whole.
#include "runtime/cardfile/cardfile_fixture.h"
#include "runtime/cardfile/test_disks.h"

#include "platform/kernel/fault_file_system.h"
#include "platform/kernel/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

namespace cardfile {
namespace {

// A disk that fills up: writes may overwrite the bytes a file already has, but only `room` more bytes
// of growth fit; the write that needs more stores what fits and reports a short count. (A real disk
// never refuses to overwrite a byte it already holds, which the plain byte budget of FaultFileSystem
// would also do.)
class FillingDisk final : public PassThroughDisk {
public:
    explicit FillingDisk(uint64_t room) : m_room(room) { }

    kernel::HostResult<size_t> write(int fd, const void* buffer, size_t n) override
    {
        auto at = m_inner.seek(fd, 0, SEEK_CUR);
        auto st = m_inner.stat_fd(fd);
        if (!at.ok() || !st.ok())
            return m_inner.write(fd, buffer, n);
        uint64_t end = static_cast<uint64_t>(at.value) + n;
        uint64_t growth = end > st.value.size ? end - st.value.size : 0;
        if (growth <= m_room) {
            m_room -= growth;
            return m_inner.write(fd, buffer, n);
        }
        uint64_t fits = st.value.size + m_room > static_cast<uint64_t>(at.value)
            ? st.value.size + m_room - static_cast<uint64_t>(at.value)
            : 0;
        m_room = 0;
        if (fits == 0)
            return kernel::HostResult<size_t>::failure(ENOSPC);
        return m_inner.write(fd, buffer, static_cast<size_t>(fits));
    }

private:
    uint64_t m_room;
};

class FullDiskTest : public CardfileTest {
protected:
    // A cardfile of two cards with lists, left open in `h`.
    void* two_cards()
    {
        std::error_code ignored;
        std::filesystem::remove(host("F.CRD"), ignored);
        std::filesystem::remove(host("F.~CT"), ignored);
        void* h = new_handle();
        EXPECT_EQ(open(h, 257, "C:\\F.CRD"), 1);
        EXPECT_EQ(add(h, 1, "one", { 1, 1 }), 1);
        EXPECT_EQ(go(h, 4), 2);
        EXPECT_EQ(add(h, 2, "two", { 2, 2, 2 }), 1);
        return h;
    }

    // Reopens the cardfile and checks that it holds exactly the expected cards, whole.
    void expect_cards(const std::vector<std::pair<int32_t, std::vector<int16_t>>>& expected, const std::string& context)
    {
        void* h = new_handle();
        ASSERT_EQ(open(h, 257, "C:\\F.CRD"), 1) << context << ": " << tav::describe(last_failure().operation());
        uint32_t count = 0, position = 0;
        GET_CARDFILE_INFO(h, &count, &position);
        ASSERT_EQ(count, expected.size()) << context;
        for (uint32_t n = 0; n < count; ++n) {
            ASSERT_EQ(go(h, 5, n + 1), 1) << context;
            ASSERT_EQ(op(RETRIEVE_CARD, h), 1) << context;
            EXPECT_EQ(m_card.get_num(), expected[n].first) << context;
            EXPECT_EQ(m_card.get_name(), n == 0 ? "one" : n == 1 ? "two" : "three") << context;
            EXPECT_EQ(m_card.get_draws(), expected[n].second) << context;
        }
        EXPECT_EQ(op(CLOSE_CARDFILE, h), 1);
    }
};

TEST_F(FullDiskTest, AddWithAListReportsAFullDiskAndKeepsTheCardsWritten)
{
    std::set<uint8_t> seen;
    // The room also has to hold the change's journal, which keeps the bytes the add replaces.
    for (uint64_t room = 0; room < 2 * m_card.length + 640; room += 7) {
        void* h = two_cards();
        ASSERT_EQ(go(h, 4), 2);
        m_card.set_num(3);
        m_card.set_name("three");
        m_card.set_draws({ 3, 3, 3, 3 });
        uint8_t s = 0;
        {
            FillingDisk disk(room);
            kernel::ScopedFileSystem scope(disk);
            ADD_CARD(h, &s);
        }
        std::string context = "room " + std::to_string(room);
        ASSERT_TRUE(s == 1 || s == 2) << context << " status " << int(s);
        seen.insert(s);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
        if (s == 1)
            expect_cards({ { 1, { 1, 1 } }, { 2, { 2, 2, 2 } }, { 3, { 3, 3, 3, 3 } } }, context);
        else
            expect_cards({ { 1, { 1, 1 } }, { 2, { 2, 2, 2 } } }, context);
    }
    EXPECT_EQ(seen, (std::set<uint8_t> { 1, 2 })); // the sweep met the full disk and room enough
}

TEST_F(FullDiskTest, ReplaceWithAGrownListKeepsTheOldCardWhenItCannotBeWritten)
{
    std::set<uint8_t> seen;
    for (uint64_t room = 0; room < 640; room += 9) {
        void* h = two_cards();
        ASSERT_EQ(go(h, 3), 1);
        ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
        m_card.set_draws({ 1, 1, 1, 1, 1, 1, 1, 1 }); // past the room of its stored-list entry
        uint8_t s = 0;
        {
            FillingDisk disk(room);
            kernel::ScopedFileSystem scope(disk);
            REPLACE_CARD(h, &s);
        }
        std::string context = "room " + std::to_string(room);
        ASSERT_TRUE(s == 1 || s == 2) << context;
        seen.insert(s);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
        std::vector<int16_t> first = s == 1 ? std::vector<int16_t>(8, 1) : std::vector<int16_t> { 1, 1 };
        expect_cards({ { 1, first }, { 2, { 2, 2, 2 } } }, context);
    }
    EXPECT_EQ(seen, (std::set<uint8_t> { 1, 2 }));
}

TEST_F(FullDiskTest, CloseThatCannotWriteTheTableBackLeavesTheCompanionForTheNextOpener)
{
    std::set<bool> kept;
    for (uint64_t room = 0; room < 200; room += 9) {
        void* h = two_cards();
        // The table area has to grow into the cardfile's end: the records pushed it there.
        uint8_t s = 0;
        {
            FillingDisk disk(room);
            kernel::ScopedFileSystem scope(disk);
            CLOSE_CARDFILE(h, &s);
        }
        std::string context = "room " + std::to_string(room);
        EXPECT_EQ(s, 1) << context;
        uint16_t users = header_u16("F.CRD", kHeaderFlags) & kFlagUserCountMask;
        EXPECT_EQ(host_exists("F.~CT"), users != 0) << context;
        kept.insert(users != 0);
        expect_cards({ { 1, { 1, 1 } }, { 2, { 2, 2, 2 } } }, context);
    }
    EXPECT_EQ(kept, (std::set<bool> { false, true }));
}

TEST_F(FullDiskTest, CountLeftTooHighByAFailedCloseIsMendedByTheNextTakeover)
{
    void* h = two_cards();
    uint8_t s = 0;
    {
        FillingDisk disk(0);
        kernel::ScopedFileSystem scope(disk);
        CLOSE_CARDFILE(h, &s);
    }
    EXPECT_EQ(s, 1);
    ASSERT_EQ(header_u16("F.CRD", kHeaderFlags) & kFlagUserCountMask, 1); // the close could not count down
    ASSERT_TRUE(host_exists("F.~CT"));

    void* next = new_handle();
    ASSERT_EQ(open(next, 0x0301, "C:\\F.CRD"), 1);
    EXPECT_EQ(HandleView(next).user_count(), 1); // the one real user
    ASSERT_EQ(op(CLOSE_CARDFILE, next), 1);
    EXPECT_EQ(header_u16("F.CRD", kHeaderFlags) & kFlagUserCountMask, 0);
    EXPECT_FALSE(host_exists("F.~CT"));
    expect_cards({ { 1, { 1, 1 } }, { 2, { 2, 2, 2 } } }, "after the mended close");
}

// With the profile's FlushChanges the journal and the files reach the disk in order; a flush that fails
// then fails the change, which is undone. Without it nothing is flushed.
TEST_F(CardfileTest, FlushChangesSettingFlushesEveryChange)
{
    for (bool flush : { false, true }) {
        flush_changes(flush);
        void* h = new_handle();
        ASSERT_EQ(open(h, 0x0301, flush ? "C:\\FLUSH.CRD" : "C:\\PLAIN.CRD"), 1);
        kernel::FaultFileSystem faults;
        kernel::FaultPlan plan;
        plan.syncs = kernel::FaultTrigger { 1, 1000, EIO };
        faults.set_plan(plan);
        uint8_t s = 0;
        {
            kernel::ScopedFileSystem scope(faults);
            m_card.set_num(1);
            m_card.set_name("one");
            m_card.set_draws({ 1 });
            ADD_CARD(h, &s);
        }
        EXPECT_EQ(s, flush ? 2 : 1) << "flush " << flush;
        EXPECT_EQ(HandleView(h).card_count(), flush ? 0u : 1u) << "flush " << flush;
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    }
}

// Held alone with flushing, a change ends in the commit log. One whose log cannot be flushed is reported
// failed and undone, also when it kept no journal (it wrote only bytes the log holds), and nothing of it
// comes back with a later replay of the log.
TEST_F(CardfileTest, ChangeWhoseLogCannotBeFlushedIsUndone)
{
    flush_changes();
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\LOG.CRD"), 1);
    for (int32_t n : { 1, 2 }) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, n, std::to_string(n)), 1);
    }
    EXPECT_TRUE(host_exists("LOG.~CL"));
    kernel::FaultFileSystem faults;
    kernel::FaultPlan plan;
    plan.syncs = kernel::FaultTrigger { 1, 1, EIO };
    faults.set_plan(plan);
    {
        kernel::ScopedFileSystem scope(faults);
        ASSERT_EQ(go(h, 4), 2);
        EXPECT_EQ(add(h, 3, "3"), 2);
    }
    EXPECT_EQ(HandleView(h).card_count(), 2u);
    ASSERT_EQ(go(h, 4), 2);
    ASSERT_EQ(add(h, 4, "4"), 1);
    abandon(h);

    void* next = new_handle();
    ASSERT_EQ(open(next, 0x0301, "C:\\LOG.CRD"), 1);
    std::vector<int32_t> nums;
    for (uint32_t n = 1; n <= HandleView(next).card_count(); ++n) {
        ASSERT_EQ(go(next, 5, n), 1);
        ASSERT_EQ(op(RETRIEVE_CARD, next), 1);
        nums.push_back(m_card.get_num());
    }
    EXPECT_EQ(nums, (std::vector<int32_t> { 1, 2, 4 }));
    EXPECT_FALSE(host_exists("LOG.~CL"));
}

// A logged change that fails in the middle, on a disk that keeps failing, kept no journal of the bytes
// the log holds: its undo applies the log again. Where that fails too, the handle's next operation
// applies it before anything else, so no card reported done is damaged and nothing of the failed change
// is left.
TEST_F(CardfileTest, FailedLoggedChangeOnAFailingDiskDamagesNoCardReportedDone)
{
    flush_changes();
    auto run = [&](const kernel::FaultPlan& plan, const std::string& context) {
        for (const char* f : { "W.CRD", "W.~CT", "W.~CJ", "W.~CL" })
            std::filesystem::remove(host(f));
        void* h = new_handle();
        ASSERT_EQ(open(h, 257, "C:\\W.CRD"), 1) << context;
        for (int32_t n : { 1, 2, 3 }) {
            ASSERT_EQ(go(h, 4), 2) << context;
            ASSERT_EQ(add(h, n, "card " + std::to_string(n), { static_cast<int16_t>(n) }), 1) << context;
        }
        kernel::FaultFileSystem faults;
        faults.set_plan(plan);
        {
            kernel::ScopedFileSystem scope(faults);
            if (go(h, 4) == 2) {
                EXPECT_NE(add(h, 4, "card 4", { 4 }), 1) << context;
            }
        }
        ASSERT_EQ(go(h, 4), 2) << context;
        ASSERT_EQ(add(h, 5, "card 5", { 5 }), 1) << context;
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1) << context;
        ASSERT_EQ(open(h, 257, "C:\\W.CRD"), 1) << context;
        std::vector<std::string> names;
        for (uint32_t n = 1; n <= HandleView(h).card_count(); ++n) {
            ASSERT_EQ(go(h, 5, n), 1) << context;
            ASSERT_EQ(op(RETRIEVE_CARD, h), 1) << context;
            names.push_back(m_card.get_name() + " " + std::to_string(m_card.get_draws().at(0)));
        }
        EXPECT_EQ(names, (std::vector<std::string> { "card 1 1", "card 2 2", "card 3 3", "card 5 5" })) << context;
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1) << context;
    };
    for (uint32_t first = 1; first <= 8; ++first) {
        kernel::FaultPlan plan;
        plan.writes = kernel::FaultTrigger { first, 1000, EIO };
        run(plan, "writes failing from write " + std::to_string(first));
    }
    for (uint64_t room = 0; room <= 300; room += 20) {
        kernel::FaultPlan plan;
        plan.disk_full_after_bytes = room;
        run(plan, "disk full after " + std::to_string(room) + " bytes");
    }
}

// A commit log left by a program that died describes its cardfile only: a cardfile created at the path
// afterwards, replacing it or after it was removed, starts empty.
TEST_F(CardfileTest, CardfileCreatedOverALeftLogStartsEmpty)
{
    flush_changes();
    for (bool replace : { true, false }) {
        std::string context = replace ? "replaced" : "removed, then created";
        void* h = new_handle();
        ASSERT_EQ(open(h, 257, "C:\\S.CRD"), 1) << context;
        for (int32_t n : { 1, 2, 3 }) {
            ASSERT_EQ(go(h, 4), 2) << context;
            ASSERT_EQ(add(h, n, std::to_string(n)), 1) << context;
        }
        abandon(h);
        ASSERT_TRUE(host_exists("S.~CL")) << context;
        if (!replace)
            for (const char* f : { "S.CRD", "S.~CT", "S.~CJ" })
                std::filesystem::remove(host(f));
        void* next = new_handle();
        ASSERT_EQ(open(next, replace ? 0x0103 : 257, "C:\\S.CRD"), 1) << context;
        EXPECT_EQ(HandleView(next).card_count(), 0u) << context;
        ASSERT_EQ(op(CLOSE_CARDFILE, next), 1) << context;
        EXPECT_FALSE(host_exists("S.~CL")) << context;
        ASSERT_EQ(open(next, 257, "C:\\S.CRD"), 1) << context;
        EXPECT_EQ(HandleView(next).card_count(), 0u) << context;
        ASSERT_EQ(op(CLOSE_CARDFILE, next), 1) << context;
        std::filesystem::remove(host("S.CRD"));
    }
}

TEST_F(CardfileTest, FailingLockGivesLockedAndChangesNothing)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 0x0301, "C:\\L.CRD"), 1);
    ASSERT_EQ(add(h, 1, "one"), 1);
    kernel::FaultFileSystem faults;
    kernel::FaultPlan plan;
    plan.locks = kernel::FaultTrigger { 1, 100000, EIO }; // not a lock violation: no retry helps
    faults.set_plan(plan);
    {
        kernel::ScopedFileSystem scope(faults);
        EXPECT_EQ(add(h, 2, "two"), 9);
        EXPECT_EQ(op(RETRIEVE_CARD, h), 9);
        EXPECT_EQ(op(DELETE_CARD, h), 9);
        EXPECT_EQ(faults.lock_calls(), 3u);
    }
    EXPECT_EQ(HandleView(h).card_count(), 1u);
    EXPECT_EQ(header_u32("L.CRD", kHeaderCardCount), 1u);
}

} // namespace
} // namespace cardfile
