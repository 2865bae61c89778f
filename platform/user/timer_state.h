// The timers' part of the window manager's state. Owned by timers.cpp; the other files reach it
// through the timer functions of window_internal.h.
#pragma once

#include "platform/user/user.h"

#include <vector>

namespace user {

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT interval = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
    bool system = false;
};

struct TimerState {
    std::vector<Timer> timers;
};

TimerState& timer_state();

} // namespace user
