// Timers: each belongs to a window and a number (or, without a window, to its procedure). A due timer
// gives one WM_TIMER when the queue has nothing else, as on the system: timer messages are not queued,
// so a slow loop sees one message for several missed periods.
#include "platform/kernel/segments.h"
#include "platform/user/timer_state.h"
#include "platform/user/window_internal.h"

#include <limits>

namespace user {

namespace {

// The system stands in for one with a fixed number of timers.
constexpr size_t kMaxTimers = 32;

} // namespace

bool next_timer_message(MSG& msg, HWND filter, UINT first, UINT last, bool remove)
{
    uint64_t now = now_ms();
    Timer* best = nullptr;
    for (Timer& t : timer_state().timers) {
        if (t.due > now)
            continue;
        MSG probe {};
        probe.hwnd = t.hwnd;
        probe.message = WM_TIMER;
        if (!message_passes(probe, filter, first, last))
            continue;
        if (!best || t.due < best->due)
            best = &t;
    }
    if (!best)
        return false;
    msg = {};
    msg.hwnd = best->hwnd;
    msg.message = WM_TIMER;
    msg.wParam = static_cast<WPARAM>(best->id);
    msg.lParam = best->proc ? static_cast<LPARAM>(kernel::far_proc(best->proc)) : 0;
    msg.time = static_cast<DWORD>(now);
    msg.pt = mouse_position();
    if (remove)
        best->due = now + best->interval;
    return true;
}

uint64_t next_timer_due()
{
    uint64_t due = std::numeric_limits<uint64_t>::max();
    for (const Timer& t : timer_state().timers)
        due = std::min(due, t.due);
    return due;
}

void kill_window_timers(HWND hwnd)
{
    std::erase_if(timer_state().timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

} // namespace user

using namespace user;

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc)
{
    TimerState& ts = timer_state();
    if (hwnd && !find_window(hwnd))
        return 0;
    if (!hwnd && !proc)
        return 0;
    UINT interval = elapse ? elapse : 1;
    if (hwnd) {
        for (Timer& t : ts.timers) {
            if (t.hwnd == hwnd && t.id == id) {
                t.interval = interval;
                t.due = now_ms() + interval;
                t.proc = proc;
                return id ? id : 1;
            }
        }
    } else {
        // A timer without a window gets a number of its own.
        id = 1;
        for (bool taken = true; taken;) {
            taken = false;
            for (const Timer& t : ts.timers)
                if (!t.hwnd && t.id == id) {
                    taken = true;
                    ++id;
                }
        }
    }
    if (ts.timers.size() >= kMaxTimers)
        return 0;
    ts.timers.push_back(Timer { hwnd, id, interval, now_ms() + interval, proc, false });
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id)
{
    TimerState& ts = timer_state();
    for (auto it = ts.timers.begin(); it != ts.timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            ts.timers.erase(it);
            return 1;
        }
    }
    return 0;
}
