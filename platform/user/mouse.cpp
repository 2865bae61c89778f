// The mouse: finding the window under it by hit testing, the capture, mouse activation with its
// answers, the cursor shape question (WM_SETCURSOR), double-clicks for classes that ask for them, and
// the client and non-client mouse messages.
#include "platform/user/input_state.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_manager.h"

#include <algorithm>
#include <cstdlib>

namespace user {

namespace {

// The deepest visible window under a screen point and its hit-test code. A disabled window is found
// but not asked (HTERROR); a window answering HTTRANSPARENT lets the search go on beneath it.
HWND hit_search(const std::vector<HWND>& level, int x, int y, int16_t& hit)
{
    // The level is copied because the WM_NCHITTEST sends run window procedures that may create or
    // destroy windows in it. The first window in list order that contains the point wins.
    for (HWND h : std::vector<HWND>(level)) {
        Window* w = find_window(h);
        if (!w || !(w->style & WS_VISIBLE) || !window_rect_on_screen(*w).contains(x, y))
            continue;
        // A disabled window ends the search unasked; mouse_event drops the input when it sees
        // HTERROR.
        if (w->style & WS_DISABLED) {
            hit = HTERROR;
            return h;
        }
        // The point goes in screen coordinates, x in the low word and y in the high word.
        int16_t code = static_cast<int16_t>(send(
            h, WM_NCHITTEST, 0, static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(x), static_cast<uint16_t>(y)))));
        if (code == HTTRANSPARENT)
            continue;
        // The procedure may have destroyed the window, so it is looked up again.
        w = find_window(h);
        if (!w)
            continue;
        // Only a client hit on a window that is not minimized searches the children. A child found
        // there replaces the parent and its code; otherwise the parent keeps its own code.
        if (code == HTCLIENT && !(w->style & WS_MINIMIZE)) {
            int16_t child_hit = HTNOWHERE;
            if (HWND c = hit_search(w->children, x, y, child_hit)) {
                hit = child_hit;
                return c;
            }
        }
        hit = code;
        return h;
    }
    return 0;
}

// Climbs through child windows and stops after checking the first window that is not a child; any
// disabled window on the way refuses the input.
bool ancestors_enabled(HWND hwnd)
{
    Window* w = find_window(hwnd);
    while (w) {
        if (w->style & WS_DISABLED)
            return false;
        if (!(w->style & WS_CHILD))
            break;
        w = find_window(w->parent);
    }
    return true;
}

// Each flag is set from the down bit of the key state.
WPARAM mouse_keys()
{
    WPARAM k = 0;
    if (key_down(VK_LBUTTON))
        k |= MK_LBUTTON;
    if (key_down(VK_RBUTTON))
        k |= MK_RBUTTON;
    if (key_down(VK_MBUTTON))
        k |= MK_MBUTTON;
    if (key_down(VK_SHIFT))
        k |= MK_SHIFT;
    if (key_down(VK_CONTROL))
        k |= MK_CONTROL;
    return k;
}

// Only down messages are mapped; mouse_event derives up as down + 1 and double-click as down + 2.
UINT down_message(backend::MouseButton b)
{
    switch (b) {
    case backend::MouseButton::Right: return WM_RBUTTONDOWN;
    case backend::MouseButton::Middle: return WM_MBUTTONDOWN;
    default: return WM_LBUTTONDOWN;
    }
}

uint8_t button_vk(backend::MouseButton b)
{
    switch (b) {
    case backend::MouseButton::Right: return VK_RBUTTON;
    case backend::MouseButton::Middle: return VK_MBUTTON;
    default: return VK_LBUTTON;
    }
}

