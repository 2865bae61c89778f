// Device events from the backend become input messages when a loop reads them, so that the focus,
// the capture and the window under the mouse are those of that moment, as on the system.
#include "platform/user/window_internal.h"

namespace user {

void poll_devices()
{
    State& s = state();
    backend::DeviceEvent e;
    while (s.backend->poll(e))
        s.device_events.push_back(e);
}

void push_input(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = state();
    // Moves that nobody has read yet are merged: only the newest position matters.
    if ((message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) && !s.input.empty()) {
        MSG& last = s.input.back();
        if (last.message == message && last.hwnd == hwnd) {
            last.wParam = wParam;
            last.lParam = lParam;
            last.time = static_cast<DWORD>(now_ms());
            last.pt = { s.mouse_x, s.mouse_y };
            return;
        }
    }
    MSG m {};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(now_ms());
    m.pt = { s.mouse_x, s.mouse_y };
    s.input.push_back(m);
}

bool next_input_message(MSG& msg, HWND filter, UINT first, UINT last, bool remove)
{
    State& s = state();
    for (;;) {
        for (auto it = s.input.begin(); it != s.input.end(); ++it) {
            if (!message_passes(*it, filter, first, last))
                continue;
            msg = *it;
            if (remove)
                s.input.erase(it);
            return true;
        }
        if (s.device_events.empty())
            return false;
        backend::DeviceEvent e = s.device_events.front();
        s.device_events.pop_front();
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
