/*
 * Converts between calendar fields and the packed DOS date and time words, and between packed
 * words and host epoch seconds through localtime_r and mktime. Conversion from the host clamps to
 * the years the packed form can hold. Conversion to the host refuses fields that name no real
 * moment.
 */
#include "platform/kernel/dos_date_time.h"

#include <ctime>

namespace kernel {

DosDateTime pack_dos_date_time(const CalendarTime& when)
{
    DosDateTime out;
    // The masks keep each field within its bits. For example, 17 June 1995 gives (15 << 9) | (6 <<
    // 5) | 17, which is 0x1ED1.
    out.date = static_cast<uint16_t>(((when.year - 1980) & 0x7F) << 9 | (when.month & 0x0F) << 5 | (when.day & 0x1F));
    // Odd seconds lose one: 33 seconds packs as 16 units and unpacks as 32.
    out.time = static_cast<uint16_t>((when.hour & 0x1F) << 11 | (when.minute & 0x3F) << 5 | ((when.second / 2) & 0x1F));
    return out;
}

CalendarTime unpack_dos_date_time(DosDateTime packed)
{
    CalendarTime out;
    // The year field has 7 bits, so it covers 1980 to 2107.
    out.year = 1980 + (packed.date >> 9);
    out.month = (packed.date >> 5) & 0x0F;
    out.day = packed.date & 0x1F;
    out.hour = packed.time >> 11;
    out.minute = (packed.time >> 5) & 0x3F;
    out.second = (packed.time & 0x1F) * 2;
    return out;
}

DosDateTime dos_date_time_of(int64_t host_seconds)
{
    time_t t = static_cast<time_t>(host_seconds);
    struct tm local = {};
    // A failed conversion is treated like a time before 1980: the default CalendarTime, 1 January
    // 1980 at 00:00:00, packs to date 0x0021 and time 0.
    if (!localtime_r(&t, &local) || local.tm_year + 1900 < 1980)
        return pack_dos_date_time(CalendarTime {});
    if (local.tm_year + 1900 > 2107)
        return pack_dos_date_time(CalendarTime { 2107, 12, 31, 23, 59, 58 });
    return pack_dos_date_time(CalendarTime {
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec });
}

int64_t host_seconds_of(DosDateTime packed)
{
    CalendarTime when = unpack_dos_date_time(packed);
    // The fields can hold values such as day 0, hour 24 to 31, minute 60 to 63 or second 60 to 62,
    // and none of these name a moment.
    if (when.month < 1 || when.month > 12 || when.day < 1 || when.hour > 23 || when.minute > 59 || when.second > 59)
        return -1;
    struct tm local = {};
    local.tm_year = when.year - 1900;
    local.tm_mon = when.month - 1;
    local.tm_mday = when.day;
    local.tm_hour = when.hour;
    local.tm_min = when.minute;
    local.tm_sec = when.second;
    // -1 lets mktime decide whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    // mktime moves an impossible day (30 February) into the next month; such a date names no day.
    if (t == static_cast<time_t>(-1) || local.tm_mday != when.day || local.tm_mon != when.month - 1)
        return -1;
    return static_cast<int64_t>(t);
}

} // namespace kernel
