// The clock: the tick count, the BIOS clock count and the DOS date and time all read one Clock, so that
// tests can put a ManualClock in its place and see exact values.
//
// One thread: the installed clock is changed and used from the program's thread only.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace kernel {

// A local date and time of day.
struct LocalTime {
    uint16_t year = 1980;
    uint8_t month = 1;   // 1 to 12
    uint8_t day = 1;     // 1 to 31
    uint8_t weekday = 2; // 0 = Sunday
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint16_t millisecond = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the system started; never goes back.
    virtual uint64_t milliseconds() = 0;
    // The local date and time now.
    virtual LocalTime local_time() = 0;
};

// A clock that moves only when told, for tests. Each read of milliseconds() can also move it on by a
// set step, so that code that waits for the tick count to advance finishes under it.
class ManualClock : public Clock {
public:
    uint64_t milliseconds() override;
    LocalTime local_time() override;

    void set_milliseconds(uint64_t ms) { m_milliseconds = ms; }
    // Sets the local date and time; the weekday is worked out from the date.
    void set_local_time(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second,
        uint16_t millisecond = 0);
    // Moves both the tick count and the local time on.
    void advance(uint64_t ms);
    void set_step_per_read(uint32_t ms) { m_step = ms; }

private:
    uint64_t m_milliseconds = 0;
    int64_t m_local_ms = 0; // local time as milliseconds since 1 January 1970, 00:00
    uint32_t m_step = 0;
};

// The clock in use: the host's, unless a test installed another.
Clock& clock();
// Installs a clock (null puts the host's back) and returns the one installed before. The caller keeps
// ownership and must restore the previous one before destroying its own.
Clock* set_clock(Clock* clock);

// Installs a clock for the life of a scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : m_previous(set_clock(&clock)) { }
    ~ScopedClock() { set_clock(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

// The BIOS clock count: timer ticks since midnight at 1193180 / 65536 (about 18.2) per second.
uint32_t bios_tick_count();

// What DOS reports as the date and the time of day.
struct DosDate {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t weekday = 0; // 0 = Sunday
};
struct DosTime {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};
DosDate dos_get_date();
DosTime dos_get_time();

} // namespace kernel

// Milliseconds since the system started, wrapping at 32 bits (after about 49.7 days).
DWORD GetTickCount();
// The same count under its older name.
DWORD GetCurrentTime();
