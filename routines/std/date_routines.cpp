// Date and time routines: dates as three 32767 numbers, day numbers of the proleptic Gregorian calendar
// for the arithmetic, and date texts in the styles and formats programs show.
#include "platform/kernel/clock.h"
#include "routines/std/baslib.h"
#include "routines/std/date_reading.h"
#include "routines/std/library_frame.h"

#include <cstring>
#include <string>

namespace {

// Checked by day_number: 1 January 1 gives m = 10 and y = 0, so 306 + 1 + 1721119 = 1721426.
constexpr int32_t kFirstDayNumber = 1721426; // 1 January of year 1
constexpr int32_t kLastDayNumber = 13689325; // 31 December 32767
// The longest text, September 30, 32767, has 19 characters and fills it with its terminator.
constexpr size_t kDateTextSize = 20;         // the date text's bytes, terminator included

// Each name ends in a space so named_date can put the day straight after it; the short names are
// cut to three letters and the space is put back.
const char* const kLongMonths[12] = { "January ", "February ", "March ", "April ", "May ", "June ", "July ", "August ",
    "September ", "October ", "November ", "December " };

// Checks each part's range only: 31 February passes, and day_number carries it into March. The
// year is int16_t, so at most 32767.
bool valid_date(int16_t day, int16_t month, int16_t year)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 1;
}

// The last two decimal digits with a leading zero: 5 gives 05, and 1995 % 100 = 95 gives 95.
std::string two_digits(int value)
{
    return std::string { static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10) };
}

// Formats 0 to 2 put the month or day first and 4 to 7 the year first; 3 and every format not
// listed give day, month, two-digit year. The full year is not padded, so 995 stays 995.
std::string numeric_date(int day, int month, int year, char separator, uint8_t format)
{
    std::string s(1, separator);
    std::string dd = two_digits(day), mm = two_digits(month), y = std::to_string(year), yy = two_digits(year % 100);
    switch (format) {
    case 0: return mm + s + dd + s + y;
    case 1: return dd + s + mm + s + y;
    case 2: return mm + s + dd + s + yy;
    case 4:
    case 5: return y + s + mm + s + dd;
    case 6:
    case 7: return yy + s + mm + s + dd;
    default: return dd + s + mm + s + yy;
    }
}

// Same orders as numeric_date with the name in place of the month; the day is unpadded and the
// year-first formats end in a space.
std::string named_date(int day, int year, const std::string& name, uint8_t format)
{
    std::string d = std::to_string(day), y = std::to_string(year), yy = two_digits(year % 100);
    switch (format) {
    case 0: return name + d + ", " + y;
    case 1: return d + " " + name + y;
    case 2: return name + d + ", " + yy;
    case 4:
    case 5: return y + " " + name + d + " ";
    case 6:
    case 7: return yy + " " + name + d + " ";
    default: return d + " " + name + yy;
    }
}

} // namespace

namespace baslib {

int32_t day_number(int32_t day, int32_t month, int32_t year)
{
    // Counts from March: March is month 0, and January and February become months 10 and 11 of the
    // previous year, so a leap day falls at the end of the counted year.
    int32_t m = month > 2 ? month - 3 : month + 9;
    int32_t y = month > 2 ? year : year - 1;
    int32_t c = y / 100;
    int32_t r = y - 100 * c;
    // 146097 days per 400 years give 146097 / 4 per century and 1461 per four years, and (153 * m
    // + 2) / 5 gives the days before month m of the March year, for example 306 for m = 10
    // (January).
    return (146097 * c) / 4 + (1461 * r) / 4 + (153 * m + 2) / 5 + day + 1721119;
}

// Inverts day_number step by step: centuries, then years within the century, then the March-based
// month and day. Worked for 1721426: j = 307, the century is 0 and the year in it 0, the day of
// the year gives m = 10 and d = 1, and m >= 10 turns that into January of year 1.
CivilDate date_of_day_number(int32_t n)
{
    int32_t j = n - 1721119;
    int32_t y = (4 * j - 1) / 146097;
    j = 4 * j - 1 - 146097 * y;
    int32_t d = j / 4;
    j = (4 * d + 3) / 1461;
    d = 4 * d + 3 - 1461 * j;
    d = (d + 4) / 4;
    int32_t m = (5 * d - 3) / 153;
    d = 5 * d - 3 - 153 * m;
    d = (d + 5) / 5;
    y = 100 * y + j;
    // Back from March-based months: 0 to 9 are March to December, while 10 and 11 are January and
    // February of the next year.
    if (m < 10) {
        m += 3;
    } else {
        m -= 9;
        ++y;
    }
    return { d, m, y };
}

} // namespace baslib

