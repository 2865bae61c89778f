/*
 * Supplies the tick count, the local date and time, and the values derived from them, through one
 * replaceable Clock. HostClock measures ticks on a steady clock from its construction and reads
 * local time from the system clock. ManualClock keeps a tick count and a local time in
 * milliseconds since 1970, which local_time_of turns into calendar fields. clock() returns the
 * installed clock or the host one, and every reader below goes through it.
 */
#include "platform/kernel/clock.h"

#include <chrono>
#include <ctime>

namespace kernel {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar, and back (the usual
// era-based conversion, exact for every year the run time can name).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
    // Counting the year from March puts the leap day at its end, so January and February belong to
    // the year before.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    auto yoe = static_cast<unsigned>(y - era * 400);
    // The day of that March-based year: 1 March gives 0, and 1 January gives (153*10+2)/5 = 306.
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

LocalTime local_time_of(int64_t local_ms)
{
    // Floor division, so times before 1970 fall on the right day: -1 gives days -1 and in_day
    // 86399999, which is 23:59:59.999 on 31 December 1969.
    int64_t days = local_ms >= 0 ? local_ms / kMsPerDay : (local_ms - kMsPerDay + 1) / kMsPerDay;
    int64_t in_day = local_ms - days * kMsPerDay;

    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);

    LocalTime t;
    t.year = static_cast<uint16_t>(y);
    t.month = static_cast<uint8_t>(m);
    t.day = static_cast<uint8_t>(d);
    // 1 January 1970 was a Thursday.
    t.weekday = static_cast<uint8_t>(((days % 7) + 7 + 4) % 7);
    t.hour = static_cast<uint8_t>(in_day / 3600000);
    t.minute = static_cast<uint8_t>(in_day / 60000 % 60);
    t.second = static_cast<uint8_t>(in_day / 1000 % 60);
    t.millisecond = static_cast<uint16_t>(in_day % 1000);
    return t;
}

class HostClock : public Clock {
public:
    uint64_t milliseconds() override
    {
        // Counts from the moment host_clock() first built the host clock.
        auto elapsed = std::chrono::steady_clock::now() - m_start;
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

    LocalTime local_time() override
    {
        auto now = std::chrono::system_clock::now();
        std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        // Before the epoch the remainder can be negative, which the millisecond field clamps to 0.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm local {};
        ::localtime_r(&seconds, &local);
        LocalTime t;
        t.year = static_cast<uint16_t>(local.tm_year + 1900);
        t.month = static_cast<uint8_t>(local.tm_mon + 1);
        t.day = static_cast<uint8_t>(local.tm_mday);
        t.weekday = static_cast<uint8_t>(local.tm_wday);
        t.hour = static_cast<uint8_t>(local.tm_hour);
        t.minute = static_cast<uint8_t>(local.tm_min);
        // A leap second reads as the last second of its minute, as DOS knew no 60th second.
        t.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
        t.millisecond = static_cast<uint16_t>(ms < 0 ? 0 : ms);
        return t;
    }

private:
    // The system started, as far as the run time can tell, when the clock was first used.
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

Clock*& installed()
{
    // Null means no clock is installed and the host's is used.
    static Clock* current = nullptr;
    return current;
}

HostClock& host_clock()
{
    static HostClock host;
    return host;
}

} // namespace

uint64_t ManualClock::milliseconds()
{
    // Returns the value before the step: with a step of 5 from 0, reads give 0, 5, 10. The step
    // also moves the local time on.
    uint64_t now = m_milliseconds;
    if (m_step)
        advance(m_step);
    return now;
}

LocalTime ManualClock::local_time() { return local_time_of(m_local_ms); }

void ManualClock::set_local_time(
    uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second, uint16_t millisecond)
{
    // The terms are 64-bit, so set_local_time(1970, 1, 2, 0, 0, 0) gives 86400000.
    m_local_ms = days_from_civil(year, month, day) * kMsPerDay + hour * 3600000LL + minute * 60000LL + second * 1000LL
        + millisecond;
}

void ManualClock::advance(uint64_t ms)
{
    m_milliseconds += ms;
    m_local_ms += static_cast<int64_t>(ms);
}

Clock& clock()
{
    Clock* current = installed();
    return current ? *current : host_clock();
}

Clock* set_clock(Clock* replacement)
{
    // The previous clock is handed back so that ScopedClock can restore it.
    Clock* previous = installed();
    installed() = replacement;
    return previous;
}

uint32_t bios_tick_count()
{
    LocalTime t = clock().local_time();
    // Only the time of day counts, so the count restarts at midnight: 12:00:00.000 gives 43200000
    // ms, which is 786522 ticks.
    uint64_t ms = t.hour * 3600000ULL + t.minute * 60000ULL + t.second * 1000ULL + t.millisecond;
    // The timer chip counts 1193180 Hz and the BIOS counts one tick every 65536 of its counts.
    return static_cast<uint32_t>(ms * 1193180ULL / (65536ULL * 1000ULL));
}

DosDate dos_get_date()
{
    LocalTime t = clock().local_time();
    return DosDate { t.year, t.month, t.day, t.weekday };
}

DosTime dos_get_time()
{
    LocalTime t = clock().local_time();
    // Milliseconds are truncated to hundredths: 999 gives 99.
    return DosTime { t.hour, t.minute, t.second, static_cast<uint8_t>(t.millisecond / 10) };
}

} // namespace kernel

// Keeps the low 32 bits, so 2^32 ms reads as 0 again.
DWORD GetTickCount() { return static_cast<DWORD>(kernel::clock().milliseconds() & 0xFFFFFFFFu); }

DWORD GetCurrentTime() { return GetTickCount(); }
