// The default handling of messages: what a window gets when its procedure passes a message on. This is
// where the window manager answers for frames (size, hit testing, painting, activation), moves and
// sizes windows by the mouse, minimizes, maximizes and closes them, keeps the window text, and hands
// the menu keys and clicks to the menus and the mouse on a window's own scroll bars to the scroll bars.
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls_scroll.h"
#include "platform/user/menu_internal.h"
#include "platform/user/window_internal.h"

#include <cstring>

using namespace user;

namespace {

// Fills the client area with the class background. A class with no brush leaves the area alone and
// returns 0, the answer for nothing erased.
LRESULT erase_background(Window& w, HDC hdc)
{
    HBRUSH brush = w.cls->background;
    if (!brush)
        return 0;
    // A background of a small number is a system colour index plus one.
    if (brush <= COLOR_COUNT)
        brush = sys_colour_brush(static_cast<int16_t>(brush - 1));
    RECT r {};
    GetClientRect(w.handle, &r);
    FillRect(hdc, &r, brush);
    return 1;
}

// Stores the text a far pointer refers to in the window; a null pointer empties it.
void set_text(Window& w, LPARAM lParam)
{
    const char* text = kernel::near_as<const char>(static_cast<FarPtr>(lParam));
    if (!text) {
        w.text.clear();
        return;
    }
    // The text is read no further than its segment goes.
    uint32_t room = kernel::bytes_after(static_cast<FarPtr>(lParam));
    // strnlen stops at the first zero or at the end of the segment, whichever comes first, so text
    // without a terminator is cut at the segment's end.
    w.text.assign(text, strnlen(text, room));
}

// The low four bits of the command are masked off before matching, so SC_MOVE | 0x0002 still
// counts as SC_MOVE. Unknown commands do nothing.
LRESULT system_command(HWND hwnd, WPARAM command, LPARAM lParam)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    switch (command & 0xFFF0) {
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MOVE:
    case SC_SIZE: {
        // From the mouse: the hit code is in the low four bits for sizing, the point in lParam.
        int16_t hit = (command & 0xFFF0) == SC_MOVE ? HTCAPTION : static_cast<int16_t>(command & 0x000F);
        // A sizing command whose low bits are 0 names no edge, so nothing is tracked.
        if (hit == 0)
            break;
        POINT pt = point_of(lParam);
        // track_window follows the mouse from the press point until the button is released.
        track_window(hwnd, hit, pt.x, pt.y);
        break;
    }
    default: break;
    }
    return 0;
}

// Picks the messages the menus see first: every system key message, a press on the menu bar or the
// system-menu box, and the keyboard and mouse menu commands.
bool is_menu_message(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return true;
    case WM_NCLBUTTONDOWN: return wParam == static_cast<WPARAM>(HTMENU) || wParam == static_cast<WPARAM>(HTSYSMENU);
    case WM_SYSCOMMAND: return (wParam & 0xFFF0) == SC_KEYMENU || (wParam & 0xFFF0) == SC_MOUSEMENU;
    default: return false;
    }
}

// The messages a window's own scroll bar follows while the mouse button is held on it.
bool is_scroll_bar_message(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // Only presses on the bars themselves can start tracking. Moves, releases, timer ticks and
        // cancels are always offered, and window_bar_mouse reports whether it took them.
        return wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL);
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_TIMER:
    case WM_CANCELMODE: return true;
    default: return false;
    }
}

// Takes the initial text from the creation structure when there is one. It returns 1 either way,
// so creation goes on.
LRESULT on_nc_create(Window& w, LPARAM lParam)
{
    auto* cs = kernel::near_as<CREATESTRUCT>(static_cast<FarPtr>(lParam));
    if (cs && cs->lpszName)
        set_text(w, static_cast<LPARAM>(cs->lpszName));
    return 1;
}

// Replaces the window rectangle in place with the client rectangle. client_from_window removes the
// frame and caption, and also the menu bar when menu_bar_height is positive. The result is 0 even
// without a rectangle.
LRESULT on_nc_calc_size(Window& w, LPARAM lParam)
{
    auto* r = kernel::near_as<RECT>(static_cast<FarPtr>(lParam));
    if (!r)
        return 0;
    gdi::IntRect c = client_from_window(
        w.style, w.ex_style, menu_bar_height(w.handle) > 0, gdi::IntRect { r->left, r->top, r->right, r->bottom });
    *r = { static_cast<int16_t>(c.left), static_cast<int16_t>(c.top), static_cast<int16_t>(c.right),
        static_cast<int16_t>(c.bottom) };
    return 0;
}

// Records whether the caption shows as active and repaints the frame straight away.
LRESULT on_nc_activate(Window& w, WPARAM wParam)
{
    w.caption_active = wParam != 0;
    paint_frame(w);
    return 1;
}

// Validates the update region without drawing anything, so the pending paint is cleared.
LRESULT on_paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

// The frame is repainted only for styles with a caption, the one place the text shows.
LRESULT on_set_text(Window& w, LPARAM lParam)
{
    set_text(w, lParam);
    if (has_caption(w.style))
        paint_frame(w);
    return 1;
}

