/*
 * Tests the kernel clock services against a ManualClock that a ScopedClock installs for the test's
 * length. While it is installed, tick counts, BIOS ticks and the DOS date and time all follow the
 * time set through set_milliseconds, set_local_time, advance or set_step_per_read. The last two
 * tests install no manual clock and check the same services against the host clock.
 */
#include "platform/kernel/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using kernel::ManualClock;
using kernel::ScopedClock;

TEST(Clock, TickCountIsMillisecondsWrappingAt32Bits)
{
    ManualClock manual;
    ScopedClock scope(manual);
    manual.set_milliseconds(1234);
    EXPECT_EQ(GetTickCount(), 1234u);
    EXPECT_EQ(GetCurrentTime(), 1234u);
    manual.set_milliseconds(0xFFFFFFFFull);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    manual.advance(5);
    // 0xFFFFFFFF plus 5 is 0x100000004; only the low 32 bits are kept, which leaves 4.
    EXPECT_EQ(GetTickCount(), 4u) << "the count wraps after about 49.7 days";
}

TEST(Clock, StepPerReadLetsWaitersFinish)
{
    ManualClock manual;
    ScopedClock scope(manual);
    // Each read of the tick count moves the manual clock on by 5 milliseconds, so a polling loop
    // ends without any call to advance.
    manual.set_step_per_read(5);
    DWORD start = GetTickCount();
    // A wait for 100 milliseconds, as the tone does it, ends under the manual clock.
    int reads = 0;
    // Only the low 16 bits of the difference are compared. Reads after start give differences of
    // 5, 10, ... 95, and then 100 ends the loop, after 19 passes.
    while (static_cast<uint16_t>(GetTickCount() - start) < 100)
        ++reads;
    EXPECT_EQ(reads, 19);
}

TEST(Clock, BiosTicksSinceMidnight)
{
    ManualClock manual;
    ScopedClock scope(manual);
    // The expected counts are the seconds since midnight times 1193180/65536 (about 18.2 ticks a
    // second), rounded down. For example, one hour is 3600 seconds, which gives 65543.
    struct Case {
        uint8_t hour, minute, second;
        uint16_t ms;
        uint32_t ticks;
    } cases[] = {
        { 0, 0, 0, 0, 0 },
        { 0, 0, 1, 0, 18 },
        { 1, 0, 0, 0, 65543 },
        { 12, 0, 0, 0, 786520 },
        { 23, 59, 59, 990, 1573039 },
    };
    for (const Case& c : cases) {
        manual.set_local_time(1994, 12, 24, c.hour, c.minute, c.second, c.ms);
        EXPECT_EQ(kernel::bios_tick_count(), c.ticks) << int(c.hour) << ":" << int(c.minute) << ":" << int(c.second);
    }
}

TEST(Clock, DosDateAndTime)
{
    ManualClock manual;
    ScopedClock scope(manual);
    // Weekdays count from Sunday as 0, as tm_wday does. 24 December 1994 was a Saturday (6), and 1
    // March 1900 was a Thursday (4), because 1900 had no 29 February.
    struct Case {
        uint16_t year;
        uint8_t month, day, weekday;
    } dates[] = {
        { 1994, 12, 24, 6 },
        { 2000, 2, 29, 2 },
        { 1980, 1, 1, 2 },
        { 1900, 3, 1, 4 },
    };
    for (const Case& c : dates) {
        manual.set_local_time(c.year, c.month, c.day, 13, 45, 7, 891);
        kernel::DosDate date = kernel::dos_get_date();
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
        EXPECT_EQ(date.weekday, c.weekday) << c.year << "-" << int(c.month) << "-" << int(c.day);
        kernel::DosTime time = kernel::dos_get_time();
        EXPECT_EQ(time.hour, 13);
        EXPECT_EQ(time.minute, 45);
        EXPECT_EQ(time.second, 7);
        EXPECT_EQ(time.hundredths, 89);
    }

    // Time runs on across midnight and the year's end.
    manual.set_local_time(1999, 12, 31, 23, 59, 59, 995);
    // 23:59:59.995 plus 10 ms is 00:00:00.005 on 1 January 2000, a Saturday, and 5 milliseconds is
    // 0 hundredths.
    manual.advance(10);
    kernel::DosDate date = kernel::dos_get_date();
    EXPECT_EQ(date.year, 2000);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(date.weekday, 6);
    EXPECT_EQ(kernel::dos_get_time().hour, 0);
    EXPECT_EQ(kernel::dos_get_time().hundredths, 0);
}

TEST(Clock, HostClockReadsTheLocalDate)
{
    // A read that straddles a change of second could disagree with localtime in any field, up to
    // the year, so it is tried up to three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::time_t before = std::time(nullptr);
        kernel::DosDate date = kernel::dos_get_date();
        kernel::DosTime time = kernel::dos_get_time();
        if (std::time(nullptr) != before)
            continue; // the second changed while reading; read again
        std::tm local {};
        ::localtime_r(&before, &local);
        EXPECT_EQ(date.year, local.tm_year + 1900);
        EXPECT_EQ(date.month, local.tm_mon + 1);
        EXPECT_EQ(date.day, local.tm_mday);
        EXPECT_EQ(date.weekday, local.tm_wday);
        EXPECT_EQ(time.hour, local.tm_hour);
        EXPECT_EQ(time.minute, local.tm_min);
        return;
    }
    FAIL() << "the second kept changing";
}

TEST(Clock, HostTickCountNeverGoesBack)
{
    DWORD first = GetTickCount();
    DWORD second = GetTickCount();
    EXPECT_GE(second, first);
    EXPECT_LT(second - first, 1000u);
}

} // namespace
