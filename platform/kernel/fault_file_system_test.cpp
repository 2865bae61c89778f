/*
 * Checks that faults injected below the DOS file API reach its callers. A full disk shows up as a
 * short count with DiskFull, and failing opens, reads and locks show up as DOS errors. The wrapper
 * stops applying once its scope ends. Each test installs the fixture's FaultFileSystem with
 * ScopedFileSystem.
 */
#include "platform/kernel/fault_file_system.h"

#include "platform/kernel/byte_range_locks.h"
#include "platform/kernel/dos_file_api.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/dos_test_drive.h"

#include <gtest/gtest.h>

using namespace kernel;

class FaultInjection : public DosTestDrive {
protected:
    FaultFileSystem m_faults;
};

TEST_F(FaultInjection, AFullDiskMakesWritesShortAndTheCallerSeesIt)
{
    ScopedFileSystem installed(m_faults);
    FaultPlan plan;
    plan.disk_full_after_bytes = 10;
    m_faults.set_plan(plan);
    auto file = dos_create("C:\\FULL.CRD", 0);
    ASSERT_TRUE(file.ok());
    // Six of the ten bytes are used, so the next write of eight has room for four.
    EXPECT_EQ(*dos_write(*file, "abcdef", 6), 6u);
    // Clearing the last error first means DiskFull below can only come from the short write.
    set_last_dos_error(DosError::None);
    auto short_write = dos_write(*file, "ghijklmn", 8);
    ASSERT_TRUE(short_write.ok()) << "a full disk is a short count, as DOS reports it";
    EXPECT_EQ(*short_write, 4u);
    EXPECT_EQ(last_dos_error(), DosError::DiskFull);
    // The budget is spent, so this write stores nothing.
    EXPECT_EQ(_lwrite(*file, "xyz", 3), 0u);
    (void)dos_close(*file);
    EXPECT_EQ(file_text("FULL.CRD"), "abcdefghij");
}

TEST_F(FaultInjection, FailingReadsOpensAndLocksReachTheCallerAsDosErrors)
{
    // Made before the wrapper is installed, so its calls do not count toward the plan.
    make_file("sick.crd", "0123456789");
    ScopedFileSystem installed(m_faults);
    FaultPlan plan;
    plan.reads = FaultTrigger { 2, 1, EIO };
    // Lock calls 1 and 2 fail with EAGAIN, which reaches the caller as LockViolation.
    plan.locks = FaultTrigger { 1, 2, EAGAIN };
    plan.opens = FaultTrigger { 2, 1, EMFILE };
    m_faults.set_plan(plan);
    const DosOpenMode shared { DosAccess::ReadWrite, DosShare::DenyNone };

    auto file = dos_open("C:\\sick.crd", shared);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(dos_open("C:\\sick.crd", shared).error(), DosError::TooManyOpenFiles) << "the second open fails";
    char buffer[4];
    EXPECT_EQ(*dos_read(*file, buffer, 4), 4u);
    EXPECT_EQ(dos_read(*file, buffer, 4).error(), DosError::ReadFault);
    EXPECT_EQ(*dos_read(*file, buffer, 4), 4u) << "only the second read fails";

    EXPECT_EQ(dos_lock(*file, 0, 10).error(), DosError::LockViolation);
    EXPECT_EQ(dos_lock(*file, 0, 10).error(), DosError::LockViolation);
    EXPECT_TRUE(dos_lock(*file, 0, 10).ok()) << "the third attempt gets the lock";
    EXPECT_EQ(m_faults.lock_calls(), 3u);
    EXPECT_TRUE(dos_unlock(*file, 0, 10).ok());
}

TEST_F(FaultInjection, TheWrapperIsRemovedWithItsScope)
{
    {
        ScopedFileSystem installed(m_faults);
        EXPECT_EQ(&file_system(), &m_faults);
    }
    EXPECT_NE(&file_system(), &m_faults);
    FaultPlan plan;
    plan.writes = FaultTrigger { 1, 100, EIO };
    // Writes 1 to 100 would fail, but this plan is set on a wrapper that is no longer installed.
    m_faults.set_plan(plan);
    auto file = dos_create("C:\\fine.txt", 0);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(*dos_write(*file, "ok", 2), 2u) << "the plan no longer applies";
}