// Climbs while the window is a child without WS_EX_NOPARENTNOTIFY. Each parent gets the message
// and the point in its own client coordinates.
void notify_parent_of_click(HWND hwnd, UINT message, int x, int y)
{
    Window* w = find_window(hwnd);
    while (w && (w->style & WS_CHILD) && !(w->ex_style & WS_EX_NOPARENTNOTIFY)) {
        Window* p = find_window(w->parent);
        if (!p)
            break;
        POINT pt { static_cast<int16_t>(x), static_cast<int16_t>(y) };
        ScreenToClient(p->handle, &pt);
        send(p->handle, WM_PARENTNOTIFY, static_cast<WPARAM>(message),
            static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(pt.x), static_cast<uint16_t>(pt.y))));
        w = find_window(w->parent);
    }
}

} // namespace

// Turns one device event into input state and at most one queued message. In order it applies the
// swap, updates position or button keys, picks the base message and finds the target. Then comes
// activation and parent notice on a press, then the double-click test, and last a client or
// non-client message. Under capture the target is the captured window, and hit-testing,
// WM_SETCURSOR and activation are skipped.
void mouse_event(const backend::DeviceEvent& e)
{
    State& s = state();
    backend::MouseButton button = e.button;
    // Only left and right are exchanged; the middle button is never swapped.
    if (input_state().swap_buttons && button != backend::MouseButton::Middle)
        button = button == backend::MouseButton::Left ? backend::MouseButton::Right : backend::MouseButton::Left;
    if (e.kind == backend::EventKind::MouseMove) {
        // Positions are clamped to the screen; on a 640-pixel-wide screen, x = -5 becomes 0 and
        // 700 becomes 639.
        input_state().mouse_x = static_cast<int16_t>(std::clamp<int>(e.x, 0, screen_width() - 1));
        input_state().mouse_y = static_cast<int16_t>(std::clamp<int>(e.y, 0, screen_height() - 1));
        mark_screen_changed(); // the cursor moved
    } else {
        uint8_t vk = button_vk(button);
        if (e.kind == backend::EventKind::ButtonDown) {
            input_state().alt_alone = false; // Alt with a click is no menu key
            // Bit 0x80 marks a key as down, in both the key and the asynchronous key state.
            input_state().keys[vk] |= 0x80;
            input_state().async_keys[vk] |= 0x80;
        } else {
            input_state().keys[vk] &= static_cast<BYTE>(~0x80);
            input_state().async_keys[vk] &= static_cast<BYTE>(~0x80);
        }
    }
    int x = input_state().mouse_x;
    int y = input_state().mouse_y;
    // For example, a right-button release gives WM_RBUTTONDOWN 0x204 + 1, which is WM_RBUTTONUP
    // 0x205.
    UINT base = WM_MOUSEMOVE;
    if (e.kind == backend::EventKind::ButtonDown)
        base = down_message(button);
    else if (e.kind == backend::EventKind::ButtonUp)
        base = down_message(button) + 1;

    HWND target = 0;
    int16_t hit = HTCLIENT;
    // Capture holds only while its window exists. The captured window gets everything as client
    // messages, since hit stays HTCLIENT.
    if (input_state().capture && find_window(input_state().capture)) {
        target = input_state().capture;
    } else {
        Window* d = find_window(s.desktop);
        if (d)
            target = hit_search(d->children, x, y, hit);
        if (!target)
            return;
        // A disabled window takes no mouse input: the click goes nowhere.
        if (hit == HTERROR || !ancestors_enabled(target))
            return;
        // The procedure may destroy the target while answering, hence the check after it.
        send(target, WM_SETCURSOR, target,
            static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(hit), static_cast<uint16_t>(base))));
        if (!find_window(target))
            return;
    }

    UINT message = base;
    if (e.kind == backend::EventKind::ButtonDown) {
        if (!input_state().capture) {
            HWND top = top_level_of(target);
            LRESULT answer = send(target, WM_MOUSEACTIVATE, top,
                static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(hit), static_cast<uint16_t>(base))));
            // An answer of 0 counts as activate. Activation happens only when the top-level window
            // is not already active.
            if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT || answer == 0) && top != s.active
                && find_window(top))
                activate(top, WA_CLICKACTIVE);
            // The eat answers drop the press after activation has been decided.
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT)
                return;
            if (!find_window(target))
                return;
            notify_parent_of_click(target, base, x, y);
            if (!find_window(target))
                return;
        }
        // A second press of the same button soon enough and near enough is a double-click, for the
        // non-client area always and in the client area of classes that ask for them.
        DWORD now = static_cast<DWORD>(now_ms());
        int half_w = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        int half_h = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // The elapsed time is DWORD arithmetic, so it stays right across wraparound. With a 500 ms
        // limit and a 4-pixel SM_CXDOUBLECLK, a press 300 ms later and 2 pixels away, on the same
        // window with the same button, is a double-click.
        bool again = input_state().last_click_message == base && input_state().last_click_window == target
            && now - input_state().last_click_time <= input_state().double_click_time
            && std::abs(x - input_state().last_click_x) <= half_w && std::abs(y - input_state().last_click_y) <= half_h;
        Window* w = find_window(target);
        bool wants = hit != HTCLIENT || (w && (w->cls->style & CS_DBLCLKS));
        if (again && wants) {
            // Clearing the last click makes a third press a single click again.
            message = base + 2;
            input_state().last_click_message = 0;
        } else {
            input_state().last_click_message = base;
            input_state().last_click_window = target;
            input_state().last_click_time = now;
            input_state().last_click_x = static_cast<int16_t>(x);
            input_state().last_click_y = static_cast<int16_t>(y);
        }
    }

    // Client messages carry MK_ flags and the client point. A non-client message takes the hit
    // code and the screen point instead; for example, WM_LBUTTONDOWN 0x201 becomes
    // WM_NCLBUTTONDOWN 0xA1.
    if (hit == HTCLIENT) {
        POINT pt { static_cast<int16_t>(x), static_cast<int16_t>(y) };
        ScreenToClient(target, &pt);
        push_input(target, message, mouse_keys(),
            static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(pt.x), static_cast<uint16_t>(pt.y))));
    } else {
        // The non-client messages are the client ones less 0x160, with the hit code and the screen point.
        push_input(target, message - (WM_MOUSEMOVE - WM_NCMOUSEMOVE), static_cast<WPARAM>(hit),
            static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(x), static_cast<uint16_t>(y))));
    }
}

} // namespace user

