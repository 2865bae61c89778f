// The message queue: posted messages in the order of posting, the quit flag, input turned into
// messages when it is read, paint messages for windows with something to paint, and timer messages
// when timers are due, in that order of priority, as the system hands them out. Sent messages are
// calls of the window procedure on the one thread.
#include "platform/kernel/clock.h"
#include "platform/kernel/segments.h"
#include "platform/user/first_frame.h"
#include "platform/user/queue_state.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_manager.h"

#include <algorithm>
#include <limits>

namespace user {

namespace {

constexpr size_t kMaxPosted = 0x10000;

bool range_has(UINT message, UINT first, UINT last)
{
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

MSG make_msg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m {};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(now_ms());
    m.pt = mouse_position();
    return m;
}

void note_retrieved(const MSG& m)
{
    QueueState& q = queue_state();
    q.message_time = m.time;
    q.message_pos = MAKELONG(static_cast<uint16_t>(m.pt.x), static_cast<uint16_t>(m.pt.y));
}

bool posted_for(HWND filter, UINT first, UINT last)
{
    const std::deque<MSG>& posted = queue_state().posted;
    return std::any_of(
        posted.begin(), posted.end(), [&](const MSG& m) { return message_passes(m, filter, first, last); });
}

// Finds the next message for a loop; waits for one when asked. False only without waiting.
bool next_message(MSG* out, HWND filter, UINT first, UINT last, bool remove, bool wait)
{
    QueueState& q = queue_state();
    State& s = state();
    for (;;) {
        poll_devices();
        caret_blink();
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (!message_passes(*it, filter, first, last))
                continue;
            *out = *it;
            if (remove)
                q.posted.erase(it);
            note_retrieved(*out);
            return true;
        }
        if (q.quit_pending && range_has(WM_QUIT, first, last)) {
            *out = make_msg(0, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0);
            if (remove)
                q.quit_pending = false;
            return true;
        }
        if (next_input_message(*out, filter, first, last, remove)) {
            note_retrieved(*out);
            return true;
        }
        if (range_has(WM_PAINT, first, last)) {
            if (HWND h = next_window_to_paint(filter)) {
                *out = make_msg(h, WM_PAINT, 0, 0);
                return true;
            }
        }
        if (next_timer_message(*out, filter, first, last, remove)) {
            note_retrieved(*out);
            return true;
        }
        // Reading input may have posted messages (a closed display asks its windows to close): they are
        // handed out now rather than after the next input.
        if (posted_for(filter, first, last) || (q.quit_pending && range_has(WM_QUIT, first, last)))
            continue;
        present_changes(false);
        if (!wait)
            return false;
        present_changes(true);
        note_waiting_for_input();
        uint64_t due = next_timer_due();
        // The caret's blinking only matters to a display someone looks at.
        if (current_backend().has_viewer())
            due = std::min(due, caret_next_blink());
        uint32_t timeout = backend::Backend::kInfinite;
        if (due != std::numeric_limits<uint64_t>::max()) {
            uint64_t now = now_ms();
            timeout = due <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(due - now, 0x7FFFFFFF));
        }
        if (s.backend->wait(timeout) == backend::WaitResult::Idle) {
            // The headless screen has no more input and nothing is due: the user has left, so the
            // program is asked to quit rather than wait for ever.
            q.quit_pending = true;
            q.quit_code = 0;
        }
    }
}

} // namespace

bool message_passes(const MSG& msg, HWND filter, UINT first, UINT last)
{
    if (filter && msg.hwnd != filter)
        return false;
    return range_has(msg.message, first, last);
}

LRESULT call_proc(Window& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    QueueState& q = queue_state();
    WNDPROC proc = w.proc;
    HWND h = w.handle;
    ++q.send_depth;
    LRESULT r = proc ? proc(h, message, wParam, lParam) : 0;
    --q.send_depth;
    return r;
}

void post_first(const MSG& msg) { queue_state().posted.push_front(msg); }

LRESULT send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    return call_proc(*w, message, wParam, lParam);
}

} // namespace user

using namespace user;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = state();
    if (hwnd == HWND_BROADCAST) {
        Window* d = find_window(s.desktop);
        std::vector<HWND> tops = d ? d->children : std::vector<HWND> {};
        for (HWND h : tops)
            send(h, message, wParam, lParam);
        return 0;
    }
    return send(hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    QueueState& q = queue_state();
    State& s = state();
    if (hwnd == HWND_BROADCAST) {
        Window* d = find_window(s.desktop);
        std::vector<HWND> tops = d ? d->children : std::vector<HWND> {};
        for (HWND h : tops)
            PostMessage(h, message, wParam, lParam);
        return 1;
    }
    // A message for no window is the task's own; any other must name a window.
    if (hwnd && !find_window(hwnd))
        return 0;
    if (q.posted.size() >= kMaxPosted)
        return 0;
    q.posted.push_back(make_msg(hwnd, message, wParam, lParam));
    return 1;
}

void PostQuitMessage(int16_t exit_code)
{
    QueueState& q = queue_state();
    q.quit_pending = true;
    q.quit_code = exit_code;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last)
{
    MSG m;
    next_message(&m, hwnd, first, last, true, true);
    if (msg)
        *msg = m;
    return m.message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    MSG m;
    if (!next_message(&m, hwnd, first, last, (remove & PM_REMOVE) != 0, false))
        return 0;
    if (msg)
        *msg = m;
    return 1;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        if (auto* proc = kernel::proc_of<void(HWND, UINT, UINT, DWORD)>(static_cast<FarPtr>(msg->lParam))) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    Window* w = find_window(msg->hwnd);
    if (!w)
        return 0;
    return call_proc(*w, msg->message, msg->wParam, msg->lParam);
}

void WaitMessage()
{
    MSG m;
    next_message(&m, 0, 0, 0, false, true);
}

DWORD GetMessagePos() { return queue_state().message_pos; }
LPARAM GetMessageTime() { return static_cast<LPARAM>(queue_state().message_time); }
BOOL InSendMessage() { return 0; }

LRESULT CallWindowProc(FarPtr proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* fn = kernel::proc_of<LRESULT(HWND, UINT, WPARAM, LPARAM)>(proc);
    if (!fn)
        return 0;
    return CallWindowProc(fn, hwnd, message, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    QueueState& q = queue_state();
    if (!proc)
        return 0;
    ++q.send_depth;
    LRESULT r = proc(hwnd, message, wParam, lParam);
    --q.send_depth;
    return r;
}

DWORD GetQueueStatus(UINT flags)
{
    poll_devices();
    constexpr UINT kPost = 0x0008, kTimer = 0x0010, kPaint = 0x0020;
    UINT have = 0;
    if (!queue_state().posted.empty())
        have |= kPost;
    have |= waiting_input_kinds();
    if (next_window_to_paint(0))
        have |= kPaint;
    if (next_timer_due() <= now_ms())
        have |= kTimer;
    have &= flags;
    return MAKELONG(static_cast<uint16_t>(have), static_cast<uint16_t>(have));
}
