// The "SCROLLBAR" class and the windows' own scroll bars: range, position, the line, page and thumb
// codes sent to the owner on WM_HSCROLL and WM_VSCROLL (the position in the low and the control in
// the high word of lParam), thumb tracking, and the arrows repeating while held.
#include "platform/user/controls_internal.h"
#include "platform/user/controls_scroll.h"

#include <algorithm>
#include <map>
#include <strings.h>

using namespace controls;

namespace {

// Id of the repeat timer on the tracking window; follow_tracking handles only this timer id and
// kills it when tracking ends.
constexpr UINT kRepeatTimer = 0x7F01;
// The first tick comes after the longer delay and re-arms the timer at kRepeatMs, so a held part
// sends one code at once, the next after 400 ms, then one every 60 ms.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 60;

// Layout of one bar along its long axis, in the same coordinates as bar; the thumb, when present,
// is a square as long as the bar is thick.
struct Geometry {
    RECT bar {};
    bool vertical = true;
    int arrow = 0;       // length of each arrow box along the bar
    int shaft_start = 0; // along the bar
    int shaft_end = 0;
    int thumb = 0; // 0: no thumb
    int thumb_start = 0;
};

int along(const RECT& r, bool vertical, bool start)
{
    return vertical ? (start ? r.top : r.bottom) : (start ? r.left : r.right);
}

// Each arrow is as long as the bar is thick but at most half the bar, and a thumb exists only with
// a non-empty range and a shaft that holds it. Example: a vertical bar 17 by 120 at top 0 with
// range 0..50 at 10 gets a shaft from 17 to 103 and a thumb starting at 17 + 10 * 69 / 50 = 30. A
// non-null thumb_pos replaces the stored position while a thumb is dragged.
Geometry geometry_of(const RECT& r, bool vertical, const ScrollData& d, const int16_t* thumb_pos)
{
    Geometry g;
    g.bar = r;
    g.vertical = vertical;
    int length = along(r, vertical, false) - along(r, vertical, true);
    int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    g.arrow = std::min(thickness, length / 2);
    g.shaft_start = along(r, vertical, true) + g.arrow;
    g.shaft_end = along(r, vertical, false) - g.arrow;
    int shaft = g.shaft_end - g.shaft_start;
    if (d.max > d.min && shaft >= thickness) {
        g.thumb = thickness;
        int16_t pos = thumb_pos ? *thumb_pos : d.pos;
        pos = std::clamp(pos, d.min, d.max);
        g.thumb_start = g.shaft_start + (pos - d.min) * (shaft - g.thumb) / (d.max - d.min);
    }
    return g;
}

// Slice of the bar between from and to along its axis, at full thickness across.
RECT part_rect(const Geometry& g, int from, int to)
{
    RECT r = g.bar;
    if (g.vertical) {
        r.top = static_cast<int16_t>(from);
        r.bottom = static_cast<int16_t>(to);
    } else {
        r.left = static_cast<int16_t>(from);
        r.right = static_cast<int16_t>(to);
    }
    return r;
}

// Only the coordinate along the bar counts. Arrows are tested before the thumb, and with no thumb
// the shaft answers None, so start_tracking ignores a press there.
ScrollPart hit_part(const Geometry& g, int x, int y)
{
    int v = g.vertical ? y : x;
    if (v < g.shaft_start)
        return ScrollPart::LineUp;
    if (v >= g.shaft_end)
        return ScrollPart::LineDown;
    if (g.thumb == 0)
        return ScrollPart::None;
    if (v < g.thumb_start)
        return ScrollPart::PageUp;
    if (v >= g.thumb_start + g.thumb)
        return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}

// Thumb and None have no repeating code. Horizontal bars reuse these values, as SB_LINELEFT,
// SB_PAGELEFT and the right-hand codes equal their up and down counterparts.
WPARAM code_of(ScrollPart part)
{
    switch (part) {
    case ScrollPart::LineUp: return SB_LINEUP;
    case ScrollPart::LineDown: return SB_LINEDOWN;
    case ScrollPart::PageUp: return SB_PAGEUP;
    case ScrollPart::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// Inverts geometry_of's mapping, rounding to the nearest position by adding room / 2 before
// dividing. The offset is clamped to 0..room, so dragging past an end gives min or max, and with
// no room or an empty range every point gives min. Example: room 83 and range 0..100 turn offset
// 83 into (8300 + 41) / 83 = 100.
int16_t pos_from_point(const Geometry& g, const ScrollData& d, int v)
{
    int room = g.shaft_end - g.shaft_start - g.thumb;
    if (room <= 0 || d.max <= d.min)
        return d.min;
    int offset = std::clamp(v - g.shaft_start, 0, room);
    return static_cast<int16_t>(d.min + (offset * (d.max - d.min) + room / 2) / room);
}

// One bar being followed while the mouse button is held on it.
struct Tracking {
    HWND hwnd = 0;    // the window with the capture
    HWND notify = 0;  // who hears the scroll codes
    HWND control = 0; // the scroll bar control, or 0 for a window's own bar
    UINT message = 0; // WM_VSCROLL or WM_HSCROLL
    int16_t bar = SB_CTL;
    ScrollPart part = ScrollPart::None;
    bool pressed = false; // the mouse is over the part it pressed
    int grab = 0;         // where in the thumb the mouse took it
    // Where the dragged thumb is drawn and what is reported; the bar's stored position is left for
    // the owner to change.
    int16_t thumb_pos = 0;
    // Cleared on button up, cancel mode or destruction; follow_tracking ignores the record while
    // it is clear.
    bool active = false;
};

// A single shared record, so one bar is tracked at a time and a new press replaces it.
Tracking& tracking()
{
    static Tracking t;
    return t;
}

ControlStore<ScrollData>& control_bars()
{
    static ControlStore<ScrollData> store;
    return store;
}

// Windows' own bars keyed by window and SB_HORZ or SB_VERT; window_bar adds entries on first use,
// forget_window_bars removes them.
std::map<std::pair<HWND, int16_t>, ScrollData>& own_bars()
{
    static std::map<std::pair<HWND, int16_t>, ScrollData> bars;
    return bars;
}

bool vertical_control(HWND hwnd) { return (window_style(hwnd) & SBS_VERT) != 0; }

// The rectangle of a window's own bar in the coordinates of the window's client area (it lies outside
// the client area, so the numbers run past its edges).
RECT own_bar_rect(HWND hwnd, int16_t bar)
{
    RECT client;
    GetClientRect(hwnd, &client);
    // A vertical bar sits right of the client area over its height and a horizontal one below it
    // over its width, each as thick as its system metric; neither covers the corner.
    int16_t thick_v = GetSystemMetrics(SM_CXVSCROLL);
    int16_t thick_h = GetSystemMetrics(SM_CYHSCROLL);
    if (bar == SB_VERT)
        return { client.right, client.top, static_cast<int16_t>(client.right + thick_v), client.bottom };
    return { client.left, client.bottom, client.right, static_cast<int16_t>(client.bottom + thick_h) };
}

// The rectangle and data of what is being tracked, in the tracking window's client coordinates.
void tracked_bar(const Tracking& t, RECT& r, ScrollData*& d)
{
    if (t.control) {
        GetClientRect(t.control, &r);
        d = &control_bars().of(t.control);
    } else {
        r = own_bar_rect(t.hwnd, t.bar);
        d = &window_bar(t.hwnd, t.bar);
    }
}

void redraw_tracked(const Tracking& t)
{
    RECT r;
    ScrollData* d = nullptr;
    tracked_bar(t, r, d);
    // Only an arrow or page part is drawn held, and only while the mouse is over it; a dragged
    // thumb is drawn at thumb_pos before the owner moves it.
    ScrollPart shown = t.pressed && t.part != ScrollPart::Thumb ? t.part : ScrollPart::None;
    const int16_t* thumb = t.part == ScrollPart::Thumb ? &t.thumb_pos : nullptr;
    if (t.control) {
        HDC hdc = GetDC(t.control);
        draw_scroll_bar(hdc, r, t.message == WM_VSCROLL, *d, shown, thumb);
        ReleaseDC(t.control, hdc);
    } else {
        HDC hdc = GetWindowDC(t.hwnd);
        POINT origin { 0, 0 };
        ClientToScreen(t.hwnd, &origin);
        RECT wr;
        GetWindowRect(t.hwnd, &wr);
        // A window's own bar lies outside the client area, so it is drawn through the window DC,
        // shifting client coordinates by the gap between the client origin and the window's
        // top-left corner.
        int dx = origin.x - wr.left, dy = origin.y - wr.top;
        RECT in_window { static_cast<int16_t>(r.left + dx), static_cast<int16_t>(r.top + dy),
            static_cast<int16_t>(r.right + dx), static_cast<int16_t>(r.bottom + dy) };
        draw_scroll_bar(hdc, in_window, t.message == WM_VSCROLL, *d, shown, thumb);
        ReleaseDC(t.hwnd, hdc);
    }
}

void send_code(const Tracking& t, WPARAM code, int16_t pos)
{
    // The low word of lParam holds the position and the high word the control, 0 for a window's
    // own bar.
    SendMessage(t.notify, t.message, code, static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(pos), t.control)));
}

// Starts following the mouse at (x, y) in the tracking window's client coordinates.
void start_tracking(Tracking t, int x, int y)
{
    // The record arrives by value and is installed only when the press hits a part, so a press on
    // a thumbless shaft leaves any current tracking alone.
    RECT r;
    ScrollData* d = nullptr;
    tracked_bar(t, r, d);
    Geometry g = geometry_of(r, t.message == WM_VSCROLL, *d, nullptr);
    t.part = hit_part(g, x, y);
    if (t.part == ScrollPart::None)
        return;
    t.active = true;
    t.pressed = true;
    t.thumb_pos = d->pos;
    // grab keeps the same point of the thumb under the cursor while dragging. Example: a thumb at
    // 30 pressed at 35 gives grab 5, and the mouse at 60 asks for the position at 55.
    t.grab = (g.vertical ? y : x) - g.thumb_start;
    // The record and capture are in place before the first code goes out, because the owner
    // handles it synchronously and may change the data or destroy the bar.
    tracking() = t;
    SetCapture(t.hwnd);
    if (t.part != ScrollPart::Thumb) {
        send_code(tracking(), code_of(t.part), d->pos);
        SetTimer(t.hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
    }
    // Destroying the bar in that handler clears active, and the redraw is then skipped.
    if (tracking().active)
        redraw_tracked(tracking());
}

bool follow_tracking(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Tracking& t = tracking();
    if (!t.active || t.hwnd != hwnd)
        return false;
    auto [x, y] = point_of(lParam);
    RECT r;
    ScrollData* d = nullptr;
    tracked_bar(t, r, d);
    // Rebuilt on every message from the current data, so page boundaries follow the thumb as the
    // owner moves it.
    Geometry g = geometry_of(r, t.message == WM_VSCROLL, *d, nullptr);
    switch (message) {
    case WM_MOUSEMOVE:
        if (t.part == ScrollPart::Thumb) {
            int16_t pos = pos_from_point(g, *d, (g.vertical ? y : x) - t.grab);
            if (pos != t.thumb_pos) {
                t.thumb_pos = pos;
                send_code(t, SB_THUMBTRACK, pos);
                redraw_tracked(t);
            }
        } else {
            // Leaving or re-entering the pressed part only changes its drawing; codes come from
            // the timer.
            bool over = hit_part(g, x, y) == t.part;
            if (over != t.pressed) {
                t.pressed = over;
                redraw_tracked(t);
            }
        }
        return true;
    case WM_TIMER:
        if (wParam != kRepeatTimer)
            return false;
        SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
        if (t.pressed && t.part != ScrollPart::Thumb) {
            // A page part repeats only while the thumb has not reached the mouse.
            POINT pt;
            // WM_TIMER carries no mouse point, so the cursor is read and brought into client
            // coordinates.
            GetCursorPos(&pt);
            ScreenToClient(hwnd, &pt);
            if (hit_part(g, pt.x, pt.y) == t.part)
                send_code(t, code_of(t.part), d->pos);
        }
        return true;
    case WM_LBUTTONUP:
    case WM_CANCELMODE: {
        // active is cleared before the capture is released and the codes are sent, so messages
        // arriving meanwhile are not taken into this drag; the copy keeps the fields still needed.
        Tracking done = t;
        t.active = false;
        KillTimer(hwnd, kRepeatTimer);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (done.part == ScrollPart::Thumb)
            send_code(done, SB_THUMBPOSITION, done.thumb_pos);
        // A thumb drag first sends SB_THUMBPOSITION with the dragged position; every drag ends
        // with SB_ENDSCROLL and position 0, after which the owner may have destroyed the window.
        send_code(done, SB_ENDSCROLL, 0);
        done.pressed = false;
        done.part = ScrollPart::None;
        if (IsWindow(done.hwnd))
            redraw_tracked(done);
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return true;
    default: return false;
    }
}

// Draws at once so a new position shows before any WM_PAINT; hidden controls are skipped.
void repaint_control(HWND hwnd)
{
    if (!IsWindowVisible(hwnd))
        return;
    HDC hdc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    draw_scroll_bar(hdc, r, vertical_control(hwnd), control_bars().of(hwnd), ScrollPart::None);
    ReleaseDC(hwnd, hdc);
}

LRESULT scrollbar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (follow_tracking(hwnd, message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_CREATE: control_bars().of(hwnd) = ScrollData { 0, 0, 0, true }; return 0;
    case WM_NCDESTROY:
        control_bars().forget(hwnd);
        // Ending the tracking keeps later messages from reading the forgotten data.
        if (tracking().hwnd == hwnd)
            tracking().active = false;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        draw_scroll_bar(hdc, r, vertical_control(hwnd), control_bars().of(hwnd), ScrollPart::None);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (window_style(hwnd) & WS_TABSTOP)
            SetFocus(hwnd);
        Tracking t;
        t.hwnd = hwnd;
        t.notify = GetParent(hwnd);
        t.control = hwnd;
        t.message = vertical_control(hwnd) ? WM_VSCROLL : WM_HSCROLL;
        start_tracking(t, point_of(lParam).x, point_of(lParam).y);
        return 0;
    }
    case WM_KEYDOWN: {
        // The keyboard of a scroll bar with the focus: arrows by lines, Page Up and Down, Home and End.
        bool vertical = vertical_control(hwnd);
        // 0xFFFF marks a key without a code; keys across the bar's axis and all others fall
        // through to DefWindowProc.
        WPARAM code = 0xFFFF;
        switch (wParam) {
        case VK_UP: code = vertical ? SB_LINEUP : 0xFFFF; break;
        case VK_DOWN: code = vertical ? SB_LINEDOWN : 0xFFFF; break;
        case VK_LEFT: code = vertical ? 0xFFFF : SB_LINELEFT; break;
        case VK_RIGHT: code = vertical ? 0xFFFF : SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
        }
        if (code == 0xFFFF)
            break;
        UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
        int16_t pos = control_bars().of(hwnd).pos;
        // As with a mouse press, the code carries the current position and SB_ENDSCROLL follows.
        SendMessage(GetParent(hwnd), msg, code, static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(pos), hwnd)));
        SendMessage(GetParent(hwnd), msg, SB_ENDSCROLL, static_cast<LPARAM>(MAKELONG(0, hwnd)));
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, 0); return 0;
    case SBM_SETPOS: {
        ScrollData& d = control_bars().of(hwnd);
        int16_t old = d.pos;
        // std::max keeps the upper bound at least min for a reversed range. Example: range 5..25
        // and a request of 40 stores 25 and returns the old position.
        d.pos = std::clamp(static_cast<int16_t>(wParam), d.min, std::max(d.min, d.max));
        // The redraw flag is in lParam's low word here, but in wParam for SBM_SETRANGE.
        if (LOWORD(static_cast<uint32_t>(lParam)))
            repaint_control(hwnd);
        return old;
    }
    case SBM_GETPOS: return control_bars().of(hwnd).pos;
    case SBM_SETRANGE: {
        ScrollData& d = control_bars().of(hwnd);
        d.min = low_int(lParam);
        d.max = high_int(lParam);
        d.pos = std::clamp(d.pos, d.min, std::max(d.min, d.max));
        if (wParam)
            repaint_control(hwnd);
        return 0;
    }
    case SBM_GETRANGE: {
        ScrollData& d = control_bars().of(hwnd);
        return static_cast<LRESULT>(MAKELONG(static_cast<uint16_t>(d.min), static_cast<uint16_t>(d.max)));
    }
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

namespace controls {

WNDPROC scrollbar_window_proc() { return scrollbar_proc; }

void draw_scroll_bar(
    HDC hdc, const RECT& r, bool vertical, const ScrollData& data, ScrollPart pressed, const int16_t* thumb_pos)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    Geometry g = geometry_of(r, vertical, data, thumb_pos);
    fill_colour(hdc, r, COLOR_SCROLLBAR);
    COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    frame_colour(hdc, r, black);
    int start = along(r, vertical, true);
    int end = along(r, vertical, false);
    RECT up = part_rect(g, start, g.shaft_start);
    RECT down = part_rect(g, g.shaft_end, end);
    for (int i = 0; i < 2; ++i) {
        RECT box = i == 0 ? up : down;
        bool held = (i == 0 && pressed == ScrollPart::LineUp) || (i == 1 && pressed == ScrollPart::LineDown);
        frame_colour(hdc, box, black);
        RECT face { static_cast<int16_t>(box.left + 1), static_cast<int16_t>(box.top + 1),
            static_cast<int16_t>(box.right - 1), static_cast<int16_t>(box.bottom - 1) };
        draw_face(hdc, face, held, 1);
        Arrow a = vertical ? (i == 0 ? Arrow::Up : Arrow::Down) : (i == 0 ? Arrow::Left : Arrow::Right);
        RECT arrow_box = face;
        // A held arrow is drawn sunken with its glyph shifted one pixel right and down; with an
        // empty range the glyphs are drawn in the shadow colour.
        if (held) {
            arrow_box.left = static_cast<int16_t>(arrow_box.left + 1);
            arrow_box.top = static_cast<int16_t>(arrow_box.top + 1);
            arrow_box.right = static_cast<int16_t>(arrow_box.right + 1);
            arrow_box.bottom = static_cast<int16_t>(arrow_box.bottom + 1);
        }
        draw_arrow(hdc, arrow_box, a, data.max > data.min ? black : GetSysColor(COLOR_BTNSHADOW));
    }
    if (g.thumb) {
        RECT thumb = part_rect(g, g.thumb_start, g.thumb_start + g.thumb);
        frame_colour(hdc, thumb, black);
        RECT face { static_cast<int16_t>(thumb.left + 1), static_cast<int16_t>(thumb.top + 1),
            static_cast<int16_t>(thumb.right - 1), static_cast<int16_t>(thumb.bottom - 1) };
        draw_face(hdc, face, false, 1);
    }
}

ScrollData& window_bar(HWND hwnd, int16_t bar)
{
    // Any bar other than SB_HORZ is stored as SB_VERT, and a missing entry is created with default
    // data, so even reading a bar adds one.
    auto key = std::make_pair(hwnd, bar == SB_HORZ ? SB_HORZ : SB_VERT);
    auto it = own_bars().find(key);
    if (it == own_bars().end())
        it = own_bars().emplace(key, ScrollData { 0, 100, 0, true }).first;
    return it->second;
}

void forget_window_bars(HWND hwnd)
{
    own_bars().erase({ hwnd, SB_HORZ });
    own_bars().erase({ hwnd, SB_VERT });
    if (tracking().hwnd == hwnd)
        tracking().active = false;
}

void paint_window_bars(HWND hwnd)
{
    DWORD style = window_style(hwnd);
    if (!(style & (WS_VSCROLL | WS_HSCROLL)) || !IsWindowVisible(hwnd))
        return;
    HDC hdc = GetWindowDC(hwnd);
    POINT origin { 0, 0 };
    ClientToScreen(hwnd, &origin);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int dx = origin.x - wr.left, dy = origin.y - wr.top;
    for (int16_t bar : { SB_VERT, SB_HORZ }) {
        if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)))
            continue;
        RECT r = own_bar_rect(hwnd, bar);
        RECT in_window { static_cast<int16_t>(r.left + dx), static_cast<int16_t>(r.top + dy),
            static_cast<int16_t>(r.right + dx), static_cast<int16_t>(r.bottom + dy) };
        draw_scroll_bar(hdc, in_window, bar == SB_VERT, window_bar(hwnd, bar), ScrollPart::None);
    }
    ReleaseDC(hwnd, hdc);
}