using namespace user;

// An unknown handle clears the capture; the previous holder is returned either way.
HWND SetCapture(HWND hwnd)
{
    InputState& in = input_state();
    HWND old = in.capture;
    in.capture = find_window(hwnd) ? hwnd : 0;
    return old;
}

void ReleaseCapture() { input_state().capture = 0; }
HWND GetCapture() { return input_state().capture; }

// After polling, the newest queued move, read or not, overrides the stored position, so the result
// can be ahead of the messages read so far.
void GetCursorPos(POINT* point)
{
    InputState& in = input_state();
    if (!point)
        return;
    poll_devices();
    // The position of the newest move that has arrived, read or not.
    int16_t x = in.mouse_x;
    int16_t y = in.mouse_y;
    for (const backend::DeviceEvent& e : in.device_events) {
        if (e.kind == backend::EventKind::MouseMove) {
            x = e.x;
            y = e.y;
        }
    }
    *point = { x, y };
}

// Clamped as in mouse_event; no message is queued for the move.
void SetCursorPos(int16_t x, int16_t y)
{
    InputState& in = input_state();
    in.mouse_x = static_cast<int16_t>(std::clamp<int>(x, 0, screen_width() - 1));
    in.mouse_y = static_cast<int16_t>(std::clamp<int>(y, 0, screen_height() - 1));
    mark_screen_changed();
}

UINT GetDoubleClickTime() { return input_state().double_click_time; }
// Zero restores the 500 ms default.
void SetDoubleClickTime(UINT ms) { input_state().double_click_time = ms ? ms : 500; }

// The previous setting is returned as 0 or 1.
BOOL SwapMouseButton(BOOL swap)
{
    InputState& in = input_state();
    BOOL old = in.swap_buttons ? 1 : 0;
    in.swap_buttons = swap != 0;
    return old;
}
