// The "BUTTON" class: push buttons and default push buttons, check boxes, three-state boxes, radio
// buttons, group boxes and owner-drawn buttons. Pressing shows the pushed state; the click reaches the
// parent when the mouse button or the space bar is released over the button, never on the press, so a
// press that is dragged off the button sends nothing.
#include "platform/user/controls_internal.h"

#include <strings.h>

using namespace controls;

namespace {

// Per-window state, looked up by handle in the store. check holds BST_UNCHECKED, BST_CHECKED or
// BST_INDETERMINATE. pushed is only the pressed look, separate from check. mouse_tracking and
// space_down record which input began the press, so only that input's release can click.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focus = false;
    bool mouse_tracking = false;
    bool space_down = false;
};

// One store serves every button window; entries are dropped at WM_NCDESTROY.
ControlStore<ButtonState>& buttons()
{
    static ControlStore<ButtonState> store;
    return store;
}

DWORD kind_of(HWND hwnd) { return window_style(hwnd) & BS_TYPEMASK; }

bool is_radio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool is_check(DWORD kind)
{
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

void send_draw_item(HWND hwnd, HDC hdc, UINT action)
{
    ButtonState& b = buttons().of(hwnd);
    DRAWITEMSTRUCT dis {};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = control_id(hwnd);
    dis.itemID = 0;
    dis.itemAction = action;
    dis.itemState
        = (b.pushed ? ODS_SELECTED : 0) | (b.focus ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    GetClientRect(hwnd, &dis.rcItem);
    dis.itemData = 0;
    // The record goes through send_with_record, so the parent's handler receives it as a far
    // pointer in lParam, as the owner-draw test reads it.
    send_with_record(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, &dis, sizeof dis);
}

void draw_label(HWND hwnd, HDC hdc, RECT r, UINT format, COLORREF colour)
{
    std::string text = window_text(hwnd);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, IsWindowEnabled(hwnd) ? colour : GetSysColor(COLOR_GRAYTEXT));
    DrawText(hdc, text.c_str(), -1, &r, format);
}

// The rectangle the label takes, for the focus outline around it.
RECT label_extent(HDC hdc, const std::string& text, RECT area, UINT format)
{
    RECT calc = area;
    DrawText(hdc, text.c_str(), -1, &calc, format | DT_CALCRECT);
    // The label's size comes from DT_CALCRECT. It is centred across the area only with DT_CENTER,
    // otherwise it keeps the area's left edge, and it is always centred vertically. For example, a
    // 40-pixel-wide label in an area from 0 to 80 spans 20 to 60 when centred.
    int w = calc.right - calc.left;
    int h = calc.bottom - calc.top;
    RECT out = area;
    if (format & DT_CENTER) {
        out.left = static_cast<int16_t>((area.left + area.right - w) / 2);
    }
    out.right = static_cast<int16_t>(out.left + w);
    out.top = static_cast<int16_t>((area.top + area.bottom - h) / 2);
    out.bottom = static_cast<int16_t>(out.top + h);
    return out;
}

void paint_push(HWND hwnd, HDC hdc, const ButtonState& b, DWORD kind)
{
    RECT r;
    GetClientRect(hwnd, &r);
    // The corners outside the rounded outline show the parent's background.
    HBRUSH bg = control_colours(hwnd, hdc, CTLCOLOR_BTN);
    // control_colours may give no brush, and then the background is left as it is.
    if (bg)
        FillRect(hdc, &r, bg);
    // The default button's outline is 2 pixels wide instead of 1, and the face is inset by the
    // same width so the two never overlap.
    int outline = kind == BS_DEFPUSHBUTTON ? 2 : 1;
    rounded_outline(hdc, r, outline);
    RECT face { static_cast<int16_t>(r.left + outline), static_cast<int16_t>(r.top + outline),
        static_cast<int16_t>(r.right - outline), static_cast<int16_t>(r.bottom - outline) };
    draw_face(hdc, face, b.pushed);
    RECT text = face;
    // While pushed, the whole text rectangle moves 2 pixels right and down, so the label shifts
    // with the pressed face without changing its room.
    if (b.pushed) {
        text.left = static_cast<int16_t>(text.left + 2);
        text.top = static_cast<int16_t>(text.top + 2);
        text.right = static_cast<int16_t>(text.right + 2);
        text.bottom = static_cast<int16_t>(text.bottom + 2);
    }
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    draw_label(hwnd, hdc, text, format, GetSysColor(COLOR_BTNTEXT));
    if (b.focus) {
        // The focus outline hugs the label's own extent, widened by 2 pixels on each side, not the
        // whole face.
        RECT f = label_extent(hdc, window_text(hwnd), text, format);
        f.left = static_cast<int16_t>(f.left - 2);
        f.right = static_cast<int16_t>(f.right + 2);
        focus_rect(hdc, f);
    }
    SelectObject(hdc, old);
}

void paint_check_or_radio(HWND hwnd, HDC hdc, const ButtonState& b, DWORD kind, DWORD style)
{
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH bg = control_colours(hwnd, hdc, CTLCOLOR_BTN);
    if (bg)
        FillRect(hdc, &r, bg);
    HGDIOBJ old_font = SelectObject(hdc, control_font(hwnd));
    TEXTMETRIC tm {};
    GetTextMetrics(hdc, &tm);
    // The mark is 13 pixels square and centred vertically; with BS_LEFTTEXT it sits at the right
    // edge. For example, a 24-pixel-high button gives box_y = (0 + 24 - 13) / 2 = 5.
    constexpr int kBox = 13;
    bool left_text = (style & BS_LEFTTEXT) != 0;
    int box_y = (r.top + r.bottom - kBox) / 2;
    int box_x = left_text ? r.right - kBox : r.left;
    RECT box { static_cast<int16_t>(box_x), static_cast<int16_t>(box_y), static_cast<int16_t>(box_x + kBox),
        static_cast<int16_t>(box_y + kBox) };
    COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    // While pressed, the inside of the box or circle takes the button face colour instead of the
    // window colour, which shows the press.
    COLORREF inside = b.pushed ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
    if (is_radio(kind)) {
        HBRUSH fill = CreateSolidBrush(inside);
        HPEN pen = CreatePen(static_cast<int16_t>(PS_SOLID), 1, black);
        HGDIOBJ ob = SelectObject(hdc, fill);
        HGDIOBJ op = SelectObject(hdc, pen);
        Ellipse(hdc, box.left, box.top, static_cast<int16_t>(box.right - 1), static_cast<int16_t>(box.bottom - 1));
        // The dot is inset 3 pixels at the top left and 4 at the bottom right, inside a circle
        // drawn 1 pixel short of the box.
        if (b.check) {
            HBRUSH dot = CreateSolidBrush(black);
            SelectObject(hdc, dot);
            Ellipse(hdc, static_cast<int16_t>(box.left + 3), static_cast<int16_t>(box.top + 3),
                static_cast<int16_t>(box.right - 4), static_cast<int16_t>(box.bottom - 4));
            // The fill brush is put back before the dot brush is deleted, so the brush deleted is
            // no longer selected into the DC.
            SelectObject(hdc, fill);
            DeleteObject(dot);
        }
        SelectObject(hdc, ob);
        SelectObject(hdc, op);
        DeleteObject(fill);
        DeleteObject(pen);
    } else {
        // A third-state box is filled with the face colour, and its cross is drawn in the shadow
        // colour instead of black.
        HBRUSH fill = CreateSolidBrush(b.check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNFACE) : inside);
        FillRect(hdc, &box, fill);
        DeleteObject(fill);
        frame_colour(hdc, box, black);
        if (b.check) {
            // A cross from corner to corner, as the system marks a checked box.
            COLORREF mark = b.check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNSHADOW) : black;
            line(hdc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, mark);
            line(hdc, box.right - 2, box.top + 1, box.left, box.bottom - 1, mark);
        }
    }
    RECT text = r;
    // The label starts 4 pixels past the mark, on whichever side BS_LEFTTEXT chooses.
    if (left_text)
        text.right = static_cast<int16_t>(box.left - 4);
    else
        text.left = static_cast<int16_t>(box.right + 4);
    UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    draw_label(hwnd, hdc, text, format, GetTextColor(hdc));
    // With no text there is nothing to outline, so a focused empty box shows no focus rectangle.
    if (b.focus && !window_text(hwnd).empty()) {
        RECT f = label_extent(hdc, window_text(hwnd), text, format);
        f.left = static_cast<int16_t>(f.left - 1);
        f.right = static_cast<int16_t>(f.right + 1);
        f.top = static_cast<int16_t>(f.top - 1);
        f.bottom = static_cast<int16_t>(f.bottom + 1);
        focus_rect(hdc, f);
    }
    SelectObject(hdc, old_font);
}