// Copies at most wParam-1 characters, also limited by the bytes left in the segment, and always
// adds the terminator. For text "Hello" and wParam 4 the buffer gets "Hel" and the result is 3.
LRESULT on_get_text(const Window& w, WPARAM wParam, LPARAM lParam)
{
    char* out = kernel::near_as<char>(static_cast<FarPtr>(lParam));
    if (!out || wParam == 0)
        return 0;
    size_t room = std::min<size_t>(wParam, kernel::bytes_after(static_cast<FarPtr>(lParam)));
    size_t n = std::min(w.text.size(), room - 1);
    std::memcpy(out, w.text.data(), n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT on_activate(const Window& w, WPARAM wParam)
{
    // Activation moves the focus to the window itself unless it is minimized.
    if (LOWORD(wParam) != WA_INACTIVE && !(w.style & WS_MINIMIZE))
        SetFocus(w.handle);
    return 0;
}

// A child asks its parent first; the parent's answer, if any, stands.
LRESULT on_mouse_activate(const Window& w, WPARAM wParam, LPARAM lParam)
{
    if (w.style & WS_CHILD) {
        if (LRESULT r = SendMessage(w.parent, WM_MOUSEACTIVATE, wParam, lParam))
            return r;
    }
    return MA_ACTIVATE;
}

// A child's parent chooses the cursor first; only when the parent returns 0 does the hit code pick
// the shape here.
LRESULT on_set_cursor(const Window& w, WPARAM wParam, LPARAM lParam)
{
    int16_t hit = low_int(lParam);
    if ((w.style & WS_CHILD) && SendMessage(w.parent, WM_SETCURSOR, wParam, lParam))
        return 1;
    // For an error hit the beep comes only with a button press, not with a move, and 0 leaves the
    // cursor as it was.
    if (hit == HTERROR) {
        UINT mouse = HIWORD(static_cast<uint32_t>(lParam));
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN)
            MessageBeep(0);
        return 0;
    }
    uint16_t shape = IDC_ARROW;
    switch (hit) {
    // The client area uses the class cursor, the borders get the matching sizing arrows, and every
    // other hit gets the arrow.
    case HTCLIENT: SetCursor(w.cls->cursor); return 1;
    case HTLEFT:
    case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
    default: break;
    }
    SetCursor(system_cursor(shape));
    return 1;
}

// An icon moves while it is dragged; a click that leaves it where it was opens its system menu.
void icon_pressed(HWND hwnd, LPARAM lParam)
{
    RECT before {};
    GetWindowRect(hwnd, &before);
    // The move runs to its end inside this call; system_command ignores the low bits for SC_MOVE.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | 0x0002, lParam);
    RECT after {};
    // The move can destroy or restore the window, so only a window that still exists and is still
    // minimized is checked for staying put.
    if (!IsWindow(hwnd) || !IsIconic(hwnd))
        return;
    GetWindowRect(hwnd, &after);
    if (after.left == before.left && after.top == before.top)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
}

LRESULT on_nc_button_down(const Window& w, WPARAM wParam, LPARAM lParam)
{
    // For non-client messages wParam holds the hit code.
    int16_t hit = static_cast<int16_t>(wParam);
    switch (hit) {
    case HTCAPTION:
        // A caption press on a minimized window goes through icon_pressed, on a normal window
        // starts a move, and on a maximized window does nothing.
        if (w.style & WS_MINIMIZE)
            icon_pressed(w.handle, lParam);
        else if (!(w.style & WS_MAXIMIZE))
            SendMessage(w.handle, WM_SYSCOMMAND, SC_MOVE | 0x0002, lParam);
        break;
    case HTMINBUTTON:
    // The minimize and maximize boxes are followed until the button is released.
    case HTMAXBUTTON: track_frame_button(w.handle, hit); break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        // The sizing command carries the edge: 1 left ... 8 bottom right, as hit code less 9.
        SendMessage(w.handle, WM_SYSCOMMAND, static_cast<WPARAM>(SC_SIZE | (hit - HTLEFT + 1)), lParam);
        break;
    default: break;
    }
    return 0;
}

// A double click on the caption maximizes, or restores a window that is minimized or maximized,
// but only for a top-level window with a maximize box. A double click on the system-menu box
// closes.
LRESULT on_nc_double_click(const Window& w, WPARAM wParam)
{
    if (wParam == HTCAPTION && (w.style & WS_MAXIMIZEBOX) && !(w.style & WS_CHILD))
        SendMessage(w.handle, WM_SYSCOMMAND, (w.style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, 0);
    else if (wParam == HTSYSMENU && (w.style & WS_SYSMENU))
        SendMessage(w.handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

LRESULT on_sys_command(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // Undoes the encoding from on_nc_button_down: edge 1 becomes HTLEFT and edge 8 becomes
    // HTBOTTOMRIGHT. Edge 0 is ignored, and every other command goes to system_command.
    if ((wParam & 0xFFF0) == SC_SIZE) {
        int16_t edge = static_cast<int16_t>(wParam & 0x000F);
        if (edge == 0)
            return 0;
        POINT pt = point_of(lParam);
        track_window(hwnd, static_cast<int16_t>(edge - 1 + HTLEFT), pt.x, pt.y);
        return 0;
    }
    return system_command(hwnd, wParam, lParam);
}

LRESULT on_sys_key_down(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // Alt+F4 closes the top-level window that holds the window with the key, not the child itself.
    if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & KF_ALTDOWN)) {
        HWND top = top_level_of(hwnd);
        SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 0;
}

// Scroll bars get a white background, black text and the scroll-bar brush. Every other kind gets
// the window colours and the window brush.
LRESULT on_control_colour(WPARAM wParam, LPARAM lParam)
{
    HDC hdc = static_cast<HDC>(wParam);
    uint16_t kind = HIWORD(static_cast<uint32_t>(lParam));
    if (kind == CTLCOLOR_SCROLLBAR) {
        SetBkColor(hdc, RGB(255, 255, 255));
        SetTextColor(hdc, RGB(0, 0, 0));
        return static_cast<LRESULT>(sys_colour_brush(COLOR_SCROLLBAR));
    }
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    return static_cast<LRESULT>(sys_colour_brush(COLOR_WINDOW));
}

// Sends WM_SIZE and WM_MOVE from the client rectangle the window already holds. A frame change
// sends both even when neither size nor position changed.
LRESULT on_position_changed(const Window& w, LPARAM lParam)
{
    auto* pos = kernel::near_as<WINDOWPOS>(static_cast<FarPtr>(lParam));
    if (!pos)
        return 0;
    gdi::IntRect c = w.client;
    HWND hwnd = w.handle;
    if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED)) {
        // The size kind follows the style: minimized first, then maximized, else restored.
        WPARAM kind = (w.style & WS_MINIMIZE) ? SIZE_MINIMIZED
            : (w.style & WS_MAXIMIZE)         ? SIZE_MAXIMIZED
                                              : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, kind,
            static_cast<LPARAM>(
                MAKELONG(static_cast<uint16_t>(c.right - c.left), static_cast<uint16_t>(c.bottom - c.top))));
    }
    if (!(pos->flags & SWP_NOMOVE) || (pos->flags & SWP_FRAMECHANGED))
        SendMessage(hwnd, WM_MOVE, 0,
            static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(c.left), static_cast<uint16_t>(c.top))));
    return 0;
}

