/*
 * Checks dos_lock and dos_unlock on a 64-byte file: exclusion between handles of one program, the
 * overlap and exact-unlock rules within one handle, a retry loop, locks dropped on close, and
 * exclusion of a forked process. Every handle is opened read-write with deny-none sharing, so only
 * locks can refuse a request.
 */
#include "platform/kernel/byte_range_locks.h"

#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/dos_test_drive.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace kernel;

class ByteRangeLocking : public DosTestDrive {
protected:
    HFILE open_shared()
    {
        auto file = dos_open("C:\\LOTTO.CRD", DosOpenMode { DosAccess::ReadWrite, DosShare::DenyNone });
        EXPECT_TRUE(file.ok()) << file.code();
        // On a failed open the test goes on with handle -1, so the later calls report errors of
        // their own.
        return file.ok() ? *file : HFILE(-1);
    }

    void SetUp() override
    {
        DosTestDrive::SetUp();
        make_file("lotto.crd", std::string(64, 'c'));
    }
};

TEST_F(ByteRangeLocking, TwoHandlesOfOneProgramExcludeEachOther)
{
    HFILE a = open_shared();
    HFILE b = open_shared();
    // The lock reaches far past the 64-byte end of the file. b's own list is empty, so the refusal
    // of b's range comes from the host.
    ASSERT_TRUE(dos_lock(a, 0, 0x7FFFFFFF).ok());
    EXPECT_EQ(dos_lock(b, 0x10, 12).error(), DosError::LockViolation);
    EXPECT_EQ(last_dos_error(), DosError::LockViolation);
    ASSERT_TRUE(dos_unlock(a, 0, 0x7FFFFFFF).ok());
    EXPECT_TRUE(dos_lock(b, 0x10, 12).ok());
    // b holds 0x10 through 0x1B, so 0x1C is the first byte after it and 0x1B is its last byte.
    EXPECT_TRUE(dos_lock(a, 0x1C, 4).ok()) << "adjacent ranges do not overlap";
    EXPECT_EQ(dos_lock(a, 0x1B, 1).error(), DosError::LockViolation);
}

TEST_F(ByteRangeLocking, AHandleCannotLockOverItsOwnRangeAndMustUnlockExactly)
{
    HFILE a = open_shared();
    ASSERT_TRUE(dos_lock(a, 100, 20).ok());
    EXPECT_EQ(dos_lock(a, 110, 20).error(), DosError::LockViolation) << "overlap within one handle";
    ASSERT_TRUE(dos_lock(a, 120, 10).ok());
    struct Case {
        uint32_t offset, length;
    } wrong[] = { { 100, 30 }, { 100, 10 }, { 105, 15 }, { 0, 1 } };
    for (const auto& c : wrong)
        EXPECT_EQ(dos_unlock(a, c.offset, c.length).error(), DosError::LockViolation) << c.offset << "+" << c.length;
    // Unlocking in a different order from locking is accepted.
    EXPECT_TRUE(dos_unlock(a, 120, 10).ok());
    EXPECT_TRUE(dos_unlock(a, 100, 20).ok());
    EXPECT_EQ(dos_unlock(a, 100, 20).error(), DosError::LockViolation) << "already unlocked";
    // No handle 77 is open in this test.
    EXPECT_EQ(dos_lock(HFILE(77), 0, 1).error(), DosError::InvalidHandle);
}

TEST_F(ByteRangeLocking, ARetryLoopSeesLockViolationUntilTheOtherUnlocks)
{
    HFILE holder = open_shared();
    HFILE waiter = open_shared();
    ASSERT_TRUE(dos_lock(holder, 0, 26).ok());
    int attempts = 0;
    int refusals = 0;
    for (; attempts < 10; ++attempts) {
        auto locked = dos_lock(waiter, 0, 26);
        if (locked.ok())
            break;
        EXPECT_EQ(locked.error(), DosError::LockViolation);
        ++refusals;
        // The holder unlocks after the third refusal, so attempt 3 succeeds and the loop breaks
        // before the counter moves on.
        if (attempts == 2) {
            ASSERT_TRUE(dos_unlock(holder, 0, 26).ok());
        }
    }
    EXPECT_EQ(refusals, 3);
    EXPECT_EQ(attempts, 3);
}

TEST_F(ByteRangeLocking, ClosingAHandleDropsItsLocksOnly)
{
    HFILE a = open_shared();
    HFILE b = open_shared();
    HFILE c = open_shared();
    ASSERT_TRUE(dos_lock(a, 0, 10).ok());
    ASSERT_TRUE(dos_lock(b, 20, 10).ok());
    ASSERT_TRUE(dos_close(a).ok());
    EXPECT_TRUE(dos_lock(c, 0, 10).ok());
    EXPECT_EQ(dos_lock(c, 20, 10).error(), DosError::LockViolation) << "b's lock stays";
}

TEST_F(ByteRangeLocking, AnotherProcessIsExcludedByOurLock)
{
    HFILE a = open_shared();
    ASSERT_TRUE(dos_lock(a, 0, 0x1A).ok());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A handle of the child's own, on an open file description of its own.
        auto file = dos_open("C:\\LOTTO.CRD", DosOpenMode { DosAccess::ReadWrite, DosShare::DenyNone });
        if (!file)
            _exit(10);
        auto inside = dos_lock(*file, 0x10, 4);
        auto outside = dos_lock(*file, 0x1A, 4);
        // Exits with 0 only when the range inside the parent's 0 to 0x19 lock is refused and the
        // adjacent range at 0x1A is granted. _exit ends the child without running exit-time
        // handlers.
        _exit(!inside.ok() && inside.error() == DosError::LockViolation && outside.ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child should see 33 inside the locked range only";
    // The child's locks ended with it: the whole range is ours to extend.
    EXPECT_TRUE(dos_lock(a, 0x1A, 4).ok());
}
