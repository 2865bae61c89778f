// Every routine that locks a shared cardfile gives its lock back on every path: each read or write it
// makes is made to fail in turn, and afterwards another user of the cardfile can lock it as a whole.
#include "routines/std/baslib.h"
#include "routines/std/maintenance_fixture.h"

#include "platform/kernel/fault_file_system.h"
#include "runtime/cardfile/test_disks.h"
#include "runtime/tavlib.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using baslib_test::kListCapacity;
using baslib_test::kTextListHeader;
using baslib_test::names_list;
using cardfile::CardfileTest;
using cardfile::HandleView;

// Counts the reads and writes a routine asks for, failing or not.
class CountingDisk final : public cardfile::PassThroughDisk {
public:
    kernel::HostResult<size_t> read(int fd, void* b, size_t n) override
    {
        ++reads;
        return m_inner.read(fd, b, n);
    }
    kernel::HostResult<size_t> write(int fd, const void* b, size_t n) override
    {
        ++writes;
        return m_inner.write(fd, b, n);
    }
    uint32_t reads = 0;
    uint32_t writes = 0;
};

constexpr const char* kPath = "C:\\GAMES.CRD";
constexpr uint16_t kShared = 0x0301;

class LockReleaseTest : public CardfileTest {
protected:
    void SetUp() override
    {
        CardfileTest::SetUp();
        h = new_handle();
        other = new_handle();
        ASSERT_EQ(open(h, kShared, kPath), 1);
        for (int i = 0; i < 30; ++i) {
            ASSERT_EQ(go(h, 4), 2);
            ASSERT_EQ(add(h, (i * 7) % 30, "card " + std::to_string(i), { static_cast<int16_t>(i) }), 1);
        }
        ASSERT_EQ(go(h, 3), 1);
        ASSERT_EQ(open(other, kShared, kPath), 1);
        keys = names_list({ "Num" });
    }
    void TearDown() override
    {
        TAVDEALLOC(keys);
        CardfileTest::TearDown();
    }

    // Runs the routine with the k-th read (or write) and every later one failing, for k = 1, 2, ...
    // until the routine gets through without meeting a failure.
    void fail_each_call(const char* what, bool writes, const std::function<void()>& routine)
    {
        for (uint32_t k = 1;; ++k) {
            ASSERT_LT(k, 400u) << what;
            kernel::FaultFileSystem faults;
            kernel::FaultPlan plan;
            (writes ? plan.writes : plan.reads) = kernel::FaultTrigger { k, 100000 };
            faults.set_plan(plan);
            bool met = false;
            {
                kernel::ScopedFileSystem failing(faults);
                CountingDisk counting;
                kernel::ScopedFileSystem counted(counting);
                routine();
                met = (writes ? counting.writes : counting.reads) >= k;
            }
            if (HandleView(h).is_open()) {
                EXPECT_EQ(HandleView(h).read_depth(), 0) << what << " failing at " << k;
                EXPECT_EQ(HandleView(h).write_depth(), 0) << what << " failing at " << k;
            }
            uint16_t previous = SET_LOCK_RETRY_COUNT(2);
            EXPECT_EQ(LOCK_CARDFILE_HANDLE(other, 2), 1) << what << " failing at " << k;
            UNLOCK_CARDFILE_HANDLE(other, 2);
            SET_LOCK_RETRY_COUNT(previous);
            if (!met)
                return;
        }
    }
    void* h = nullptr;
    void* other = nullptr;
    uint8_t* keys = nullptr;
};

TEST_F(LockReleaseTest, SearchSortIndexAndIndexSelectionGiveTheirLocksBack)
{
    uint8_t status = 0;
    int32_t number = 0;
    for (bool writes : { false, true }) {
        fail_each_call("find", writes, [&] {
            m_card.set_num(29);
            FIND_CARD_USING_LIST(h, m_card.card, keys, 0, &number, &status, 0);
        });
        fail_each_call(
            "sort", writes, [&] { SORT_A_CARDFILE(h, kTextListHeader, kListCapacity, keys, 0, &status, 0); });
        fail_each_call("index", writes, [&] {
            char name[] = "NUM.IDX";
            INDEX_A_CARDFILE(h, kTextListHeader, kListCapacity, keys, 1, name, &status, 0);
        });
        fail_each_call("select", writes, [&] { SELECT_INDEX(h, "NUM.IDX", &status, 0); });
        fail_each_call("remove", writes, [&] { REMOVE_INDEX(h, "NUM.IDX", &status, 0); });
    }
}

} // namespace