// Capture is released only when this window holds it.
LRESULT on_cancel_mode(HWND hwnd)
{
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return 0;
}

} // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handle that is no window gets 0 for every message.
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    // The menus and a window's own scroll bars see their keys and mouse messages before the frame does.
    if (is_menu_message(message, wParam) && menu_default_handling(hwnd, message, wParam, lParam))
        return 0;
    if (is_scroll_bar_message(message, wParam) && controls::window_bar_mouse(hwnd, message, wParam, lParam))
        return 0;
    // Looked up again because the menu and scroll-bar handlers send messages of their own, so a
    // window destroyed meanwhile is caught here.
    w = find_window(hwnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE: return on_nc_create(*w, lParam);
    case WM_NCCALCSIZE: return on_nc_calc_size(*w, lParam);
    case WM_NCHITTEST: return default_hit_test(*w, point_of(lParam).x, point_of(lParam).y);
    case WM_NCPAINT: paint_frame(*w); return 0;
    case WM_NCACTIVATE: return on_nc_activate(*w, wParam);
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: return erase_background(*w, static_cast<HDC>(wParam));
    case WM_PAINT: return on_paint(hwnd);
    case WM_SETTEXT: return on_set_text(*w, lParam);
    case WM_GETTEXT: return on_get_text(*w, wParam, lParam);
    // The length does not count the terminating zero.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION:
    // Both queries are answered yes: the session may end and the icon may open.
    case WM_QUERYOPEN: return 1;
    case WM_ACTIVATE: return on_activate(*w, wParam);
    case WM_MOUSEACTIVATE: return on_mouse_activate(*w, wParam, lParam);
    case WM_SETCURSOR: return on_set_cursor(*w, wParam, lParam);
    case WM_NCLBUTTONDOWN: return on_nc_button_down(*w, wParam, lParam);
    case WM_NCLBUTTONDBLCLK: return on_nc_double_click(*w, wParam);
    case WM_SYSCOMMAND: return on_sys_command(hwnd, wParam, lParam);
    case WM_SYSKEYDOWN: return on_sys_key_down(hwnd, wParam, lParam);
    case WM_CTLCOLOR: return on_control_colour(wParam, lParam);
    case WM_WINDOWPOSCHANGED: return on_position_changed(*w, lParam);
    case WM_CANCELMODE: return on_cancel_mode(hwnd);
    // A window's drag icon is its class icon.
    case WM_QUERYDRAGICON: return static_cast<LRESULT>(w->cls->icon);
    default: return 0;
    }
}
