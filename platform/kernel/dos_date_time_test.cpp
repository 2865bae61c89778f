/*
 * Checks the bit layout of packed dates and times, the loss of odd seconds on a round trip through
 * the host clock, the clamp at both ends of the DOS range, and the refusal of impossible fields.
 */
#include "platform/kernel/dos_date_time.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace kernel;

TEST(DosDateTime, PacksAndUnpacksTheDirectoryEntryFields)
{
    struct Case {
        CalendarTime when;
        uint16_t date;
        uint16_t time;
    } cases[] = {
        { { 1980, 1, 1, 0, 0, 0 }, 0x0021, 0x0000 },
        { { 1995, 6, 17, 13, 45, 30 }, static_cast<uint16_t>((15 << 9) | (6 << 5) | 17),
            static_cast<uint16_t>((13 << 11) | (45 << 5) | 15) },
        { { 2107, 12, 31, 23, 59, 58 }, 0xFF9F, 0xBF7D },
    };
    for (const auto& c : cases) {
        DosDateTime packed = pack_dos_date_time(c.when);
        EXPECT_EQ(packed.date, c.date);
        EXPECT_EQ(packed.time, c.time);
        CalendarTime back = unpack_dos_date_time(packed);
        EXPECT_EQ(back.year, c.when.year);
        EXPECT_EQ(back.month, c.when.month);
        EXPECT_EQ(back.day, c.when.day);
        EXPECT_EQ(back.hour, c.when.hour);
        EXPECT_EQ(back.minute, c.when.minute);
        EXPECT_EQ(back.second, c.when.second);
    }
}

TEST(DosDateTime, HostTimesRoundTripToTwoSeconds)
{
    struct tm local = {};
    local.tm_year = 2024 - 1900;
    // tm_mon counts from 0, so 1 is February, and 2024 has a 29 February.
    local.tm_mon = 1;
    local.tm_mday = 29;
    local.tm_hour = 18;
    local.tm_min = 7;
    local.tm_sec = 33;
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    DosDateTime packed = dos_date_time_of(t);
    CalendarTime when = unpack_dos_date_time(packed);
    EXPECT_EQ(when.year, 2024);
    EXPECT_EQ(when.month, 2);
    EXPECT_EQ(when.day, 29);
    EXPECT_EQ(when.second, 32) << "odd seconds round down";
    // The 33rd second comes back as 32, one second before t.
    EXPECT_EQ(host_seconds_of(packed), t - 1);
}

TEST(DosDateTime, TimesOutsideTheRangeAreClampedAndImpossibleDaysRefused)
{
    // Second 0 is late 1969 or early 1970 in local time; either is before 1980.
    EXPECT_EQ(dos_date_time_of(0), pack_dos_date_time({ 1980, 1, 1, 0, 0, 0 })) << "1970 is before DOS";
    // 2 to the 40th seconds is some 34,800 years after 1970, so the year is clamped to 2107.
    EXPECT_EQ(unpack_dos_date_time(dos_date_time_of(int64_t(1) << 40)).year, 2107);
    EXPECT_EQ(host_seconds_of(pack_dos_date_time({ 2001, 2, 30, 0, 0, 0 })), -1);
    EXPECT_EQ(host_seconds_of(pack_dos_date_time({ 2001, 13, 1, 0, 0, 0 })), -1);
    // All-zero words unpack to month 0 and day 0.
    EXPECT_EQ(host_seconds_of({ 0, 0 }), -1) << "day 0";
    // Hour 24 fits in the 5-bit field but is refused.
    EXPECT_EQ(host_seconds_of(pack_dos_date_time({ 2001, 1, 1, 24, 0, 0 })), -1);
}
