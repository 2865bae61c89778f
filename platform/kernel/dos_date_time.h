// File dates and times in the packed form DOS keeps in directory entries:
//   date = (year - 1980) << 9 | month << 5 | day        (years 1980 to 2107)
//   time = hour << 11 | minute << 5 | second / 2        (seconds in units of two)
// They are local times, as DOS keeps them.
#pragma once

#include <cstdint>

namespace kernel {

struct DosDateTime {
    uint16_t date = 0;
    uint16_t time = 0;

    bool operator==(const DosDateTime&) const = default;
};

struct CalendarTime {
    int year = 1980;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0; // even: the packed form keeps units of two seconds
};

DosDateTime pack_dos_date_time(const CalendarTime& when);
CalendarTime unpack_dos_date_time(DosDateTime packed);

// From host seconds since the epoch, in local time. Times before 1980 become 1 January 1980, 00:00,
// and times after 2107 the last second DOS can hold, since the packed form has no place for them.
DosDateTime dos_date_time_of(int64_t host_seconds);
// To host seconds since the epoch; -1 when the fields name no real day (month 13, 30 February).
int64_t host_seconds_of(DosDateTime packed);

} // namespace kernel