// A non-client press on either bar starts tracking with the window itself receiving the codes, its
// screen point brought to client coordinates; other messages go to follow_tracking.
bool window_bar_mouse(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK) {
        if (wParam != static_cast<WPARAM>(HTVSCROLL) && wParam != static_cast<WPARAM>(HTHSCROLL))
            return false;
        POINT pt = point_of(lParam);
        ScreenToClient(hwnd, &pt);
        Tracking t;
        t.hwnd = hwnd;
        t.notify = hwnd;
        t.control = 0;
        t.bar = wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ;
        t.message = t.bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
        start_tracking(t, pt.x, pt.y);
        return true;
    }
    return follow_tracking(hwnd, message, wParam, lParam);
}

} // namespace controls

namespace {

bool is_scrollbar_control(HWND hwnd)
{
    char cls[16] {};
    GetClassName(hwnd, cls, sizeof cls);
    return strcasecmp(cls, "SCROLLBAR") == 0;
}

void redraw_window_bar(HWND hwnd)
{
    if (IsWindowVisible(hwnd))
        paint_window_bars(hwnd);
}

} // namespace

// A SCROLLBAR control, whatever bar is passed, is handled through its SBM_ messages; other windows
// keep their bars in own_bars.
int16_t SetScrollPos(HWND hwnd, int16_t bar, int16_t pos, BOOL redraw)
{
    if (bar == SB_CTL || is_scrollbar_control(hwnd))
        return static_cast<int16_t>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    ScrollData& d = window_bar(hwnd, bar);
    int16_t old = d.pos;
    d.pos = std::clamp(pos, d.min, std::max(d.min, d.max));
    if (redraw)
        redraw_window_bar(hwnd);
    return old;
}

