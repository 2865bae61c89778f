/*
 * Checks that a failure built by Status::dos keeps its operation, path and DOS error through TRY.
 * It also checks that failures from the factories stay recognisable without an error code, with
 * long paths cut to fit.
 */
#include "runtime/status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kernel::DosError;
using tav::Operation;
using tav::Result;
using tav::Status;

Result<int> size_of_table(bool fail)
{
    if (fail)
        return Status::dos(Operation::OpenFile, "C:\\GAMES\\LOTTO.~CT", DosError::LockViolation);
    return 12;
}

Status twice_the_size(bool fail, int& out)
{
    // TRY returns the failing Status before out is assigned, so out stays 0 on the failing call.
    TRY(int size, size_of_table(fail));
    out = size * 2;
    return {};
}

TEST(Status, FailureKeepsOperationPathAndDosErrorThroughTry)
{
    int out = 0;
    Status failed = twice_the_size(true, out);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.operation(), Operation::OpenFile);
    EXPECT_TRUE(failed.is(DosError::LockViolation));
    // The test pins LockViolation to the numeric code 33.
    EXPECT_EQ(failed.code(), 33);
    EXPECT_STREQ(failed.path(), "C:\\GAMES\\LOTTO.~CT");
    EXPECT_EQ(out, 0);

    EXPECT_TRUE(twice_the_size(false, out).ok());
    EXPECT_EQ(out, 24);
}

TEST(Status, AFailureWithoutACodeIsStillAFailureAndLongPathsAreCut)
{
    std::string long_path(300, 'A');
    // DosError::None still makes a failure, so ok() is false.
    Status s = Status::dos(Operation::WriteFile, long_path.c_str(), DosError::None);
    EXPECT_FALSE(s.ok());
    // A 300-character path keeps kPathCapacity - 1 characters, one short of the capacity.
    EXPECT_EQ(std::string(s.path()).size(), Status::kPathCapacity - 1);
    EXPECT_TRUE(Status::damaged(Operation::CheckHeader).is(DosError::InvalidData));
    EXPECT_STREQ(Status::damaged(Operation::CheckHeader).path(), "");
    EXPECT_STREQ(tav::describe(Operation::Journal), "keeping the change journal");
}

} // namespace
