/*
 * Checks the date routines against known dates: day differences across century and leap years,
 * adding days with normalisation and range limits, and every style and format of an assembled date
 * with its 20-byte limit. It also covers reading date texts in all three orders, and the system
 * date and time read through a manual clock installed for the test. Status 1 is success, and 2 or
 * 3 a rejected input. Outputs are seeded with values the routines must leave in place on failure.
 */
#include "platform/kernel/clock.h"
#include "routines/std/baslib.h"
#include "routines/std/date_reading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

TEST(DateRoutines, DayNumbersAcrossCenturiesAndLeapYears)
{
    struct Case {
        int16_t d1, m1, y1, d2, m2, y2;
        int32_t days;
    };
    // Each case is the first date minus the second: 1 March minus 28 February is 1 day in 1900 but
    // 2 in 2000 and 1996. The 31 February case is 0 because day_number carries it to 3 March, and
    // the last case spans the whole range, last day number minus first.
    const Case cases[] = {
        { 1, 1, 1995, 1, 1, 1994, 365 },
        { 1, 1, 1994, 1, 1, 1995, -365 },
        { 1, 3, 1900, 28, 2, 1900, 1 }, // 1900 is no leap year
        { 1, 3, 2000, 28, 2, 2000, 2 }, // 2000 is one
        { 1, 3, 1996, 28, 2, 1996, 2 },
        { 1, 1, 2001, 1, 1, 2000, 366 },
        { 1, 1, 1901, 1, 1, 1900, 365 },
        { 31, 2, 1995, 3, 3, 1995, 0 }, // the day is not checked against the month
        { 31, 12, 32767, 1, 1, 1, 13689325 - 1721426 },
    };
    for (const auto& c : cases) {
        int32_t days = 7;
        uint8_t status = 0;
        DAYS_BETWEEN_DATES(c.d1, c.m1, c.y1, c.d2, c.m2, c.y2, &days, &status, 0);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(days, c.days) << c.d1 << "." << c.m1 << "." << c.y1 << " - " << c.d2 << "." << c.m2 << "." << c.y2;
    }
    int32_t days = 7;
    uint8_t status = 0;
    // Month 13 in the first date gives 2; a day of 0 in the second gives 3 and leaves days at its
    // seed 7.
    DAYS_BETWEEN_DATES(1, 13, 1995, 1, 1, 1995, &days, &status, 0);
    EXPECT_EQ(status, 2);
    DAYS_BETWEEN_DATES(1, 1, 1995, 0, 1, 1995, &days, &status, 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(days, 7);
    // Each day number, the first and last of the range included, must come back unchanged through
    // a date.
    for (int32_t n : { 1721426, 2415021, 2451545, 2451604, 13689325 }) {
        baslib::CivilDate d = baslib::date_of_day_number(n);
        EXPECT_EQ(baslib::day_number(d.day, d.month, d.year), n);
    }
}

TEST(DateRoutines, GetNewDate)
{
    struct Case {
        int16_t d, m, y;
        int32_t add;
        uint8_t status;
        int16_t nd, nm, ny;
    };
    // 29 February 1900 plus 0 days comes back as 1 March because 1900 has no 29 February. Stepping
    // past 31 December 32767 or before 1 January 1 gives 3, and an invalid start gives 2; both
    // leave the outputs at 0.
    const Case cases[] = {
        { 29, 2, 1900, 0, 1, 1, 3, 1900 },
        { 28, 2, 2000, 1, 1, 29, 2, 2000 },
        { 31, 12, 1999, 1, 1, 1, 1, 2000 },
        { 1, 3, 1996, -1, 1, 29, 2, 1996 },
        { 31, 12, 32767, 1, 3, 0, 0, 0 },
        { 1, 1, 1, -1, 3, 0, 0, 0 },
        { 1, 1, 1, 0, 1, 1, 1, 1 },
        { 0, 1, 1995, 0, 2, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        int16_t nd = 0, nm = 0, ny = 0;
        uint8_t status = 0;
        GET_NEW_DATE(c.d, c.m, c.y, &c.add, &nd, &nm, &ny, &status, 0);
        EXPECT_EQ(status, c.status) << c.d << "." << c.m << "." << c.y << " + " << c.add;
        EXPECT_EQ(nd, c.nd);
        EXPECT_EQ(nm, c.nm);
        EXPECT_EQ(ny, c.ny);
    }
}

TEST(DateRoutines, AssembleDateInEveryStyleAndFormat)
{
    struct Case {
        int16_t day, month, year;
        uint16_t style, format;
        const char* text;
    };
    // Style 1 uses dashes and 2 slashes, 3 long month names, and 0 and 4 short ones. Format 9
    // falls back to day, month, two-digit year like 3, years are not padded (995), and the
    // two-digit year of 2005 is 05.
    const Case cases[] = {
        { 5, 1, 1995, 1, 0, "01-05-1995" },
        { 5, 1, 1995, 2, 1, "05/01/1995" },
        { 5, 1, 1995, 1, 2, "01-05-95" },
        { 5, 1, 1995, 1, 3, "05-01-95" },
        { 5, 1, 1995, 1, 9, "05-01-95" },
        { 5, 1, 1995, 1, 4, "1995-01-05" },
        { 5, 1, 1995, 2, 5, "1995/01/05" },
        { 5, 1, 1995, 1, 6, "95-01-05" },
        { 5, 1, 1995, 1, 7, "95-01-05" },
        { 5, 1, 1995, 3, 0, "January 5, 1995" },
        { 5, 1, 1995, 3, 1, "5 January 1995" },
        { 5, 1, 1995, 3, 2, "January 5, 95" },
        { 5, 1, 1995, 3, 3, "5 January 95" },
        { 5, 1, 1995, 3, 4, "1995 January 5 " },
        { 5, 1, 1995, 3, 6, "95 January 5 " },
        { 5, 1, 1995, 0, 0, "Jan 5, 1995" },
        { 5, 1, 1995, 4, 1, "5 Jan 1995" },
        { 5, 1, 2005, 3, 3, "5 January 05" },
        { 5, 1, 995, 1, 0, "01-05-995" },
        { 30, 9, 32767, 3, 0, "September 30, 32767" }, // the longest text fills the 20 bytes
        { 30, 9, 32767, 3, 4, "32767 September 30 " },
        { 5, 1, 995, 1, 4, "995-01-05" },
    };
    for (const auto& c : cases) {
        // 24 bytes filled with '#'; the last four must stay '#', so nothing is written past the 20
        // bytes the routine may use.
        char text[24];
        memset(text, '#', sizeof text);
        uint8_t status = 0;
        ASSEMBLE_DATE(c.day, c.month, c.year, c.style, c.format, text, &status, 0);
        EXPECT_EQ(status, 1);
        EXPECT_STREQ(text, c.text) << "style " << c.style << " format " << c.format;
        EXPECT_EQ(std::string(text + 20, 4), "####");
    }
    // Month 13, day 0, year 0 and day 32 are each rejected with status 2, leaving the text as it
    // was.
    for (auto [d, m, y] : { std::tuple { 5, 13, 1995 }, { 0, 1, 1995 }, { 5, 1, 0 }, { 32, 1, 1995 } }) {
        char text[20] = "unchanged";
        uint8_t status = 0;
        ASSEMBLE_DATE(
            static_cast<int16_t>(d), static_cast<int16_t>(m), static_cast<int16_t>(y), 1, 0, text, &status, 0);
        EXPECT_EQ(status, 2);
        EXPECT_STREQ(text, "unchanged");
    }
}

TEST(DateRoutines, UnassembleDate)
{
    struct Case {
        const char* text;
        uint16_t order;
        uint8_t status;
        int16_t day, month, year; // -1: left unchanged
    };
    // 31/4/1995 is read but gets status 2 because April has 30 days. 3277 is past the highest year
    // read, so no part is stored. In 99999/1/1995 the digits stop at 9999 before the number would
    // pass 65535, and 9999 is no day. A month word needs 3 to 9 letters and is matched by its
    // first three, in any case.
    const Case cases[] = {
        { "5-Jan-1995", 0, 1, 5, 1, 1995 },
        { "05/01/95", 0, 1, 5, 1, 1995 },
        { "January 5, 1995", 1, 1, 5, 1, 1995 },
        { "jan 5 95", 1, 1, 5, 1, 1995 },
        { "JAN 5 95", 1, 1, 5, 1, 1995 },
        { "1995-01-05", 3, 1, 5, 1, 1995 },
        { "31/4/1995", 0, 2, 31, 4, 1995 }, // read, but April has 30 days
        { "29/2/1900", 0, 1, 29, 2, 1900 }, // divisible by 4 is enough here
        { "29/2/1995", 0, 2, 29, 2, 1995 },
        { "5/1/3277", 0, 2, -1, -1, -1 },
        { "5/1/3276", 0, 1, 5, 1, 3276 },
        { "0/1/1995", 0, 2, -1, -1, -1 },
        { "5/13/1995", 0, 2, -1, -1, -1 },
        { "5 September 1995", 0, 1, 5, 9, 1995 },
        { "5 sEPT 1995", 0, 1, 5, 9, 1995 },
        { "5 Septemberx 1995", 0, 2, -1, -1, -1 }, // a word of ten letters names no month
        { "5 Ja 1995", 0, 2, -1, -1, -1 },
        { "5 Foo 1995", 0, 2, -1, -1, -1 },
        { "5 Jan", 0, 2, -1, -1, -1 }, // no year
        { "", 0, 2, -1, -1, -1 },
        { "99999/1/1995", 0, 2, -1, -1, -1 },
    };
    for (const auto& c : cases) {
        int16_t day = -1, month = -1, year = -1;
        uint8_t status = 0;
        UNASSEMBLE_DATE(c.text, c.order, &day, &month, &year, &status, 0);
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(day, c.day) << c.text;
        EXPECT_EQ(month, c.month) << c.text;
        EXPECT_EQ(year, c.year) << c.text;
    }
}

TEST(DateRoutines, SystemDateAndTime)
{
    // The manual clock replaces the system clock while scoped lives, so the routines read the time
    // set on it.
    kernel::ManualClock clock;
    kernel::ScopedClock scoped(clock);
    clock.set_local_time(2026, 12, 13, 14, 25, 36); // a Sunday
    int16_t weekday = 0, month = 0, day = 0, year = 0;
    GET_THE_DATE(&weekday, &month, &day, &year, 0);
    // The first day set is a Sunday, reported as 7; the next day, a Monday, is 1.
    EXPECT_EQ(weekday, 7);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 13);
    EXPECT_EQ(year, 2026);
    clock.set_local_time(2026, 12, 14, 14, 25, 36);
    GET_THE_DATE(&weekday, &month, &day, &year, 0);
    EXPECT_EQ(weekday, 1);
    int16_t h = 0, m = 0, s = 0;
    GET_THE_TIME(&h, &m, &s, 0);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(m, 25);
    EXPECT_EQ(s, 36);
}
