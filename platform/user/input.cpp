// Device events from the backend become input messages when a loop reads them, so that the focus,
// the capture and the window under the mouse are those of that moment, as on the system.
#include "platform/user/input_state.h"
#include "platform/user/window_internal.h"

namespace user {

// Moves every event the backend has ready into device_events, in arrival order; none is turned
// into a message here, since that waits until a loop reads.
void poll_devices()
{
    State& s = state();
    backend::DeviceEvent e;
    while (s.backend->poll(e))
        input_state().device_events.push_back(e);
}

// Queues an input message stamped with the current time and mouse position.
void push_input(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    InputState& in = input_state();
    // Moves that nobody has read yet are merged: only the newest position matters.
    if ((message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) && !in.input.empty()) {
        MSG& last = in.input.back();
        // Merging needs the same kind and the same window. A move for another window, or one
        // queued behind a click, is queued anew, so the order of events is kept.
        if (last.message == message && last.hwnd == hwnd) {
            last.wParam = wParam;
            last.lParam = lParam;
            last.time = static_cast<DWORD>(now_ms());
            last.pt = { in.mouse_x, in.mouse_y };
            return;
        }
    }
    MSG m {};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(now_ms());
    m.pt = { in.mouse_x, in.mouse_y };
    in.input.push_back(m);
}

// Returns the first queued message that passes the filter. If none does, it translates one device
// event and looks again, so events become messages only as a read needs them, with the state of
// that moment. Translated messages that fail the filter stay queued for later reads. Returns false
// once neither queue holds anything that passes. With remove false, the message is left in place.
bool next_input_message(MSG& msg, HWND filter, UINT first, UINT last, bool remove)
{
    InputState& in = input_state();
    State& s = state();
    for (;;) {
        for (auto it = in.input.begin(); it != in.input.end(); ++it) {
            if (!message_passes(*it, filter, first, last))
                continue;
            msg = *it;
            // The erase comes just before the return, so the invalidated iterator is never used
            // again.
            if (remove)
                in.input.erase(it);
            return true;
        }
        if (in.device_events.empty())
            return false;
        backend::DeviceEvent e = in.device_events.front();
        in.device_events.pop_front();
        switch (e.kind) {
        case backend::EventKind::KeyDown:
        case backend::EventKind::KeyUp:
        case backend::EventKind::Char: keyboard_event(e); break;
        case backend::EventKind::MouseMove:
        case backend::EventKind::ButtonDown:
        case backend::EventKind::ButtonUp: mouse_event(e); break;
        case backend::EventKind::Quit: {
            // The display was closed: every top-level window without an owner is asked to close.
            Window* d = find_window(s.desktop);
            if (d)
                for (HWND h : d->children)
                    if (Window* w = find_window(h); w && !w->owner && (w->style & WS_VISIBLE))
                        PostMessage(h, WM_CLOSE, 0, 0);
            break;
        }
        }
    }
}

} // namespace user

namespace user {

POINT mouse_position() { return { input_state().mouse_x, input_state().mouse_y }; }

void place_mouse(int16_t x, int16_t y)
{
    InputState& in = input_state();
    in.mouse_x = x;
    in.mouse_y = y;
}

bool mouse_buttons_swapped() { return input_state().swap_buttons; }

// Drops a destroyed window from capture and from double-click tracking, so no later mouse message
// is aimed at it.
void input_window_gone(HWND hwnd)
{
    InputState& in = input_state();
    if (in.capture == hwnd)
        in.capture = 0;
    if (in.last_click_window == hwnd)
        in.last_click_window = 0;
}

UINT waiting_input_kinds()
{
    // Bits are combined over both queues: for example, a pending key event and a mouse move give
    // 0x0003.
    constexpr UINT kKey = 0x0001, kMouseMove = 0x0002, kMouseButton = 0x0004;
    const InputState& in = input_state();
    UINT have = 0;
    for (const backend::DeviceEvent& e : in.device_events) {
        switch (e.kind) {
        case backend::EventKind::KeyDown:
        case backend::EventKind::KeyUp:
        case backend::EventKind::Char: have |= kKey; break;
        case backend::EventKind::MouseMove: have |= kMouseMove; break;
        case backend::EventKind::ButtonDown:
        case backend::EventKind::ButtonUp: have |= kMouseButton; break;
        default: break;
        }
    }
    // Among already translated messages, any outside the key range sets kMouseButton.
    for (const MSG& m : in.input)
        have |= (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ? kKey : kMouseButton;
    return have;
}

} // namespace user
