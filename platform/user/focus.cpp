// Focus and activation. The active window is a top-level window; the focus is the active window or one
// of its descendants. Changing either sends the system's messages, naming the other window, and a
// window may take the focus back while it is being told that it loses it (a field that refuses to let
// go): the change then stops there.
#include "platform/user/window_internal.h"

namespace user {

void activate(HWND hwnd, WPARAM how)
{
    State& s = state();
    Window* w = find_window(hwnd);
    if (hwnd && (!w || (w->style & WS_CHILD) || hwnd == s.desktop))
        return;
    HWND old = s.active;
    if (hwnd == old)
        return;
    if (old && find_window(old)) {
        send(old, WM_NCACTIVATE, 0, 0);
        send(old, WM_ACTIVATE, WA_INACTIVE,
            static_cast<LPARAM>(MAKELONG(hwnd, static_cast<uint16_t>(IsIconic(old) ? 1 : 0))));
    }
    if (s.active != old)
        return; // the window that was losing the activation changed it meanwhile
    s.active = hwnd;
    if (!hwnd) {
        if (s.focus)
            SetFocus(0);
        return;
    }
    if (!find_window(hwnd))
        return;
    Window* d = find_window(s.desktop);
    if (d && !d->children.empty() && d->children.front() != hwnd)
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    send(hwnd, WM_NCACTIVATE, 1, 0);
    // The window about to be active realizes its palette now, before it has the focus.
    send(hwnd, WM_QUERYNEWPALETTE, 0, 0);
    if (!find_window(hwnd))
        return;
    send(hwnd, WM_ACTIVATE, how, static_cast<LPARAM>(MAKELONG(old, static_cast<uint16_t>(IsIconic(hwnd) ? 1 : 0))));
    // A focus left in another top-level window does not stay there.
    if (s.active == hwnd && s.focus && s.focus != hwnd && !IsChild(hwnd, s.focus))
        SetFocus(0);
}

void focus_leaving(Window& w)
{
    State& s = state();
    HWND h = w.handle;
    if (s.focus && (s.focus == h || IsChild(h, s.focus))) {
        if ((w.style & WS_CHILD) && find_window(w.parent) && w.parent != s.desktop)
            SetFocus(w.parent);
        else
            SetFocus(0);
    }
    if (s.active == h) {
        HWND next = next_window_to_activate(h);
        activate(next, WA_ACTIVE);
    }
}

} // namespace user

using namespace user;

HWND SetFocus(HWND hwnd)
{
    State& s = state();
    if (hwnd && !find_window(hwnd))
        return 0;
    if (hwnd) {
        HWND top = top_level_of(hwnd);
        if (top && top != s.active && top != s.desktop)
            activate(top, WA_ACTIVE);
        if (!find_window(hwnd))
            return 0;
    }
    HWND old = s.focus;
    bool told = s.focus_confirmed;
    if (hwnd == old)
        return old;
    s.focus = hwnd;
    s.focus_confirmed = false;
    if (old && told && find_window(old))
        send(old, WM_KILLFOCUS, hwnd, 0);
    if (s.focus != hwnd)
        return old; // the window losing the focus took it back, or gave it elsewhere
    if (hwnd && find_window(hwnd)) {
        s.focus_confirmed = true;
        send(hwnd, WM_SETFOCUS, old, 0);
    } else if (hwnd) {
        s.focus = 0;
    }
    return old;
}

HWND GetFocus() { return state().focus; }

HWND SetActiveWindow(HWND hwnd)
{
    State& s = state();
    HWND old = s.active;
    Window* w = find_window(hwnd);
    if (!w || (w->style & WS_CHILD))
        return old;
    activate(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return state().active; }

BOOL SetForegroundWindow(HWND hwnd)
{
    SetActiveWindow(hwnd);
    return GetActiveWindow() == hwnd;
}
