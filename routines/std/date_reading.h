// Day numbers and the reader of date texts, shared by the date routines and the date reader's fuzz
// target.
#pragma once

#include <cstdint>

namespace baslib {

struct CivilDate {
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
};

// The day number (Julian day number of the proleptic Gregorian calendar) of a date, and back.
int32_t day_number(int32_t day, int32_t month, int32_t year);
CivilDate date_of_day_number(int32_t n);

// A date read from a text in the order given (1 month day year; 3 year month day; others day month
// year). parts_read is false when a part could not be read; valid tells whether the day fits the
// month (29 February in every year divisible by 4).
struct DateRead {
    CivilDate date;
    bool parts_read = false;
    bool valid = false;
};
DateRead read_date_text(const char* text, uint8_t order);

} // namespace baslib