void paint_group(HWND hwnd, HDC hdc)
{
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH bg = control_colours(hwnd, hdc, CTLCOLOR_BTN);
    HGDIOBJ old_font = SelectObject(hdc, control_font(hwnd));
    TEXTMETRIC tm {};
    GetTextMetrics(hdc, &tm);
    RECT frame = r;
    // The frame starts half a text line down, so the title sits across its top edge.
    frame.top = static_cast<int16_t>(r.top + tm.tmHeight / 2);
    frame_colour(hdc, frame, GetSysColor(COLOR_WINDOWFRAME));
    std::string text = window_text(hwnd);
    if (!text.empty()) {
        RECT t { static_cast<int16_t>(r.left + 8), r.top, r.right, static_cast<int16_t>(r.top + tm.tmHeight) };
        RECT calc = t;
        DrawText(hdc, text.c_str(), -1, &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        // The title's background is filled 2 pixels beyond the text on each side, which hides the
        // frame line under the title.
        RECT back { static_cast<int16_t>(t.left - 2), t.top, static_cast<int16_t>(calc.right + 2), t.bottom };
        if (bg)
            FillRect(hdc, &back, bg);
        draw_label(hwnd, hdc, t, DT_LEFT | DT_SINGLELINE, GetSysColor(COLOR_WINDOWTEXT));
    }
    SelectObject(hdc, old_font);
}

// Only owner-drawn buttons use owner_action. Every other kind repaints completely whatever the
// cause.
void paint(HWND hwnd, HDC hdc, UINT owner_action)
{
    ButtonState& b = buttons().of(hwnd);
    DWORD style = window_style(hwnd);
    DWORD kind = style & BS_TYPEMASK;
    if (kind == BS_OWNERDRAW) {
        send_draw_item(hwnd, hdc, owner_action);
        return;
    }
    if (kind == BS_GROUPBOX)
        paint_group(hwnd, hdc);
    else if (is_check(kind) || is_radio(kind))
        paint_check_or_radio(hwnd, hdc, b, kind, style);
    else
        paint_push(hwnd, hdc, b, kind);
}

void repaint(HWND hwnd, UINT owner_action)
{
    // A hidden button's state still changes; it is simply not drawn until shown.
    if (!IsWindowVisible(hwnd))
        return;
    HDC hdc = GetDC(hwnd);
    paint(hwnd, hdc, owner_action);
    ReleaseDC(hwnd, hdc);
}

void set_pushed(HWND hwnd, bool pushed)
{
    ButtonState& b = buttons().of(hwnd);
    // An unchanged state paints nothing, so a repeated BM_SETSTATE sends the owner no second
    // WM_DRAWITEM.
    if (b.pushed == pushed)
        return;
    b.pushed = pushed;
    repaint(hwnd, ODA_SELECT);
}

// A press that comes from the user's click or space bar goes through BM_SETSTATE, so a window procedure
// that subclasses the button sees it and may hold it back.
void press_by_user(HWND hwnd, bool pushed)
{
    // The message is sent only on a change, so mouse moves within the button do not resend the
    // same state.
    if (buttons().of(hwnd).pushed != pushed)
        SendMessage(hwnd, BM_SETSTATE, pushed, 0);
}

// An automatic radio button, when clicked, checks itself and clears the other radio buttons of its
// group: the siblings from the previous group start up to the next.
void check_in_group(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    HWND first = hwnd;
    // The walk back stops at a sibling with WS_GROUP, or at the first sibling when none before has
    // it.
    while (!(window_style(first) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev)
            break;
        first = prev;
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        // The group ends at the next sibling marked WS_GROUP; the starting sibling's own WS_GROUP
        // is skipped.
        if (h != first && (window_style(h) & WS_GROUP))
            break;
        char cls[16] {};
        GetClassName(h, cls, sizeof cls);
        // Only automatic radio buttons of the BUTTON class are changed. Plain radio buttons and
        // other controls in the group keep their state.
        if (strcasecmp(cls, "BUTTON") == 0 && (window_style(h) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessage(h, BM_SETCHECK, h == hwnd ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    (void)parent;
}

// The click: automatic boxes change their state first, then the parent hears BN_CLICKED.
void click(HWND hwnd)
{
    DWORD kind = kind_of(hwnd);
    ButtonState& b = buttons().of(hwnd);
    switch (kind) {
    case BS_AUTOCHECKBOX: SendMessage(hwnd, BM_SETCHECK, b.check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // The three states cycle: BST_INDETERMINATE (2) + 1 = 3, and 3 % 3 = 0 gives BST_UNCHECKED.
    case BS_AUTO3STATE: SendMessage(hwnd, BM_SETCHECK, static_cast<WPARAM>((b.check + 1) % 3), 0); break;
    case BS_AUTORADIOBUTTON: check_in_group(hwnd); break;
    default: break;
    }
    notify_parent(hwnd, BN_CLICKED);
}

bool inside(HWND hwnd, LPARAM lParam)
{
    RECT r;
    GetClientRect(hwnd, &r);
    auto [x, y] = point_of(lParam);
    // The right and bottom edges are excluded, so a point on them counts as outside.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The dialog manager uses this code to find default push buttons and radio groups; a group box
// reports itself as static so it is passed over.
LRESULT dialog_code(DWORD kind)
{
    switch (kind) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW:
    case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

// A group box lies over the buttons it groups and only draws its outline, so it must not hide them
// from the screen.
LRESULT on_create(HWND hwnd, DWORD kind)
{
    if (kind == BS_GROUPBOX)
        SetWindowLong(hwnd, GWL_EXSTYLE, GetWindowLong(hwnd, GWL_EXSTYLE) | static_cast<LPARAM>(WS_EX_TRANSPARENT));
    return 0;
}

LRESULT on_paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    paint(hwnd, hdc, ODA_DRAWENTIRE);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT on_text_or_enable(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only WM_SETTEXT needs the default handling, to store the text and give its result. Both
    // messages erase and repaint, because the label's text or colour changes.
    LRESULT r = message == WM_SETTEXT ? DefWindowProc(hwnd, message, wParam, lParam) : 0;
    InvalidateRect(hwnd, nullptr, 1);
    return r;
}

LRESULT on_set_focus(HWND hwnd, DWORD kind)
{
    // A group box never shows focus, so its state stays unfocused.
    if (kind == BS_GROUPBOX)
        return 0;
    buttons().of(hwnd).focus = true;
    repaint(hwnd, ODA_FOCUS);
    return 0;
}

LRESULT on_kill_focus(HWND hwnd)
{
    ButtonState& b = buttons().of(hwnd);
    b.focus = false;
    b.space_down = false;
    // Capture is released only if this button still holds it.
    if (b.mouse_tracking) {
        b.mouse_tracking = false;
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
    // Losing the focus while pressed releases the button without a click.
    if (b.pushed)
        set_pushed(hwnd, false);
    repaint(hwnd, ODA_FOCUS);
    return 0;
}

LRESULT on_button_down(HWND hwnd, UINT message, DWORD kind)
{
    // For radio, owner-drawn and user buttons, a double click only notifies the parent and does
    // not press. For other kinds it falls through and acts as a second press.
    if (message == WM_LBUTTONDBLCLK && (is_radio(kind) || kind == BS_OWNERDRAW || kind == BS_USERBUTTON)) {
        notify_parent(hwnd, BN_DOUBLECLICKED);
        return 0;
    }
    if (kind == BS_GROUPBOX)
        return 0;
    ButtonState& b = buttons().of(hwnd);
    // Focus is taken before the press, so the focus repaint comes before the pressed one.
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    b.mouse_tracking = true;
    SetCapture(hwnd);
    press_by_user(hwnd, true);
    return 0;
}

LRESULT on_mouse_move(HWND hwnd, LPARAM lParam)
{
    ButtonState& b = buttons().of(hwnd);
    if (b.mouse_tracking)
        press_by_user(hwnd, inside(hwnd, lParam));
    return 0;
}

LRESULT on_button_up(HWND hwnd, LPARAM lParam)
{
    ButtonState& b = buttons().of(hwnd);
    if (!b.mouse_tracking)
        return 0;
    b.mouse_tracking = false;
    // A click needs the pushed look and a release inside the client area. pushed stays false if a
    // subclassing procedure held back BM_SETSTATE, and then no click is sent.
    bool was_pushed = b.pushed && inside(hwnd, lParam);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    set_pushed(hwnd, false);
    if (was_pushed)
        click(hwnd);
    return 0;
}

// The space bar presses the button and its release clicks it; false for other keys.
bool on_space(HWND hwnd, UINT message, WPARAM wParam, DWORD kind)
{
    // The group-box test applies to key-down only. A key-up on a group box finds space_down false
    // and is taken without effect.
    if (wParam != VK_SPACE || (message == WM_KEYDOWN && kind == BS_GROUPBOX))
        return false;
    ButtonState& b = buttons().of(hwnd);
    if (message == WM_KEYDOWN) {
        // Auto-repeat key-downs and a space bar during a mouse press are ignored, so one press
        // gives at most one click.
        if (!b.space_down && !b.mouse_tracking) {
            b.space_down = true;
            press_by_user(hwnd, true);
        }
    } else if (b.space_down) {
        b.space_down = false;
        // Unlike the mouse, the release position does not matter; only the pushed state, which a
        // subclass may have refused, decides the click.
        bool was_pushed = b.pushed;
        set_pushed(hwnd, false);
        if (was_pushed)
            click(hwnd);
    }
    return true;
}

LRESULT set_check(HWND hwnd, WPARAM wParam, DWORD kind)
{
    ButtonState& b = buttons().of(hwnd);
    // Values above 2 count as checked, and BST_INDETERMINATE on a two-state box becomes checked
    // too. For example, wParam 5 gives BST_CHECKED.
    UINT check = wParam > 2 ? BST_CHECKED : wParam;
    // Push buttons, group boxes and owner-drawn buttons keep no check state, so they ignore the
    // message.
    if (!(is_check(kind) || is_radio(kind)))
        return 0;
    if (kind != BS_3STATE && kind != BS_AUTO3STATE && check == BST_INDETERMINATE)
        check = BST_CHECKED;
    if (b.check != check) {
        b.check = check;
        repaint(hwnd, ODA_SELECT);
    }
    // A checked radio button becomes the group's tab stop.
    if (is_radio(kind)) {
        DWORD style = window_style(hwnd);
        // An unchecked radio button loses WS_TABSTOP, so the tab key reaches only the checked
        // button of its group.
        DWORD next = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (next != style)
            SetWindowLong(hwnd, GWL_STYLE, static_cast<LPARAM>(next));
    }
    return 0;
}

LRESULT get_state(HWND hwnd)
{
    ButtonState& b = buttons().of(hwnd);
    // The check value fills the low bits, and the pushed and focus flags are added as BST_PUSHED
    // and BST_FOCUS.
    return static_cast<LRESULT>(b.check | (b.pushed ? BST_PUSHED : 0) | (b.focus ? BST_FOCUS : 0));
}

LRESULT set_style(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    DWORD style = window_style(hwnd);
    // Only the low word of the style, the button kind, is replaced; the high word's window styles
    // are kept. A non-zero low word of lParam asks for a repaint.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LPARAM>((style & ~0xFFFFu) | wParam));
    if (LOWORD(static_cast<uint32_t>(lParam)))
        InvalidateRect(hwnd, nullptr, 1);
    return 0;
}

// The standard buttons' painting covers the whole button. An owner-drawn button's owner may draw only
// part of it (a picture smaller than its place, nothing at all), so its background is erased in the
// parent's button colour first, as any window's is.
LRESULT erase(HWND hwnd, DWORD kind, HDC hdc)
{
    // The result is always 1, so no default erasing runs. Only an owner-drawn button given a DC
    // has its background filled.
    if (kind != BS_OWNERDRAW || !hdc)
        return 1;
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, control_colours(hwnd, hdc, CTLCOLOR_BTN));
    return 1;
}

LRESULT button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Font messages are answered before anything else, including by group boxes.
    if (LRESULT font_result = 0; font_message(hwnd, message, wParam, lParam, font_result))
        return font_result;
    DWORD kind = kind_of(hwnd);
    switch (message) {
    // The state is forgotten before default handling finishes the window, so a later button
    // reusing this handle starts fresh.
    case WM_NCDESTROY: buttons().forget(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CREATE: return on_create(hwnd, kind);
    case WM_GETDLGCODE: return dialog_code(kind);
    // A group box only draws an outline around its buttons: the mouse goes through it to them.
    case WM_NCHITTEST:
        if (kind == BS_GROUPBOX)
            return HTTRANSPARENT;
        break;
    case WM_ERASEBKGND: return erase(hwnd, kind, static_cast<HDC>(wParam));
    case WM_PAINT: return on_paint(hwnd);
    case WM_SETTEXT:
    case WM_ENABLE: return on_text_or_enable(hwnd, message, wParam, lParam);
    case WM_SETFOCUS: return on_set_focus(hwnd, kind);
    case WM_KILLFOCUS: return on_kill_focus(hwnd);
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN: return on_button_down(hwnd, message, kind);
    case WM_MOUSEMOVE: return on_mouse_move(hwnd, lParam);
    case WM_LBUTTONUP: return on_button_up(hwnd, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (on_space(hwnd, message, wParam, kind))
            return 0;
        break;
    case WM_CHAR:
        // The space bar's character is taken by the press and release; other characters go to the
        // parent's keyboard handling unused.
        if (wParam == ' ')
            return 0;
        break;
    case BM_GETCHECK: return buttons().of(hwnd).check;
    case BM_SETCHECK: return set_check(hwnd, wParam, kind);
    case BM_GETSTATE: return get_state(hwnd);
    // Unlike user input, BM_SETSTATE sets the look directly and never clicks.
    case BM_SETSTATE: set_pushed(hwnd, wParam != 0); return 0;
    case BM_SETSTYLE: return set_style(hwnd, wParam, lParam);
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

namespace controls {
WNDPROC button_window_proc() { return button_proc; }
} // namespace controls