extern "C" {

void ASSEMBLE_DATE(
    int16_t day, int16_t month, int16_t year, uint16_t style, uint16_t format, char* text, uint8_t* status, HWND)
{
    // Nothing is written to text when the date or the pointer is rejected.
    if (!valid_date(day, month, year) || text == nullptr) {
        baslib::store_status(status, 2);
        return;
    }
    // Only the low byte of style and format is used.
    auto st = static_cast<uint8_t>(style & 0xFF);
    auto fmt = static_cast<uint8_t>(format & 0xFF);
    std::string out;
    // Style 1 uses dashes and 2 slashes; 3 spells the month out, and every other style uses its
    // first three letters.
    if (st == 1 || st == 2) {
        out = numeric_date(day, month, year, st == 1 ? '-' : '/', fmt);
    } else {
        std::string name = kLongMonths[month - 1];
        if (st != 3)
            name = name.substr(0, 3) + " ";
        out = named_date(day, year, name, fmt);
    }
    baslib::store_text(kDateTextSize, text, out);
    baslib::store_status(status, 1);
}

void UNASSEMBLE_DATE(
    const char* text, uint16_t order, int16_t* day, int16_t* month, int16_t* year, uint8_t* status, HWND)
{
    auto read = baslib::read_date_text(text, static_cast<uint8_t>(order & 0xFF));
    // When a part cannot be read, no output changes. When all three are read they are stored even
    // if the day does not fit the month, and status 2 tells so.
    if (!read.parts_read) {
        baslib::store_status(status, 2);
        return;
    }
    baslib::store_number(day, read.date.day);
    baslib::store_number(month, read.date.month);
    baslib::store_number(year, read.date.year);
    baslib::store_status(status, read.valid ? 1 : 2);
}

void DAYS_BETWEEN_DATES(int16_t day1, int16_t month1, int16_t year1, int16_t day2, int16_t month2, int16_t year2,
    int32_t* days, uint8_t* status, HWND)
{
    if (!valid_date(day1, month1, year1)) {
        baslib::store_status(status, 2);
        return;
    }
    if (!valid_date(day2, month2, year2)) {
        baslib::store_status(status, 3);
        return;
    }
    // A null days pointer is skipped but the status is still set; the result is the first date
    // minus the second.
    if (days)
        *days = baslib::day_number(day1, month1, year1) - baslib::day_number(day2, month2, year2);
    baslib::store_status(status, 1);
}

void GET_NEW_DATE(int16_t day, int16_t month, int16_t year, const int32_t* days, int16_t* new_day, int16_t* new_month,
    int16_t* new_year, uint8_t* status, HWND)
{
    if (!valid_date(day, month, year)) {
        baslib::store_status(status, 2);
        return;
    }
    // Summed in 64 bits so a large days value cannot overflow; a null pointer adds nothing. The
    // date is normalised on the way, so 29 February 1900 plus 0 comes back as 1 March 1900.
    int64_t n = int64_t { baslib::day_number(day, month, year) } + (days ? *days : 0);
    // The result must lie between 1 January 1 and 31 December 32767; outside that range the
    // outputs stay unchanged.
    if (n < kFirstDayNumber || n > kLastDayNumber) {
        baslib::store_status(status, 3);
        return;
    }
    baslib::CivilDate date = baslib::date_of_day_number(static_cast<int32_t>(n));
    baslib::store_number(new_day, date.day);
    baslib::store_number(new_month, date.month);
    baslib::store_number(new_year, date.year);
    baslib::store_status(status, 1);
}

void GET_THE_DATE(int16_t* weekday, int16_t* month, int16_t* day, int16_t* year, HWND)
{
    kernel::DosDate today = kernel::dos_get_date();
    // A weekday of 0 is reported as 7, so Sunday reads 7 and Monday 1.
    baslib::store_number(weekday, today.weekday == 0 ? 7 : today.weekday);
    baslib::store_number(month, today.month);
    baslib::store_number(day, today.day);
    baslib::store_number(year, today.year);
}

void GET_THE_TIME(int16_t* hours, int16_t* minutes, int16_t* seconds, HWND)
{
    kernel::DosTime now = kernel::dos_get_time();
    baslib::store_number(hours, now.hour);
    baslib::store_number(minutes, now.minute);
    baslib::store_number(seconds, now.second);
}

} // extern "C"
