// The window manager's frames: the non-client layout of every window style (sizing frame, dialog
// frame, border, caption with system menu box and minimize and maximize boxes, menu bar, scroll bar
// areas), hit testing against it, and drawing it in the system colours, active or inactive.
#include "platform/gdi/gdi.h"
#include "platform/user/controls_scroll.h"
#include "platform/user/menu_internal.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstring>

namespace user {

namespace {

enum class FrameKind : uint8_t { None, Border, Dialog, Sizing };

// A minimized window has no frame at all, and a thick frame wins over every other style. Because
// WS_CAPTION holds WS_BORDER as well as WS_DLGFRAME, a full caption without WS_EX_DLGMODALFRAME
// counts as Border.
FrameKind frame_kind(DWORD style, DWORD ex_style)
{
    if (style & WS_MINIMIZE)
        return FrameKind::None;
    if (style & WS_THICKFRAME)
        return FrameKind::Sizing;
    if ((style & WS_CAPTION) == WS_DLGFRAME || (ex_style & WS_EX_DLGMODALFRAME))
        return FrameKind::Dialog;
    if (style & WS_BORDER)
        return FrameKind::Border;
    return FrameKind::None;
}

int frame_width(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Sizing: return GetSystemMetrics(SM_CXFRAME);
    case FrameKind::Dialog: return GetSystemMetrics(SM_CXDLGFRAME);
    case FrameKind::Border: return GetSystemMetrics(SM_CXBORDER);
    default: return 0;
    }
}

// The parts of a window's non-client area, in window coordinates (0, 0 is the window's corner).
struct FrameLayout {
    FrameKind kind = FrameKind::None;
    int frame = 0;
    gdi::IntRect caption; // empty without a caption
    gdi::IntRect sys_box; // empty without a system menu
    gdi::IntRect min_box;
    gdi::IntRect max_box;
    gdi::IntRect menu_bar; // empty without a menu
    gdi::IntRect vscroll;
    gdi::IntRect hscroll;
    gdi::IntRect client;
};

// menu_height is the room the window's menu bar takes (0 without one).
FrameLayout layout_of(DWORD style, DWORD ex_style, int menu_height, int width, int height)
{
    // Worked example with a 200 x 150 overlapped window, frame 4, SM_CYCAPTION 20 and SM_CXSIZE
    // 18: inner starts at {4,4,196,146}, the caption is {4,4,196,22}, client area starts at 23,
    // max box {178,4,196,22}, min box {141,4,159,22}, system box {4,4,22,22}.
    FrameLayout l;
    l.kind = frame_kind(style, ex_style);
    l.frame = frame_width(l.kind);
    gdi::IntRect inner { l.frame, l.frame, width - l.frame, height - l.frame };
    // A caption sits inside a sizing frame; with a plain caption the border is part of it.
    if (has_caption(style) && !(style & WS_MINIMIZE)) {
        // With a caption over a thin or absent frame the outline is one border width, and the
        // caption starts just inside it.
        if (l.kind == FrameKind::Border || l.kind == FrameKind::None) {
            l.frame = GetSystemMetrics(SM_CXBORDER);
            inner = { l.frame, l.frame, width - l.frame, height - l.frame };
        }
        // The caption band is one row shorter than its height in the layout; that row, at
        // caption.bottom, is where draw_caption puts the line under the caption.
        int caption_height = GetSystemMetrics(SM_CYCAPTION) - 1;
        l.caption = { inner.left, inner.top, inner.right, inner.top + caption_height - 1 };
        inner.top += caption_height;
        int box = GetSystemMetrics(SM_CXSIZE);
        int right = l.caption.right;
        // Boxes go from right to left, each followed by a one-pixel gap where draw_caption puts
        // the separator at b.left - 1.
        if (style & WS_MAXIMIZEBOX) {
            l.max_box = { right - box, l.caption.top, right, l.caption.bottom };
            right -= box + 1;
        }
        if (style & WS_MINIMIZEBOX) {
            l.min_box = { right - box, l.caption.top, right, l.caption.bottom };
            right -= box + 1;
        }
        if (style & WS_SYSMENU)
            l.sys_box = { l.caption.left, l.caption.top, l.caption.left + box, l.caption.bottom };
    }
    // The menu bar is the band between the caption and the client area; an icon shows none.
    if (menu_height > 0 && !(style & WS_CHILD) && !(style & WS_MINIMIZE)) {
        // The menu bar is clipped to the inner bottom, so a very short window does not get a band
        // below its frame.
        int bottom = std::min(inner.top + menu_height, inner.bottom);
        l.menu_bar = { inner.left, inner.top, inner.right, bottom };
        inner.top = bottom;
    }
    if ((style & WS_VSCROLL) && !(style & WS_MINIMIZE)) {
        int w = GetSystemMetrics(SM_CXVSCROLL);
        l.vscroll = { inner.right - w, inner.top, inner.right, inner.bottom };
        inner.right -= w;
    }
    if ((style & WS_HSCROLL) && !(style & WS_MINIMIZE)) {
        int h = GetSystemMetrics(SM_CYHSCROLL);
        l.hscroll = { inner.left, inner.bottom - h, inner.right, inner.bottom };
        inner.bottom -= h;
        // The vertical bar is shortened so the corner under it belongs to neither bar;
        // paint_frame_pressed fills that corner.
        if (!l.vscroll.empty())
            l.vscroll.bottom -= h;
    }
    // Keeps the client from going negative. Example: width 20, frame 4 and a 16-wide vertical bar
    // leave inner.right at 0, which is raised to left 4, giving an empty client.
    inner.right = std::max(inner.right, inner.left);
    inner.bottom = std::max(inner.bottom, inner.top);
    // An icon is all frame: the window manager draws it, so no paint of the program covers it.
    l.client = (style & WS_MINIMIZE) ? gdi::IntRect { 0, 0, 0, 0 } : inner;
    return l;
}

FrameLayout layout_of(const Window& w)
{
    return layout_of(
        w.style, w.ex_style, menu_bar_height(w.handle), w.rect.right - w.rect.left, w.rect.bottom - w.rect.top);
}

// Each coordinate is narrowed to int16_t.
RECT to_rect(const gdi::IntRect& r)
{
    return { static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<int16_t>(r.right),
        static_cast<int16_t>(r.bottom) };
}

// Empty rectangles are skipped, so a layout part that is absent draws nothing.
void fill(HDC dc, const gdi::IntRect& r, int16_t colour)
{
    if (r.empty())
        return;
    RECT rc = to_rect(r);
    FillRect(dc, &rc, sys_colour_brush(colour));
}

// Four one-pixel strips along the inside edges of r.
void frame_line(HDC dc, const gdi::IntRect& r, int16_t colour)
{
    fill(dc, { r.left, r.top, r.right, r.top + 1 }, colour);
    fill(dc, { r.left, r.bottom - 1, r.right, r.bottom }, colour);
    fill(dc, { r.left, r.top, r.left + 1, r.bottom }, colour);
    fill(dc, { r.right - 1, r.top, r.right, r.bottom }, colour);
}

// A raised button face with a white upper-left and a grey lower-right edge.
void raised_box(HDC dc, const gdi::IntRect& r, bool pressed)
{
    // A pressed box swaps the light and dark edges; the dark edges are two pixels wide.
    fill(dc, r, COLOR_BTNFACE);
    int16_t light = pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
    int16_t dark = pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW;
    fill(dc, { r.left, r.top, r.right - 1, r.top + 1 }, light);
    fill(dc, { r.left, r.top, r.left + 1, r.bottom - 1 }, light);
    fill(dc, { r.left, r.bottom - 2, r.right, r.bottom }, dark);
    fill(dc, { r.right - 2, r.top, r.right, r.bottom }, dark);
}

// A solid triangle pointing up or down, centred at cx, its base half_width wide on each side.
void triangle(HDC dc, int cx, int top, int half_width, bool up)
{
    // Draws half_width + 1 rows. Example: half_width 3 pointing up gives rows 1, 3, 5 and 7 pixels
    // wide.
    for (int row = 0; row <= half_width; ++row) {
        int half = up ? row : half_width - row;
        fill(dc, { cx - half, top + row, cx + half + 1, top + row + 1 }, COLOR_BTNTEXT);
    }
}

// A minimized window on the desktop: a framed box in the caption colour with the class icon, and the
// window's title under it on a band of the caption colour, as wide as the title needs (two lines at
// most).
void draw_icon_box(HDC dc, const Window& w, int width, int height)
{
    bool active = w.caption_active;
    int16_t caption = active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION;
    // Two pixels of margin on each side of the icon, matching where DrawIcon places it below.
    int box = GetSystemMetrics(SM_CXICON) + 4;
    fill(dc, { 0, 0, width, height }, COLOR_BACKGROUND);
    gdi::IntRect icon { (width - box) / 2, 0, (width - box) / 2 + box, box };
    fill(dc, icon, caption);
    frame_line(dc, icon, COLOR_WINDOWFRAME);
    if (w.cls->icon)
        DrawIcon(dc, static_cast<int16_t>(icon.left + 2), 2, w.cls->icon);
    if (w.text.empty())
        return;
    // The title in the small font, wrapped onto two lines where it is wider than the slot.
    HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old_font = SelectObject(dc, font);
    UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    RECT need { 0, 0, static_cast<int16_t>(width - 2), 0 };
    // With DT_CALCRECT nothing is drawn; need.right and need.bottom receive the size the wrapped
    // text takes within width - 2.
    DrawText(dc, w.text.c_str(), static_cast<int16_t>(w.text.size()), &need, format | DT_CALCRECT);
    // Example: a 64-wide slot and text needing 40 give a 44-wide band starting at x 10.
    int band = std::min(width, need.right + 4);
    gdi::IntRect title { (width - band) / 2, box + 1, (width - band) / 2 + band,
        std::min(height, box + 3 + need.bottom) };
    fill(dc, title, caption);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT rc = to_rect(title);
    rc.top = static_cast<int16_t>(rc.top + 1);
    DrawText(dc, w.text.c_str(), static_cast<int16_t>(w.text.size()), &rc, format);
    // The old font is put back before the new one is deleted, so no DC keeps a deleted font
    // selected.
    SelectObject(dc, old_font);
    DeleteObject(font);
}

void draw_caption(HDC dc, Window& w, const FrameLayout& l, int pressed_hit)
{
    bool active = w.caption_active;
    fill(dc, l.caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    // The line under the caption.
    fill(dc, { l.caption.left, l.caption.bottom, l.caption.right, l.caption.bottom + 1 }, COLOR_WINDOWFRAME);
    gdi::IntRect text_area = l.caption;
    if (!l.sys_box.empty()) {
        // The system menu box: a grey box holding a bar.
        gdi::IntRect b = l.sys_box;
        fill(dc, b, COLOR_BTNFACE);
        fill(dc, { b.right, b.top, b.right + 1, b.bottom }, COLOR_WINDOWFRAME);
        // A three-row dark bar centred in the box, with a one-row highlight inside it.
        int bar_top = b.top + (b.bottom - b.top) / 2 - 1;
        fill(dc, { b.left + 3, bar_top, b.right - 2, bar_top + 3 }, COLOR_BTNTEXT);
        fill(dc, { b.left + 4, bar_top + 1, b.right - 3, bar_top + 2 }, COLOR_BTNHIGHLIGHT);
        // The title starts after the separator line to the right of the system box.
        text_area.left = b.right + 1;
    }
    if (!l.min_box.empty()) {
        gdi::IntRect b = l.min_box;
        fill(dc, { b.left - 1, b.top, b.left, b.bottom }, COLOR_WINDOWFRAME);
        raised_box(dc, b, pressed_hit == HTMINBUTTON);
        // Minimize shows one triangle pointing down.
        triangle(dc, (b.left + b.right) / 2 - 1, b.top + (b.bottom - b.top) / 2 - 2, 3, false);
        text_area.right = std::min(text_area.right, b.left - 1);
    }
    if (!l.max_box.empty()) {
        gdi::IntRect b = l.max_box;
        fill(dc, { b.left - 1, b.top, b.left, b.bottom }, COLOR_WINDOWFRAME);
        raised_box(dc, b, pressed_hit == HTMAXBUTTON);
        int cx = (b.left + b.right) / 2 - 1;
        int mid = b.top + (b.bottom - b.top) / 2;
        // A maximized window shows an up and a down triangle; otherwise one triangle pointing up.
        if (w.style & WS_MAXIMIZE) {
            triangle(dc, cx, mid - 6, 3, true);
            triangle(dc, cx, mid + 1, 3, false);
        } else {
            triangle(dc, cx, mid - 2, 3, true);
        }
        text_area.right = std::min(text_area.right, b.left - 1);
    }
    // The title is drawn only when room is left between the boxes.
    if (!w.text.empty() && text_area.right > text_area.left) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        RECT rc = to_rect(text_area);
        DrawText(dc, w.text.c_str(), static_cast<int16_t>(w.text.size()), &rc,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old_font);
    }
}

// pressed_hit names the caption box drawn pressed; HTNOWHERE draws none pressed.
void paint_frame_pressed(Window& w, int pressed_hit)
{
    if (!really_visible(w))
        return;
    FrameLayout l = layout_of(w);
    int width = w.rect.right - w.rect.left;
    int height = w.rect.bottom - w.rect.top;
    HDC dc = GetWindowDC(w.handle);
    if (!dc)
        return;
    bool active = w.caption_active;
    gdi::IntRect outer { 0, 0, width, height };
    // The frame is painted around the client area, never over what the window drew there.
    if (!(w.style & WS_MINIMIZE) && !l.client.empty())
        ExcludeClipRect(dc, static_cast<int16_t>(l.client.left), static_cast<int16_t>(l.client.top),
            static_cast<int16_t>(l.client.right), static_cast<int16_t>(l.client.bottom));
    // An icon gets only the icon box, and the DC is released before returning.
    if (w.style & WS_MINIMIZE) {
        draw_icon_box(dc, w, width, height);
        ReleaseDC(w.handle, dc);
        return;
    }
    switch (l.kind) {
    case FrameKind::Sizing: {
        fill(dc, outer, active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        frame_line(dc, outer, COLOR_WINDOWFRAME);
        // The inner line runs one pixel outside the area inside the frame, outlining the client
        // side of the border. Example: frame 4, width 200 gives {3,3,197,...}.
        gdi::IntRect in { l.frame - 1, l.frame - 1, width - l.frame + 1, height - l.frame + 1 };
        frame_line(dc, in, COLOR_WINDOWFRAME);
        break;
    }
    case FrameKind::Dialog:
        // A dialog frame is filled in the caption colour rather than the border colour.
        fill(dc, outer, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        frame_line(dc, outer, COLOR_WINDOWFRAME);
        frame_line(dc, { l.frame - 1, l.frame - 1, width - l.frame + 1, height - l.frame + 1 }, COLOR_WINDOWFRAME);
        break;
    case FrameKind::Border: frame_line(dc, outer, COLOR_WINDOWFRAME); break;
    case FrameKind::None:
        if (has_caption(w.style))
            frame_line(dc, outer, COLOR_WINDOWFRAME);
        break;
    }
    if (!l.caption.empty())
        draw_caption(dc, w, l, pressed_hit);
    if (!l.menu_bar.empty())
        paint_menu_bar(w.handle, dc, to_rect(l.menu_bar));
    // The window's own bars are drawn by the scroll bar code once the frame is done; here only the
    // corner where the two bars meet is filled.
    if (!l.vscroll.empty() && !l.hscroll.empty())
        fill(dc, { l.vscroll.left, l.hscroll.top, l.vscroll.right, l.hscroll.bottom }, COLOR_BTNFACE);
    // The DC is released before the scroll bar code draws the window's bars itself.
    ReleaseDC(w.handle, dc);
    controls::paint_window_bars(w.handle);
}

} // namespace

// Both caption bits must be set; WS_DLGFRAME alone is not a caption.
bool has_caption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

gdi::IntRect client_from_window(DWORD style, DWORD ex_style, bool menu, const gdi::IntRect& window)
{
    // Given only a flag, the menu is taken as SM_CYMENU high instead of the menu's measured
    // height.
    int menu_height = menu ? GetSystemMetrics(SM_CYMENU) : 0;
    FrameLayout l = layout_of(style, ex_style, menu_height, window.right - window.left, window.bottom - window.top);
    // The layout is relative to the window's corner, so the client is moved back into the
    // coordinates of window.
    return l.client.offset(window.left, window.top);
}

int16_t default_hit_test(Window& w, int x, int y)
{
    gdi::IntRect r = window_rect_on_screen(w);
    if (!r.contains(x, y))
        return HTNOWHERE;
    // All of an icon counts as caption, so dragging it moves it.
    if (w.style & WS_MINIMIZE)
        return HTCAPTION;
    int wx = x - r.left;
    int wy = y - r.top;
    FrameLayout l = layout_of(w);
    // Order matters: the boxes lie inside the caption, so they are tested before it.
    if (l.client.contains(wx, wy))
        return HTCLIENT;
    if (l.vscroll.contains(wx, wy))
        return HTVSCROLL;
    if (l.hscroll.contains(wx, wy))
        return HTHSCROLL;
    if (l.menu_bar.contains(wx, wy))
        return HTMENU;
    if (l.sys_box.contains(wx, wy))
        return HTSYSMENU;
    if (l.min_box.contains(wx, wy))
        return HTMINBUTTON;
    if (l.max_box.contains(wx, wy))
        return HTMAXBUTTON;
    if (l.caption.contains(wx, wy))
        return HTCAPTION;
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    if (l.kind == FrameKind::Sizing && !(w.style & WS_MAXIMIZE)) {
        // Corners reach along the edges as far as a caption box is wide.
        int corner = GetSystemMetrics(SM_CXSIZE) + l.frame;
        bool left = wx < l.frame;
        bool right = wx >= width - l.frame;
        bool top = wy < l.frame;
        bool bottom = wy >= height - l.frame;
        bool near_left = wx < corner;
        bool near_right = wx >= width - corner;
        bool near_top = wy < corner;
        bool near_bottom = wy >= height - corner;
        if ((top && near_left) || (left && near_top))
            return HTTOPLEFT;
        if ((top && near_right) || (right && near_top))
            return HTTOPRIGHT;
        if ((bottom && near_left) || (left && near_bottom))
            return HTBOTTOMLEFT;
        if ((bottom && near_right) || (right && near_bottom))
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    // Rows between the frame and the client that no part claims, such as the line under the
    // caption, count as caption.
    if (wy < l.client.top && wy >= l.frame && !l.caption.empty())
        return HTCAPTION;
    return l.kind == FrameKind::None ? HTNOWHERE : HTBORDER;
}

void paint_frame(Window& w) { paint_frame_pressed(w, HTNOWHERE); }

namespace {

// Reads the next message of the tracking loop, letting paint and timer messages through.
bool tracking_message(MSG& msg, int16_t filter_code)
{
    for (;;) {
        // On WM_QUIT the quit is posted again with the same code so the enclosing loop still sees
        // it, and tracking ends.
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            return false;
        }
        // A message the filter hook took is dropped.
        if (CallMsgFilter(&msg, filter_code))
            continue;
        if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            || (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST))
            return true;
        // Other messages are dispatched so windows keep painting and timers keep running during
        // tracking.
        DispatchMessage(&msg);
    }
}

} // namespace

void track_window(HWND hwnd, int16_t hit, int x, int y)
{
    Window* w = find_window(hwnd);
    if (!w || (w->style & WS_MAXIMIZE))
        return;
    // The caption moves the window; any other hit code sizes it by the edges that code names.
    bool moving = hit == HTCAPTION;
    gdi::IntRect start = w->rect;
    gdi::IntRect current = start;
    int min_w = GetSystemMetrics(SM_CXMINTRACK);
    int min_h = GetSystemMetrics(SM_CYMINTRACK);
    // The capture sends mouse messages here even when the pointer leaves the window.
    SetCapture(hwnd);
    MSG msg;
    while (tracking_message(msg, moving ? MSGF_MOVE : MSGF_SIZE)) {
        // Escape puts the window back where it started and ends tracking; Enter keeps the current
        // rectangle.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            current = start;
            SetWindowPos(hwnd, 0, static_cast<int16_t>(start.left), static_cast<int16_t>(start.top),
                static_cast<int16_t>(start.right - start.left), static_cast<int16_t>(start.bottom - start.top),
                SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN)
            break;
        if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP)
            continue;
        // Each rectangle is worked out from the start and the original press point, so movement
        // does not accumulate rounding.
        int dx = msg.pt.x - x;
        int dy = msg.pt.y - y;
        gdi::IntRect r = start;
        if (moving) {
            r = start.offset(dx, dy);
        } else {
            if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
                r.left = std::min(start.left + dx, start.right - min_w);
            if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
                r.right = std::max(start.right + dx, start.left + min_w);
            if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
                r.top = std::min(start.top + dy, start.bottom - min_h);
            if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
                r.bottom = std::max(start.bottom + dy, start.top + min_h);
        }
        // The window is moved only when the rectangle changed.
        if (!(r == current)) {
            current = r;
            SetWindowPos(hwnd, 0, static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top),
                SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // A dispatched message may have destroyed the window, which also ends tracking.
        if (msg.message == WM_LBUTTONUP || !find_window(hwnd))
            break;
    }
    // Released only when the capture is still this window's.
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

void track_frame_button(HWND hwnd, int16_t hit)
{
    Window* w = find_window(hwnd);
    if (!w)
        return;
    // The box appears pressed as soon as tracking starts.
    paint_frame_pressed(*w, hit);
    SetCapture(hwnd);
    bool inside = true;
    MSG msg;
    while (tracking_message(msg, MSGF_MOVE)) {
        // The window is looked up again because dispatched messages may have destroyed it.
        w = find_window(hwnd);
        if (!w)
            return;
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            // The pressed look follows whether the pointer is over the same box, and is repainted
            // only when that changes.
            bool now_inside = default_hit_test(*w, msg.pt.x, msg.pt.y) == hit;
            if (now_inside != inside) {
                inside = now_inside;
                paint_frame_pressed(*w, inside ? hit : HTNOWHERE);
            }
            if (msg.message == WM_LBUTTONUP)
                break;
        }
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    w = find_window(hwnd);
    if (!w)
        return;
    // The frame is redrawn unpressed whatever the outcome.
    paint_frame(*w);
    if (!inside)
        return;
    // The command is sent only when the button was released over the box; the maximize box
    // restores a maximized window.
    if (hit == HTMINBUTTON)
        send(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (hit == HTMAXBUTTON)
        send(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, 0);
}

} // namespace user