int16_t GetScrollPos(HWND hwnd, int16_t bar)
{
    if (bar == SB_CTL || is_scrollbar_control(hwnd))
        return static_cast<int16_t>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
    return window_bar(hwnd, bar).pos;
}

void SetScrollRange(HWND hwnd, int16_t bar, int16_t min, int16_t max, BOOL redraw)
{
    if (bar == SB_CTL || is_scrollbar_control(hwnd)) {
        SendMessage(hwnd, SBM_SETRANGE, static_cast<WPARAM>(redraw),
            static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(min), static_cast<uint16_t>(max))));
        return;
    }
    ScrollData& d = window_bar(hwnd, bar);
    d.min = min;
    d.max = max;
    d.pos = std::clamp(d.pos, d.min, std::max(d.min, d.max));
    if (redraw)
        redraw_window_bar(hwnd);
}

void GetScrollRange(HWND hwnd, int16_t bar, int16_t* min, int16_t* max)
{
    int16_t lo = 0, hi = 0;
    if (bar == SB_CTL || is_scrollbar_control(hwnd)) {
        uint32_t r = static_cast<uint32_t>(SendMessage(hwnd, SBM_GETRANGE, 0, 0));
        lo = static_cast<int16_t>(LOWORD(r));
        hi = static_cast<int16_t>(HIWORD(r));
    } else {
        ScrollData& d = window_bar(hwnd, bar);
        lo = d.min;
        hi = d.max;
    }
    if (min)
        *min = lo;
    if (max)
        *max = hi;
}

// SB_CTL shows or hides the control itself; otherwise the style bits change, both of them for any
// bar other than SB_VERT or SB_HORZ, and SWP_FRAMECHANGED makes the frame be recomputed.
void ShowScrollBar(HWND hwnd, int16_t bar, BOOL show)
{
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return;
    }
    DWORD style = window_style(hwnd);
    DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL);
    DWORD next = show ? (style | bits) : (style & ~bits);
    if (next == style)
        return;
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LPARAM>(next));
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}
