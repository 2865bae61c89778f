// The "COMBOBOX" class: a drop-down combo box (an edit part beside a button that drops a list) and a
// drop-down list (the chosen item shown in place of the edit part). F4 or Alt+Down opens and closes
// the list, the arrows choose items, a click on the button opens it and a click on an item chooses it.
// The parent hears CBN_SELCHANGE when the user changes the choice, CBN_SETFOCUS and CBN_KILLFOCUS,
// CBN_EDITCHANGE for typing in the edit part, and CBN_DROPDOWN and CBN_CLOSEUP.
#include "platform/user/controls_internal.h"

#include <algorithm>

using namespace controls;

namespace {

// Control identifier of the edit part inside the box.
constexpr int16_t kEditId = 1001;
// A copy of the EDIT class whose procedure first offers keys to the combo box.
constexpr const char* kComboEditClass = "ComboEdit";

struct ComboState {
    HWND edit = 0;
    HWND list = 0;
    // Set at creation from the height the box was created with, before it shrinks to one field; it
    // covers the box and its list together.
    int dropped_height = 0; // the list's height when dropped
    bool dropped = false;
    bool focus = false;
    // Taken when the list opens; combo_list_clicked restores it when the list closes without a
    // choice and compares against it before sending CBN_SELCHANGE.
    int selection_when_dropped = -1;
};

ControlStore<ComboState>& combos()
{
    static ControlStore<ComboState> store;
    return store;
}

// Only the bits under CBS_TYPEMASK tell the kind.
DWORD kind_of(HWND hwnd) { return window_style(hwnd) & CBS_TYPEMASK; }
// Every kind but the drop-down list has an edit part.
bool has_edit(HWND hwnd) { return kind_of(hwnd) != CBS_DROPDOWNLIST; }

int button_width() { return GetSystemMetrics(SM_CXVSCROLL); }

// Text height plus six pixels: 16-pixel text makes a 22-pixel field.
int field_height(HWND hwnd) { return control_text_height(hwnd) + 6; }

void notify(HWND hwnd, uint16_t code) { notify_parent(hwnd, code); }

std::string item_text(HWND hwnd, int index)
{
    ComboState& c = combos().of(hwnd);
    // A negative length (no such item) gives empty text.
    LRESULT len = SendMessage(c.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (len < 0)
        return {};
    user::MessageBlock block(static_cast<size_t>(len) + 5);
    SendMessage(c.list, LB_GETTEXT, static_cast<WPARAM>(index), block.far());
    // Cut at the reported length even if the listbox wrote no terminating zero.
    return std::string(static_cast<const char*>(block.data()),
        strnlen(static_cast<const char*>(block.data()), static_cast<size_t>(len)));
}

// Below zero when nothing is chosen; callers test for i >= 0.
int current(HWND hwnd) { return static_cast<int>(SendMessage(combos().of(hwnd).list, LB_GETCURSEL, 0, 0)); }

// Shows the chosen item in the edit part (selected, as the system shows it) or in the field.
void show_choice(HWND hwnd)
{
    ComboState& c = combos().of(hwnd);
    int i = current(hwnd);
    if (c.edit) {
        std::string text = i >= 0 ? item_text(hwnd, i) : std::string();
        user::MessageBlock block(text.size() + 1);
        std::memcpy(block.data(), text.c_str(), text.size() + 1);
        SendMessage(c.edit, WM_SETTEXT, 0, block.far());
        SendMessage(c.edit, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(0, 0xFFFF)));
    }
    InvalidateRect(hwnd, nullptr, 0);
}

// The list drops from the box's bottom edge, as wide as the box, in screen coordinates.
void place_list(HWND hwnd)
{
    ComboState& c = combos().of(hwnd);
    RECT r;
    GetWindowRect(hwnd, &r);
    // What the creation height leaves below the field, but at least two fields: created 150 high
    // with a 22-pixel field gives 128; created 30 high gives 44.
    int height = std::max(c.dropped_height - (r.bottom - r.top), field_height(hwnd) * 2);
    SetWindowPos(c.list, HWND_TOP, r.left, r.bottom, static_cast<int16_t>(r.right - r.left),
        static_cast<int16_t>(height), SWP_NOACTIVATE);
}

void drop(HWND hwnd, bool open)
{
    ComboState& c = combos().of(hwnd);
    if (c.dropped == open)
        return;
    if (open) {
        // Sent before the list shows, so the parent can still fill it.
        notify(hwnd, CBN_DROPDOWN);
        c.dropped = true;
        c.selection_when_dropped = current(hwnd);
        place_list(hwnd);
        ShowWindow(c.list, SW_SHOWNA);
        UpdateWindow(c.list);
        // The list holds the mouse capture while open; closing releases it only if the list still
        // has it.
        SetCapture(c.list);
    } else {
        c.dropped = false;
        if (GetCapture() == c.list)
            ReleaseCapture();
        ShowWindow(c.list, SW_HIDE);
        notify(hwnd, CBN_CLOSEUP);
    }
    InvalidateRect(hwnd, nullptr, 0);
}

// Moves the choice by the arrow keys, open or closed.
void step_choice(HWND hwnd, int delta, bool to_end = false)
{
    ComboState& c = combos().of(hwnd);
    int count = static_cast<int>(SendMessage(c.list, LB_GETCOUNT, 0, 0));
    if (count == 0)
        return;
    int i = current(hwnd);
    // With nothing chosen any step picks the first item. Otherwise clamped: with 5 items at index
    // 3, Page Down (+8) lands on 4. to_end picks the first item for a negative delta and the last
    // otherwise.
    int next = to_end ? (delta < 0 ? 0 : count - 1) : std::clamp(i < 0 ? 0 : i + delta, 0, count - 1);
    // Nothing is repainted or notified when the choice would not move, as at either end.
    if (next == i)
        return;
    SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    show_choice(hwnd);
    notify(hwnd, CBN_SELCHANGE);
}

// The keys a combo box takes for itself, from the box or its edit part; true when taken.
bool combo_key(HWND hwnd, UINT message, WPARAM vk, LPARAM lParam)
{
    ComboState& c = combos().of(hwnd);
    // KF_ALTDOWN in the key data tells that Alt is held.
    bool alt = (static_cast<uint32_t>(lParam) & KF_ALTDOWN) != 0;
    if (message == WM_SYSKEYDOWN) {
        if (alt && (vk == VK_DOWN || vk == VK_UP)) {
            drop(hwnd, !c.dropped);
            return true;
        }
        return false;
    }
    if (message != WM_KEYDOWN)
        return false;
    switch (vk) {
    case VK_F4: drop(hwnd, !c.dropped); return true;
    case VK_UP: step_choice(hwnd, -1); return true;
    case VK_DOWN: step_choice(hwnd, 1); return true;
    case VK_PRIOR: step_choice(hwnd, -8); return true;
    case VK_NEXT: step_choice(hwnd, 8); return true;
    case VK_HOME:
    case VK_END:
        // With an edit part, Home and End stay with the edit to move its caret.
        if (has_edit(hwnd))
            return false;
        step_choice(hwnd, vk == VK_HOME ? -1 : 1, true);
        return true;
    case VK_RETURN:
        // Return and Escape are taken only to close an open list; otherwise they are left for the
        // dialog.
        if (c.dropped) {
            drop(hwnd, false);
            return true;
        }
        return false;
    case VK_ESCAPE:
        if (c.dropped) {
            drop(hwnd, false);
            return true;
        }
        return false;
    default: return false;
    }
}

void paint(HWND hwnd, HDC hdc)
{
    ComboState& c = combos().of(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH bg = control_colours(hwnd, hdc, CTLCOLOR_EDIT);
    int bw = button_width();
    RECT button { static_cast<int16_t>(r.right - bw), r.top, r.right, r.bottom };
    if (!has_edit(hwnd)) {
        // The field runs one pixel under the button, so the two frames share a line.
        RECT field { r.left, r.top, static_cast<int16_t>(r.right - bw + 1), r.bottom };
        if (bg)
            FillRect(hdc, &field, bg);
        frame_colour(hdc, field, GetSysColor(COLOR_WINDOWFRAME));
        RECT inner { static_cast<int16_t>(field.left + 2), static_cast<int16_t>(field.top + 2),
            static_cast<int16_t>(field.right - 2), static_cast<int16_t>(field.bottom - 2) };
        int i = current(hwnd);
        HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
        if (window_style(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            DRAWITEMSTRUCT dis {};
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = control_id(hwnd);
            // Nothing chosen passes -1 as an unsigned item number.
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (c.focus ? ODS_SELECTED | ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = inner;
            dis.itemData
                = i >= 0 ? static_cast<DWORD>(SendMessage(c.list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) : 0;
            // The record goes to the parent by send_with_record, filled in as the drawing for the
            // one field.
            send_with_record(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, &dis, sizeof dis);
        } else {
            // A focused field shows its choice highlighted with a focus rectangle.
            if (c.focus) {
                fill_colour(hdc, inner, COLOR_HIGHLIGHT);
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            SetBkMode(hdc, TRANSPARENT);
            std::string text = i >= 0 ? item_text(hwnd, i) : std::string();
            RECT t = inner;
            t.left = static_cast<int16_t>(t.left + 1);
            DrawText(hdc, text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (c.focus)
                focus_rect(hdc, inner);
        }
        SelectObject(hdc, old);
    }
    frame_colour(hdc, button, GetSysColor(COLOR_WINDOWFRAME));
    RECT face { static_cast<int16_t>(button.left + 1), static_cast<int16_t>(button.top + 1),
        static_cast<int16_t>(button.right - 1), static_cast<int16_t>(button.bottom - 1) };
    draw_face(hdc, face, false, 2);
    // The drop-down mark: an arrow above a short bar.
    RECT arrow = face;
    // Three pixels at the bottom are kept for the bar under the arrow.
    arrow.bottom = static_cast<int16_t>(arrow.bottom - 3);
    draw_arrow(hdc, arrow, Arrow::Down, GetSysColor(COLOR_BTNTEXT));
    int cx = (face.left + face.right) / 2;
    // The bar runs seven pixels, from three left of the face's centre, four pixels above its
    // bottom.
    line(hdc, cx - 3, face.bottom - 4, cx + 4, face.bottom - 4, GetSysColor(COLOR_BTNTEXT));
}

LRESULT combo_edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    static WNDPROC edit_proc = nullptr;
    // The EDIT class's procedure is looked up once, on the first message, and kept.
    if (!edit_proc) {
        WNDCLASS wc {};
        GetClassInfo(0, "EDIT", &wc);
        edit_proc = wc.lpfnWndProc;
    }
    HWND combo = GetParent(hwnd);
    ComboState* c = combos().find(combo);
    // Keys reach the box's handling first; only keys it does not take go on to the edit.
    if (c && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && combo_key(combo, message, wParam, lParam))
        return 0;
    if (c && message == WM_GETDLGCODE) {
        LRESULT code = edit_proc ? edit_proc(hwnd, message, wParam, lParam) : 0;
        // While the list is open the edit asks the dialog for all keys, so Return and Escape are
        // not taken as the dialog's default and cancel buttons.
        return code | (c->dropped ? DLGC_WANTALLKEYS : 0);
    }
    // While the list is open, Return and Escape characters are not passed to the edit.
    if (c && message == WM_CHAR && c->dropped && (wParam == '\r' || wParam == 27))
        return 0;
    return edit_proc ? edit_proc(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

void register_combo_edit()
{
    WNDCLASS existing {};
    // The class is registered by the first box created; later boxes find it.
    if (GetClassInfo(0, kComboEditClass, &existing))
        return;
    WNDCLASS wc {};
    GetClassInfo(0, "EDIT", &wc);
    wc.lpfnWndProc = combo_edit_proc;
    wc.lpszClassName = kComboEditClass;
    wc.style |= CS_GLOBALCLASS;
    RegisterClass(&wc);
}

// A new font reaches the edit field and the list; the box takes the height of one field and the list
// drops below it.
void on_font_set(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    ComboState& c = combos().of(hwnd);
    if (c.edit)
        SendMessage(c.edit, WM_SETFONT, wParam, lParam);
    if (c.list)
        SendMessage(c.list, WM_SETFONT, wParam, lParam);
    RECT w;
    GetWindowRect(hwnd, &w);
    // The box shrinks to one field height, keeping its width and place.
    SetWindowPos(hwnd, 0, 0, 0, static_cast<int16_t>(w.right - w.left), static_cast<int16_t>(field_height(hwnd)),
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Carries the owner-draw-fixed, has-strings, sort and no-integral-height bits over to the list;
// the list is always a bordered, scrolling popup that notifies.
DWORD list_style_for(DWORD style)
{
    DWORD list_style = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
    if (style & CBS_OWNERDRAWFIXED)
        list_style |= LBS_OWNERDRAWFIXED;
    if (style & CBS_HASSTRINGS)
        list_style |= LBS_HASSTRINGS;
    if (style & CBS_SORT)
        list_style |= LBS_SORT;
    if (style & CBS_NOINTEGRALHEIGHT)
        list_style |= LBS_NOINTEGRALHEIGHT;
    return list_style;
}

LRESULT on_create(HWND hwnd)
{
    DWORD style = window_style(hwnd);
    register_combo_edit();
    ComboState& c = combos().of(hwnd);
    RECT w;
    GetWindowRect(hwnd, &w);
    // Recorded before the box shrinks to a single field at the end of creation.
    c.dropped_height = w.bottom - w.top;
    int height = field_height(hwnd);
    int width = w.right - w.left;
    // The 40-pixel height is only until place_list sizes the list when it drops.
    c.list = CreateWindow("ComboLBox", "", list_style_for(style), 0, 0, static_cast<int16_t>(width), 40, hwnd, 0,
        GetWindowInstance(hwnd), nullptr);
    // Returning -1 makes the box's creation fail.
    if (!c.list)
        return -1;
    attach_combo_list(c.list, hwnd);
    if (style & CBS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT mis {};
        mis.CtlType = ODT_COMBOBOX;
        mis.CtlID = control_id(hwnd);
        // Suggests the text height as the item height; the parent's reply, read from back, is used
        // only when above zero.
        mis.itemHeight = static_cast<UINT>(height - 6);
        MEASUREITEMSTRUCT back {};
        send_with_record(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, &mis, sizeof mis, &back);
        if (back.itemHeight > 0)
            SendMessage(c.list, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(back.itemHeight));
    }
    if (has_edit(hwnd)) {
        DWORD edit_style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
        // The edit leaves room for the button and a two-pixel gap.
        c.edit = CreateWindow(kComboEditClass, "", edit_style, 0, 0, static_cast<int16_t>(width - button_width() - 2),
            static_cast<int16_t>(height), hwnd, static_cast<HMENU>(kEditId), GetWindowInstance(hwnd), nullptr);
    }
    SetWindowPos(hwnd, 0, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height),
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT on_size(HWND hwnd, LPARAM lParam)
{
    ComboState& c = combos().of(hwnd);
    if (c.edit)
        MoveWindow(c.edit, 0, 0, static_cast<int16_t>(LOWORD(static_cast<uint32_t>(lParam)) - button_width() - 2),
            high_int(lParam), 1);
    return 0;
}

LRESULT on_destroy(HWND hwnd)
{
    ComboState& c = combos().of(hwnd);
    // The box destroys its popup list itself; the handle is cleared after.
    if (c.list)
        DestroyWindow(c.list);
    c.list = 0;
    return 0;
}

LRESULT on_paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    paint(hwnd, hdc);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT on_set_focus(HWND hwnd)
{
    ComboState& c = combos().of(hwnd);
    // With an edit part the focus passes on to it, and the box's focus notifications come from the
    // edit's through on_command.
    if (c.edit) {
        SetFocus(c.edit);
        return 0;
    }
    c.focus = true;
    InvalidateRect(hwnd, nullptr, 0);
    notify(hwnd, CBN_SETFOCUS);
    return 0;
}

LRESULT on_kill_focus(HWND hwnd)
{
    ComboState& c = combos().of(hwnd);
    // With an edit part the edit's EN_KILLFOCUS does this work instead.
    if (c.edit)
        return 0;
    c.focus = false;
    drop(hwnd, false);
    InvalidateRect(hwnd, nullptr, 0);
    notify(hwnd, CBN_KILLFOCUS);
    return 0;
}

// The edit field's notifications become the box's.
LRESULT on_command(HWND hwnd, LPARAM lParam)
{
    ComboState& c = combos().of(hwnd);
    // The low word carries the child's handle and the high word its code; notifications from any
    // other child are ignored.
    if (static_cast<HWND>(LOWORD(static_cast<uint32_t>(lParam))) != c.edit || !c.edit)
        return 0;
    switch (HIWORD(static_cast<uint32_t>(lParam))) {
    case EN_SETFOCUS:
        c.focus = true;
        notify(hwnd, CBN_SETFOCUS);
        break;
    case EN_KILLFOCUS:
        c.focus = false;
        // Losing focus closes an open list.
        drop(hwnd, false);
        notify(hwnd, CBN_KILLFOCUS);
        break;
    case EN_CHANGE: notify(hwnd, CBN_EDITCHANGE); break;
    case EN_UPDATE: notify(hwnd, CBN_EDITUPDATE); break;
    default: break;
    }
    return 0;
}

// A letter typed on a box without an edit field chooses the next item that starts with it.
bool on_char(HWND hwnd, WPARAM wParam)
{
    // Boxes with an edit part and control characters below a space are left to default handling.
    if (has_edit(hwnd) || wParam < ' ')
        return false;
    ComboState& c = combos().of(hwnd);
    char prefix[2] = { static_cast<char>(wParam), 0 };
    user::MessageBlock block(2);
    std::memcpy(block.data(), prefix, 2);
    // The search starts from the current choice.
    int i = static_cast<int>(SendMessage(c.list, LB_FINDSTRING, static_cast<WPARAM>(current(hwnd)), block.far()));
    if (i >= 0 && i != current(hwnd)) {
        SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        show_choice(hwnd);
        notify(hwnd, CBN_SELCHANGE);
    }
    return true;
}

LRESULT on_button_down(HWND hwnd)
{
    ComboState& c = combos().of(hwnd);
    // A click takes the focus first unless the box or its edit already has it; each click then
    // opens or closes the list.
    if (GetFocus() != hwnd && GetFocus() != c.edit)
        SetFocus(hwnd);
    drop(hwnd, !c.dropped);
    return 0;
}

// The text is the edit field's, or the chosen item's when the box has none.
LRESULT text_message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ComboState& c = combos().of(hwnd);
    if (c.edit)
        return SendMessage(
            c.edit, message, message == WM_GETTEXTLENGTH ? 0 : wParam, message == WM_GETTEXTLENGTH ? 0 : lParam);
    int i = current(hwnd);
    switch (message) {
    // Stored as the window's text, though the field keeps showing the chosen item.
    case WM_SETTEXT: return DefWindowProc(hwnd, message, wParam, lParam);
    // Copies the chosen item's text into the caller's buffer of wParam bytes; a failed copy
    // reports 0.
    case WM_GETTEXT: return std::max<LRESULT>(0, copy_out(i >= 0 ? item_text(hwnd, i) : std::string(), lParam, wParam));
    // WM_GETTEXTLENGTH without an edit: the chosen item's length, 0 with no choice.
    default: return i >= 0 ? static_cast<LRESULT>(item_text(hwnd, i).size()) : 0;
    }
}

LRESULT on_enable(HWND hwnd, WPARAM wParam)
{
    ComboState& c = combos().of(hwnd);
    if (c.edit)
        EnableWindow(c.edit, static_cast<BOOL>(wParam));
    InvalidateRect(hwnd, nullptr, 0);
    return 0;
}

// The list's message that a box's message forwards to unchanged; 0 for the box's own.
UINT list_message_for(UINT message)
{
    switch (message) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_SETITEMHEIGHT: return LB_SETITEMHEIGHT;
    case CB_GETITEMHEIGHT: return LB_GETITEMHEIGHT;
    default: return 0;
    }
}

// Messages that change the list's choice show the new choice in the box.
LRESULT choose(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Choices made by these messages are shown but never announced with CBN_SELCHANGE.
    HWND list = combos().of(hwnd).list;
    switch (message) {
    case CB_RESETCONTENT:
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        show_choice(hwnd);
        return CB_OKAY;
    case CB_SETCURSEL: {
        LRESULT r = SendMessage(list, LB_SETCURSEL, wParam, 0);
        show_choice(hwnd);
        return r;
    }
    default: {
        LRESULT r = SendMessage(list, LB_SELECTSTRING, wParam, lParam);
        // A failed search leaves the field as it was.
        if (r >= 0)
            show_choice(hwnd);
        return r;
    }
    }
}

LRESULT dropped_control_rect(HWND hwnd, LPARAM lParam)
{
    // The caller's far pointer is made near; when it cannot be, CB_ERR.
    auto* out = kernel::near_as<RECT>(static_cast<FarPtr>(lParam));
    if (!out)
        return CB_ERR;
    RECT r;
    GetWindowRect(hwnd, &r);
    // The box's screen rectangle stretched down to the height it was created with.
    r.bottom = static_cast<int16_t>(r.top + combos().of(hwnd).dropped_height);
    *out = r;
    return CB_OKAY;
}

// Messages about the edit field's text; CB_ERR on a box without one.
LRESULT edit_message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND edit = combos().of(hwnd).edit;
    if (!edit)
        return CB_ERR;
    switch (message) {
    case CB_LIMITTEXT: SendMessage(edit, EM_LIMITTEXT, wParam, 0); return 1;
    case CB_GETEDITSEL: return SendMessage(edit, EM_GETSEL, 0, 0);
    // CB_SETEDITSEL hands its lParam on as EM_SETSEL's, the start and end packed in it.
    default: return SendMessage(edit, EM_SETSEL, 0, lParam);
    }
}

LRESULT combobox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Font messages are answered first; a new font also reaches the edit and list and resizes the
    // box.
    if (LRESULT font_result = 0; font_message(hwnd, message, wParam, lParam, font_result)) {
        if (message == WM_SETFONT)
            on_font_set(hwnd, wParam, lParam);
        return font_result;
    }
    // Messages forwarded to the list are handled before the switch, so none of them reach it.
    if (UINT to_list = list_message_for(message))
        return SendMessage(combos().of(hwnd).list, to_list, wParam, lParam);
    switch (message) {
    case WM_CREATE: return on_create(hwnd);
    case WM_SIZE: return on_size(hwnd, lParam);
    case WM_DESTROY: return on_destroy(hwnd);
    // The box's state is dropped only now, after WM_DESTROY has used it to destroy the list.
    case WM_NCDESTROY: combos().forget(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    // The box has no frame of its own: WS_VSCROLL and the border belong to its drop-down list.
    case WM_NCCALCSIZE: return 0;
    case WM_NCPAINT: return 0;
    // Reported as erased so the background is never painted before the box draws.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return on_paint(hwnd);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (combos().of(hwnd).dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS: return on_set_focus(hwnd);
    case WM_KILLFOCUS: return on_kill_focus(hwnd);
    case WM_COMMAND: return on_command(hwnd, lParam);
    // The box's colour requests, its edit's included, are answered by the box's parent.
    case WM_CTLCOLOR: return SendMessage(GetParent(hwnd), message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (combo_key(hwnd, message, wParam, lParam))
            return 0;
        break;
    case WM_CHAR:
        if (on_char(hwnd, wParam))
            return 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return on_button_down(hwnd);
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return text_message(hwnd, message, wParam, lParam);
    case WM_ENABLE: return on_enable(hwnd, wParam);
    case CB_RESETCONTENT:
    case CB_SETCURSEL:
    case CB_SELECTSTRING: return choose(hwnd, message, wParam, lParam);
    case CB_SHOWDROPDOWN: drop(hwnd, wParam != 0); return 1;
    case CB_GETDROPPEDSTATE: return combos().of(hwnd).dropped ? 1 : 0;
    case CB_GETDROPPEDCONTROLRECT: return dropped_control_rect(hwnd, lParam);
    case CB_LIMITTEXT:
    case CB_GETEDITSEL:
    case CB_SETEDITSEL: return edit_message(hwnd, message, wParam, lParam);
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

namespace controls {

WNDPROC combobox_window_proc() { return combobox_proc; }

// Called by the list when a click closes it; chosen is true for a click on an item.
void combo_list_clicked(HWND combo, bool chosen)
{
    ComboState* c = combos().find(combo);
    if (!c)
        return;
    // Read before drop closes the list, for comparison afterwards.
    int before = c->selection_when_dropped;
    drop(combo, false);
    if (chosen) {
        show_choice(combo);
        // The parent hears CBN_SELCHANGE only when the item differs from the one chosen when the
        // list opened.
        if (current(combo) != before)
            notify(combo, CBN_SELCHANGE);
    } else {
        // Closing without a choice keeps what was chosen before the list dropped.
        SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(before), 0);
    }
    // Focus goes back to the edit part, where typing continues.
    if (c->edit)
        SetFocus(c->edit);
}

} // namespace controls
