// The "LISTBOX" class: a list of texts (or of the owner's values, drawn by the owner) with one
// selected item, chosen by mouse or keyboard, scrolled by its vertical bar. With LBS_NOTIFY the parent
// hears LBN_SELCHANGE when the user changes the selection and LBN_DBLCLK on a double-click; it always
// hears LBN_SETFOCUS and LBN_KILLFOCUS. Changes made by messages notify nothing.
#include "platform/gdi/code_page.h"
#include "platform/user/controls_internal.h"
#include "platform/user/controls_scroll.h"

#include <algorithm>
#include <cctype>
#include <strings.h>
#include <vector>

using namespace controls;

namespace {

// One row. A list that keeps strings stores the text here; otherwise the lParam of LB_ADDSTRING or
// LB_INSERTSTRING lands in data. LB_SETITEMDATA writes data in either kind of list.
struct Item {
    std::string text;
    DWORD data = 0;
};

// The state of one list window. cur is -1 when nothing is selected, and select keeps it in
// -1..size-1. top is the first row shown. tracking is set from a button press until its release.
// redraw is cleared by WM_SETREDRAW(0).
struct ListState {
    std::vector<Item> items;
    int cur = -1;
    int top = 0;
    int item_height = 0;
    bool focus = false;
    bool tracking = false;
    bool redraw = true;
    HWND combo = 0;            // the combo box whose drop-down list this is
    bool wants_bar = false;    // created with WS_VSCROLL
    bool changing_bar = false; // showing or hiding the bar now
};

// One store shared by every list, plain or in a combo box. WM_NCDESTROY drops a window's entry
// through forget.
ControlStore<ListState>& lists()
{
    static ControlStore<ListState> store;
    return store;
}

DWORD style_of(HWND hwnd) { return window_style(hwnd); }
bool owner_drawn(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// Plain lists always keep text. Owner-drawn lists keep it only with LBS_HASSTRINGS; otherwise the
// text-taking messages treat lParam as the item's value.
bool keeps_strings(DWORD style) { return !owner_drawn(style) || (style & LBS_HASSTRINGS); }

// At least 1, so the row height never divides by zero.
int font_height(HWND hwnd) { return std::max(1, control_text_height(hwnd)); }

// Counts whole rows only, and never fewer than 1. Example: a 100-pixel client with 16-pixel rows
// gives 6 rows (96 pixels), and the 4-pixel remainder is not counted.
int visible_rows(HWND hwnd, const ListState& s)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return std::max(1, (r.bottom - r.top) / std::max(1, s.item_height));
}

// The drop-down list of a combo box notifies nothing. Focus codes go out whatever the style, and
// every other code needs LBS_NOTIFY.
void notify(HWND hwnd, uint16_t code)
{
    ListState& s = lists().of(hwnd);
    if (s.combo)
        return;
    bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS;
    if (always || (style_of(hwnd) & LBS_NOTIFY))
        notify_parent(hwnd, code);
}

// Only lists created with WS_VSCROLL get a bar. The range is 0..last_top, so the thumb position is
// the top row index itself. Example: 20 items and 6 rows give a range of 0..14.
void update_bar(HWND hwnd)
{
    DWORD style = style_of(hwnd);
    ListState& s = lists().of(hwnd);
    if (!s.wants_bar)
        return;
    int rows = visible_rows(hwnd, s);
    int last_top = std::max(0, static_cast<int>(s.items.size()) - rows);
    // The bar shows only while the list is longer than the box, unless the list asked to keep it.
    bool needed = last_top > 0 || (style & LBS_DISABLENOSCROLL);
    // ShowScrollBar can change the client area and come back here through WM_SIZE. changing_bar
    // keeps that nested call from toggling the bar again. The row counts are then taken afresh
    // from the new client area.
    if (needed != ((style & WS_VSCROLL) != 0) && !s.changing_bar) {
        s.changing_bar = true;
        ShowScrollBar(hwnd, SB_VERT, needed);
        s.changing_bar = false;
        rows = visible_rows(hwnd, s);
        last_top = std::max(0, static_cast<int>(s.items.size()) - rows);
    }
    // The style is read again because ShowScrollBar may just have removed WS_VSCROLL.
    if (!(style_of(hwnd) & WS_VSCROLL))
        return;
    ScrollData& bar = window_bar(hwnd, SB_VERT);
    bar.min = 0;
    bar.max = static_cast<int16_t>(last_top);
    bar.pos = static_cast<int16_t>(std::min(s.top, last_top));
    paint_window_bars(hwnd);
}

// Rows are placed relative to top, so rows above it get negative coordinates. Example: with top 3,
// index 5 and 16-pixel rows, the rectangle runs from y 32 to y 48.
RECT item_rect(HWND hwnd, const ListState& s, int index)
{
    RECT r;
    GetClientRect(hwnd, &r);
    int y = (index - s.top) * s.item_height;
    return { r.left, static_cast<int16_t>(y), r.right, static_cast<int16_t>(y + s.item_height) };
}

// Owner-drawn rows are handed to the parent as WM_DRAWITEM. For a combo's list, the combo's parent
// gets them, with the combo's ID and ODT_COMBOBOX. Other rows are filled and written here, with
// the focus rectangle only on the current row while the list has the focus.
void draw_item(HWND hwnd, HDC hdc, ListState& s, int index, UINT action)
{
    RECT r = item_rect(hwnd, s, index);
    bool selected = index == s.cur;
    DWORD style = style_of(hwnd);
    if (owner_drawn(style)) {
        DRAWITEMSTRUCT dis {};
        dis.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
        HWND owner_ctl = s.combo ? s.combo : hwnd;
        dis.CtlID = control_id(owner_ctl);
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = action;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (s.focus && index == s.cur ? ODS_FOCUS : 0)
            | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = owner_ctl;
        dis.hDC = hdc;
        dis.rcItem = r;
        dis.itemData = s.items[static_cast<size_t>(index)].data;
        send_with_record(GetParent(owner_ctl), WM_DRAWITEM, dis.CtlID, &dis, sizeof dis);
        return;
    }
    // Unselected rows use whatever colours the DC already holds, as set by control_colours.
    COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(hdc);
    COLORREF fore = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetTextColor(hdc);
    HBRUSH b = CreateSolidBrush(back);
    FillRect(hdc, &r, b);
    DeleteObject(b);
    // A disabled list writes in the system grey. The colour it replaces is put back after the
    // text.
    COLORREF old_colour = SetTextColor(hdc, IsWindowEnabled(hwnd) ? fore : GetSysColor(COLOR_GRAYTEXT));
    // Transparent mode keeps the text from painting a second background over the fill.
    SetBkMode(hdc, TRANSPARENT);
    const std::string& text = s.items[static_cast<size_t>(index)].text;
    if (style & LBS_USETABSTOPS)
        TabbedTextOut(hdc, static_cast<int16_t>(r.left + 2), r.top, text.c_str(), static_cast<int16_t>(text.size()), 0,
            nullptr, 0);
    else
        TextOut(hdc, static_cast<int16_t>(r.left + 2), r.top, text.c_str(), static_cast<int16_t>(text.size()));
    SetTextColor(hdc, old_colour);
    if (s.focus && index == s.cur)
        focus_rect(hdc, r);
}

// Colours are asked for under the combo's identity when this is a combo's list, so the combo's
// parent answers them.
void paint(HWND hwnd, HDC hdc)
{
    ListState& s = lists().of(hwnd);
    HBRUSH bg = control_colours(s.combo ? s.combo : hwnd, hdc, CTLCOLOR_LISTBOX);
    RECT r;
    GetClientRect(hwnd, &r);
    if (bg)
        FillRect(hdc, &r, bg);
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    // One extra row covers the partly visible row below the last whole one.
    int rows = visible_rows(hwnd, s) + 1;
    for (int i = s.top; i < static_cast<int>(s.items.size()) && i < s.top + rows; ++i)
        draw_item(hwnd, hdc, s, i, ODA_DRAWENTIRE);
    SelectObject(hdc, old);
}

// Draws the given rows at once on a window DC rather than waiting for WM_PAINT. Nothing is drawn
// while the list is hidden or redraw is off. Indexes outside the view, including -1, are skipped.
void redraw_items(HWND hwnd, std::initializer_list<int> indexes)
{
    ListState& s = lists().of(hwnd);
    if (!IsWindowVisible(hwnd) || !s.redraw)
        return;
    HDC hdc = GetDC(hwnd);
    // Asking for the colours sets the text and background colours the rows are drawn in.
    control_colours(s.combo ? s.combo : hwnd, hdc, CTLCOLOR_LISTBOX);
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    int rows = visible_rows(hwnd, s) + 1;
    for (int i : indexes)
        if (i >= s.top && i < s.top + rows && i < static_cast<int>(s.items.size()))
            draw_item(hwnd, hdc, s, i, ODA_SELECT);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
}

// The whole list is invalidated only while redraw is on, but the bar is updated either way.
void refresh(HWND hwnd)
{
    if (lists().of(hwnd).redraw)
        InvalidateRect(hwnd, nullptr, 1);
    update_bar(hwnd);
}

// Clamps to 0..items-rows. Example: with 20 items and 6 rows, a request for 30 becomes 14. Nothing
// is repainted when top is unchanged.
void set_top(HWND hwnd, int top)
{
    ListState& s = lists().of(hwnd);
    int last_top = std::max(0, static_cast<int>(s.items.size()) - visible_rows(hwnd, s));
    top = std::clamp(top, 0, last_top);
    if (top == s.top)
        return;
    s.top = top;
    refresh(hwnd);
}

// Scrolls as little as possible. A row above the view becomes the top row, and a row below becomes
// the last visible row. Example: with top 0 and 6 rows, index 9 makes top 4.
void make_visible(HWND hwnd, int index)
{
    ListState& s = lists().of(hwnd);
    if (index < 0)
        return;
    int rows = visible_rows(hwnd, s);
    if (index < s.top)
        set_top(hwnd, index);
    else if (index >= s.top + rows)
        set_top(hwnd, index - rows + 1);
}

// Selects an item; true when the selection changed.
bool select(HWND hwnd, int index)
{
    ListState& s = lists().of(hwnd);
    if (index >= static_cast<int>(s.items.size()))
        index = static_cast<int>(s.items.size()) - 1;
    if (index < -1)
        index = -1;
    if (index == s.cur) {
        make_visible(hwnd, index);
        return false;
    }
    int old = s.cur;
    s.cur = index;
    int top = s.top;
    make_visible(hwnd, index);
    // If make_visible scrolled, refresh already invalidated the whole list, so only an unscrolled
    // list repaints just the old and new rows. An old value of -1 is skipped by redraw_items.
    if (top == s.top)
        redraw_items(hwnd, { old, index });
    return true;
}

// The search begins after start and wraps around, testing each item once. A start outside the list
// searches from item 0. Example: with 5 items and start 3, the order is 4, 0, 1, 2, 3. The ANSI
// comparison ignores case and either matches the whole text or the prefix.
int find_text(const ListState& s, int start, const std::string& what, bool exact)
{
    int n = static_cast<int>(s.items.size());
    if (n == 0)
        return static_cast<int>(LB_ERR);
    int from = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        const std::string& t = s.items[static_cast<size_t>(i)].text;
        bool match
            = exact ? gdi::ansi_compare_ignoring_case(t, what) == 0 : gdi::ansi_starts_with_ignoring_case(t, what);
        if (match)
            return i;
    }
    return static_cast<int>(LB_ERR);
}

// A point above the client area maps to the row above top, which lets a drag scroll upward. The
// result is clamped to a real item. Example: top 2, y 40 and 16-pixel rows give row 4.
int index_at(const ListState& s, int y)
{
    int i = s.top + (y < 0 ? -1 : y / std::max(1, s.item_height));
    return std::clamp(i, 0, std::max(0, static_cast<int>(s.items.size()) - 1));
}

// Handles LB_ADDSTRING, which calls with index -1. Once 0x7FFF items are held, more are refused
// with LB_ERRSPACE.
LRESULT add_item(HWND hwnd, int index, LPARAM lParam)
{
    ListState& s = lists().of(hwnd);
    DWORD style = style_of(hwnd);
    Item item;
    if (keeps_strings(style))
        item.text = text_of(lParam);
    else
        item.data = static_cast<DWORD>(lParam);
    if (s.items.size() >= 0x7FFF)
        return LB_ERRSPACE;
    if (index < 0) {
        index = static_cast<int>(s.items.size());
        // Only sorted string lists sort. The new text goes after every item that compares equal or
        // lower, so equal texts keep the order in which they were added.
        if ((style & LBS_SORT) && keeps_strings(style)) {
            index = 0;
            while (index < static_cast<int>(s.items.size())
                && gdi::ansi_compare_ignoring_case(s.items[static_cast<size_t>(index)].text, item.text) <= 0)
                ++index;
        }
    } else if (index > static_cast<int>(s.items.size())) {
        return LB_ERR;
    }
    s.items.insert(s.items.begin() + index, std::move(item));
    // Shifts cur so that the same item stays selected.
    if (s.cur >= index)
        ++s.cur;
    refresh(hwnd);
    return index;
}

// row_for_key turns the key, the current row, the count and the page size into a target row; a
// negative result means the key moves nothing. The parent hears only of real changes.
void key_down(HWND hwnd, WPARAM vk)
{
    ListState& s = lists().of(hwnd);
    int n = static_cast<int>(s.items.size());
    if (n == 0)
        return;
    // Left and Right move through the rows as Up and Down do.
    WPARAM key = vk == VK_LEFT ? VK_UP : vk == VK_RIGHT ? VK_DOWN : vk;
    int next = row_for_key(key, s.cur, n, visible_rows(hwnd, s));
    if (next < 0)
        return;
    if (select(hwnd, next))
        notify(hwnd, LBN_SELCHANGE);
}

// A page moves one row less than the view holds, but at least one. SB_BOTTOM passes the item count
// and relies on set_top to clamp it. The thumb value is a top index, because of the bar's range.
void scroll(HWND hwnd, WPARAM code, int16_t thumb)
{
    ListState& s = lists().of(hwnd);
    int rows = visible_rows(hwnd, s);
    switch (code) {
    case SB_LINEUP: set_top(hwnd, s.top - 1); break;
    case SB_LINEDOWN: set_top(hwnd, s.top + 1); break;
    case SB_PAGEUP: set_top(hwnd, s.top - std::max(1, rows - 1)); break;
    case SB_PAGEDOWN: set_top(hwnd, s.top + std::max(1, rows - 1)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: set_top(hwnd, thumb); break;
    case SB_TOP: set_top(hwnd, 0); break;
    case SB_BOTTOM: set_top(hwnd, static_cast<int>(s.items.size())); break;
    default: break;
    }
}

// Without LBS_NOINTEGRALHEIGHT a list shows whole rows only: its height is cut to a multiple of the
// row height.
void fit_whole_rows(HWND hwnd)
{
    // Applies only to child windows that are not a combo's list. Example: a 100-pixel client with
    // 16-pixel rows loses 4 pixels and shows 6 rows. A client no taller than one row is left as it
    // is.
    DWORD style = style_of(hwnd);
    ListState& s = lists().of(hwnd);
    if ((style & LBS_NOINTEGRALHEIGHT) || !(style & WS_CHILD) || s.combo)
        return;
    RECT c;
    GetClientRect(hwnd, &c);
    int extra = (c.bottom - c.top) % s.item_height;
    if (extra && (c.bottom - c.top) > s.item_height) {
        RECT w;
        GetWindowRect(hwnd, &w);
        SetWindowPos(hwnd, 0, 0, 0, static_cast<int16_t>(w.right - w.left),
            static_cast<int16_t>(w.bottom - w.top - extra), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The mouse on a dropped combo list, which holds the capture while it shows: the selection follows
// the mouse, a release on an item chooses it, and a press outside the list closes it. True when the
// message was taken.
bool combo_mouse(HWND hwnd, ListState& s, UINT message, LPARAM lParam)
{
    // Other messages fall through to the list's own handling.
    if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK && message != WM_MOUSEMOVE && message != WM_LBUTTONUP)
        return false;
    auto [x, y] = point_of(lParam);
    RECT c;
    GetClientRect(hwnd, &c);
    bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A press inside the list starts tracking and moves the selection to the row under the
        // pointer.
        if (inside) {
            s.tracking = true;
            if (!s.items.empty())
                select(hwnd, index_at(s, y));
            return true;
        }
        {
            // The list's own bar lies outside its client area.
            POINT pt { x, y };
            ClientToScreen(hwnd, &pt);
            RECT w;
            GetWindowRect(hwnd, &w);
            // A press on the list's bar gives up the capture and hands the press to the bar as a
            // non-client press at the screen point. taken_first takes the capture back when the
            // bar's button is released.
            if (pt.x >= w.left && pt.x < w.right && pt.y >= w.top && pt.y < w.bottom && (style_of(hwnd) & WS_VSCROLL)) {
                ReleaseCapture();
                window_bar_mouse(hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTVSCROLL),
                    static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(pt.x), static_cast<uint16_t>(pt.y))));
                return true;
            }
        }
        // A press anywhere else closes the list without choosing.
        combo_list_clicked(s.combo, false);
        return true;
    case WM_MOUSEMOVE:
        // The selection follows the pointer even with no button down.
        if (inside && !s.items.empty())
            select(hwnd, index_at(s, y));
        return true;
    case WM_LBUTTONUP:
        // Only a release inside, after a press inside, chooses. Any other release just ends
        // tracking and leaves the list open.
        if (s.tracking && inside) {
            s.tracking = false;
            combo_list_clicked(s.combo, true);
        }
        s.tracking = false;
        return true;
    default: return false;
    }
}

// The item a message's wParam names, or null when there is none.
Item* item_at(ListState& s, WPARAM wParam)
{
    // wParam is read as a signed 16-bit value, so 0xFFFF is -1 and finds no item.
    int index = static_cast<int16_t>(wParam);
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return nullptr;
    return &s.items[static_cast<size_t>(index)];
}

LRESULT on_create(HWND hwnd)
{
    DWORD style = style_of(hwnd);
    ListState& s = lists().of(hwnd);
    // WS_VSCROLL is recorded at creation, because update_bar later turns the style bit on and off.
    s.wants_bar = (style & WS_VSCROLL) != 0;
    s.item_height = font_height(hwnd);
    // An owner-drawn list asks its parent for the row height, offering the font height. The answer
    // is read from a separate record, and a zero answer keeps the font height.
    if (owner_drawn(style)) {
        MEASUREITEMSTRUCT mis {};
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = control_id(hwnd);
        mis.itemHeight = static_cast<UINT>(s.item_height);
        MEASUREITEMSTRUCT back {};
        send_with_record(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, &mis, sizeof mis, &back);
        if (back.itemHeight > 0)
            s.item_height = back.itemHeight;
    }
    fit_whole_rows(hwnd);
    update_bar(hwnd);
    return 0;
}

// A new font sets the row height of a list that draws its own rows.
void on_font_set(HWND hwnd)
{
    ListState& s = lists().of(hwnd);
    if (!owner_drawn(style_of(hwnd))) {
        s.item_height = font_height(hwnd);
        fit_whole_rows(hwnd);
    }
    // An owner-drawn list keeps its measured height but is still repainted.
    refresh(hwnd);
}

LRESULT on_paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    paint(hwnd, hdc);
    EndPaint(hwnd, &ps);
    return 0;
}

// The current row is redrawn so that its focus rectangle or ODS_FOCUS state follows the focus.
LRESULT on_focus(HWND hwnd, bool gained)
{
    lists().of(hwnd).focus = gained;
    redraw_items(hwnd, { lists().of(hwnd).cur });
    notify(hwnd, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
    return 0;
}

LRESULT on_set_redraw(HWND hwnd, WPARAM wParam)
{
    lists().of(hwnd).redraw = wParam != 0;
    // Turning redraw back on repaints the whole list once. Turning it off changes nothing on
    // screen.
    if (wParam)
        refresh(hwnd);
    return 0;
}

// A letter selects the next item that starts with it.
LRESULT on_char(HWND hwnd, WPARAM wParam)
{
    ListState& s = lists().of(hwnd);
    // Control characters, and lists without strings, are ignored. The search starts after the
    // current item, so pressing the same letter again steps through every item that starts with
    // it.
    if (!keeps_strings(style_of(hwnd)) || wParam < ' ')
        return 0;
    std::string prefix(1, static_cast<char>(wParam));
    int i = find_text(s, s.cur, prefix, false);
    if (i >= 0 && select(hwnd, i))
        notify(hwnd, LBN_SELCHANGE);
    return 0;
}

// The list takes the focus, unless it is a combo's list. It captures the mouse so that moves and
// the release arrive even outside the list.
LRESULT on_button_down(HWND hwnd, LPARAM lParam)
{
    ListState& s = lists().of(hwnd);
    if (!s.combo && GetFocus() != hwnd)
        SetFocus(hwnd);
    s.tracking = true;
    SetCapture(hwnd);
    if (!s.items.empty() && select(hwnd, index_at(s, point_of(lParam).y)))
        notify(hwnd, LBN_SELCHANGE);
    return 0;
}

// While the button is held, dragging below the box selects rows past the view and dragging above
// selects the row above top. Each move then scrolls the list by way of make_visible.
LRESULT on_mouse_move(HWND hwnd, LPARAM lParam)
{
    ListState& s = lists().of(hwnd);
    if (!s.tracking && !s.combo)
        return 0;
    auto [x, y] = point_of(lParam);
    RECT c;
    GetClientRect(hwnd, &c);
    if (s.combo && !s.tracking && (x < c.left || x >= c.right || y < c.top || y >= c.bottom))
        return 0;
    if (!s.items.empty() && select(hwnd, index_at(s, y)))
        notify(hwnd, LBN_SELCHANGE);
    return 0;
}

LRESULT on_button_up(HWND hwnd, LPARAM lParam)
{
    ListState& s = lists().of(hwnd);
    bool was_tracking = s.tracking;
    s.tracking = false;
    // The capture is released only when this list holds it.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (s.combo && was_tracking) {
        RECT c;
        GetClientRect(hwnd, &c);
        auto [x, y] = point_of(lParam);
        bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        combo_list_clicked(s.combo, inside);
    }
    return 0;
}

// LBN_DBLCLK is sent even when the selection did not change. Both notifications need LBS_NOTIFY.
LRESULT on_double_click(HWND hwnd, LPARAM lParam)
{
    ListState& s = lists().of(hwnd);
    if (s.items.empty())
        return 0;
    if (select(hwnd, index_at(s, point_of(lParam).y)))
        notify(hwnd, LBN_SELCHANGE);
    notify(hwnd, LBN_DBLCLK);
    return 0;
}

LRESULT insert_string(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // -1 appends to the end.
    int index = static_cast<int16_t>(wParam);
    ListState& s = lists().of(hwnd);
    if (index == -1)
        index = static_cast<int>(s.items.size());
    // Inserting never sorts.
    if (index < 0 || index > static_cast<int>(s.items.size()))
        return LB_ERR;
    Item item;
    if (keeps_strings(style_of(hwnd)))
        item.text = text_of(lParam);
    else
        item.data = static_cast<DWORD>(lParam);
    s.items.insert(s.items.begin() + index, std::move(item));
    if (s.cur >= index)
        ++s.cur;
    refresh(hwnd);
    return index;
}

LRESULT delete_string(HWND hwnd, WPARAM wParam)
{
    ListState& s = lists().of(hwnd);
    int index = static_cast<int16_t>(wParam);
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return LB_ERR;
    // The parent gets WM_DELETEITEM, with the item's value, before the item is erased.
    if (owner_drawn(style_of(hwnd))) {
        struct {
            UINT CtlType, CtlID, itemID;
            HWND hwndItem;
            DWORD itemData;
        } del { ODT_LISTBOX, control_id(hwnd), static_cast<UINT>(index), hwnd,
            s.items[static_cast<size_t>(index)].data };
        send_with_record(GetParent(hwnd), WM_DELETEITEM, del.CtlID, &del, sizeof del);
    }
    s.items.erase(s.items.begin() + index);
    // Deleting the selected item leaves no selection, and later items shift up by one.
    if (s.cur == index)
        s.cur = -1;
    else if (s.cur > index)
        --s.cur;
    // Clamps top again now that the list is shorter.
    set_top(hwnd, s.top);
    refresh(hwnd);
    // Returns how many items remain.
    return static_cast<LRESULT>(s.items.size());
}

LRESULT reset_content(HWND hwnd)
{
    ListState& s = lists().of(hwnd);
    s.items.clear();
    s.cur = -1;
    s.top = 0;
    refresh(hwnd);
    return 0;
}

LRESULT set_cur_sel(HWND hwnd, WPARAM wParam)
{
    ListState& s = lists().of(hwnd);
    int index = static_cast<int16_t>(wParam);
    // Any index out of range, including -1, clears the selection and returns LB_ERR. Nothing is
    // notified.
    if (index < -1 || index >= static_cast<int>(s.items.size()))
        index = -1;
    select(hwnd, index);
    return index < 0 ? LB_ERR : index;
}

LRESULT get_sel(HWND hwnd, WPARAM wParam)
{
    ListState& s = lists().of(hwnd);
    if (!item_at(s, wParam))
        return LB_ERR;
    return static_cast<int16_t>(wParam) == s.cur ? 1 : 0;
}

LRESULT get_text(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    const Item* item = item_at(lists().of(hwnd), wParam);
    if (!item)
        return LB_ERR;
    // A list without strings copies its 4-byte value out, low byte first, into a buffer that must
    // hold at least 4 bytes.
    if (!keeps_strings(style_of(hwnd))) {
        auto* out = kernel::near_as<uint8_t>(static_cast<FarPtr>(lParam));
        if (!out || kernel::bytes_after(static_cast<FarPtr>(lParam)) < 4)
            return LB_ERR;
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<uint8_t>(item->data >> (8 * k));
        return 4;
    }
    LRESULT n = copy_out(item->text, lParam, 0xFFFF);
    return n < 0 ? LB_ERR : n;
}

LRESULT get_text_length(HWND hwnd, WPARAM wParam)
{
    const Item* item = item_at(lists().of(hwnd), wParam);
    if (!item)
        return LB_ERR;
    // Lists without strings report 4, the size get_text copies for them.
    return keeps_strings(style_of(hwnd)) ? static_cast<LRESULT>(item->text.size()) : 4;
}

LRESULT find_string(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListState& s = lists().of(hwnd);
    int start = static_cast<int16_t>(wParam);
    int found = -1;
    // String lists search by text from after start. Value lists compare values exactly from item 0
    // and ignore start.
    if (keeps_strings(style_of(hwnd))) {
        found = find_text(s, start, text_of(lParam), message == LB_FINDSTRINGEXACT);
    } else {
        for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
            if (s.items[static_cast<size_t>(i)].data == static_cast<DWORD>(lParam)) {
                found = i;
                break;
            }
    }
    // LB_SELECTSTRING also selects the match, without notifying.
    if (found >= 0 && message == LB_SELECTSTRING)
        select(hwnd, found);
    return found < 0 ? LB_ERR : found;
}

LRESULT set_top_index(HWND hwnd, WPARAM wParam)
{
    ListState& s = lists().of(hwnd);
    int index = static_cast<int16_t>(wParam);
    // Index 0 is accepted even on an empty list, where set_top keeps top at 0.
    if (index < 0 || index >= std::max<int>(1, static_cast<int>(s.items.size())))
        return LB_ERR;
    set_top(hwnd, index);
    return 0;
}

LRESULT get_item_data(HWND hwnd, WPARAM wParam)
{
    const Item* item = item_at(lists().of(hwnd), wParam);
    return item ? static_cast<LRESULT>(item->data) : LB_ERR;
}

LRESULT set_item_data(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    Item* item = item_at(lists().of(hwnd), wParam);
    if (!item)
        return LB_ERR;
    item->data = static_cast<DWORD>(lParam);
    return 0;
}

LRESULT get_item_rect(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    ListState& s = lists().of(hwnd);
    auto* out = kernel::near_as<RECT>(static_cast<FarPtr>(lParam));
    if (!out || !item_at(s, wParam))
        return LB_ERR;
    *out = item_rect(hwnd, s, static_cast<int16_t>(wParam));
    return 1;
}

LRESULT set_item_height(HWND hwnd, LPARAM lParam)
{
    // Only the low word counts, and it must be 1..255.
    uint16_t height = LOWORD(static_cast<uint32_t>(lParam));
    if (height == 0 || height > 255)
        return LB_ERR;
    lists().of(hwnd).item_height = height;
    refresh(hwnd);
    return 0;
}

// Messages the scroll bar, a dropped combo list or the font handling take before the list's own.
bool taken_first(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // The bar comes first, then a combo's list mouse handling, then font messages. result stays 0
    // unless font_message sets it.
    result = 0;
    if (window_bar_mouse(hwnd, message, wParam, lParam)) {
        // A dropped combo list keeps the mouse after its bar was used.
        ListState* ls = lists().find(hwnd);
        // The capture is taken back only while the dropped list still shows.
        if (ls && ls->combo && message == WM_LBUTTONUP && IsWindowVisible(hwnd))
            SetCapture(hwnd);
        return true;
    }
    if (ListState* ls = lists().find(hwnd); ls && ls->combo && combo_mouse(hwnd, *ls, message, lParam))
        return true;
    if (font_message(hwnd, message, wParam, lParam, result)) {
        if (message == WM_SETFONT)
            on_font_set(hwnd);
        return true;
    }
    return false;
}

LRESULT listbox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result = 0; taken_first(hwnd, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_CREATE: return on_create(hwnd);
    // The list's state is dropped here, before default processing.
    case WM_NCDESTROY: lists().forget(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE: update_bar(hwnd); return 0;
    // paint fills the whole client area itself, so erasing is reported as done.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return on_paint(hwnd);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: return on_focus(hwnd, true);
    case WM_KILLFOCUS: return on_focus(hwnd, false);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, 1); return 0;
    case WM_SETREDRAW: return on_set_redraw(hwnd, wParam);
    case WM_VSCROLL: scroll(hwnd, wParam, low_int(lParam)); return 0;
    case WM_KEYDOWN: key_down(hwnd, wParam); return 0;
    case WM_CHAR: return on_char(hwnd, wParam);
    case WM_LBUTTONDOWN: return on_button_down(hwnd, lParam);
    case WM_MOUSEMOVE: return on_mouse_move(hwnd, lParam);
    case WM_LBUTTONUP: return on_button_up(hwnd, lParam);
    case WM_LBUTTONDBLCLK: return on_double_click(hwnd, lParam);
    case LB_ADDSTRING: return add_item(hwnd, -1, lParam);
    case LB_INSERTSTRING: return insert_string(hwnd, wParam, lParam);
    case LB_DELETESTRING: return delete_string(hwnd, wParam);
    case LB_RESETCONTENT: return reset_content(hwnd);
    case LB_SETCURSEL: return set_cur_sel(hwnd, wParam);
    // No selection is reported as LB_ERR.
    case LB_GETCURSEL: return lists().of(hwnd).cur < 0 ? LB_ERR : lists().of(hwnd).cur;
    case LB_GETSEL: return get_sel(hwnd, wParam);
    case LB_SETSEL: return LB_ERR; // a single-selection list has no separate selection states
    // With no selection the caret is reported at item 0.
    case LB_GETCARETINDEX: return std::max(0, lists().of(hwnd).cur);
    case LB_SETCARETINDEX: return LB_ERR;
    case LB_GETTEXT: return get_text(hwnd, wParam, lParam);
    case LB_GETTEXTLEN: return get_text_length(hwnd, wParam);
    case LB_GETCOUNT: return static_cast<LRESULT>(lists().of(hwnd).items.size());
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: return find_string(hwnd, message, wParam, lParam);
    case LB_GETTOPINDEX: return lists().of(hwnd).top;
    case LB_SETTOPINDEX: return set_top_index(hwnd, wParam);
    case LB_GETITEMDATA: return get_item_data(hwnd, wParam);
    case LB_SETITEMDATA: return set_item_data(hwnd, wParam, lParam);
    case LB_GETITEMRECT: return get_item_rect(hwnd, wParam, lParam);
    case LB_SETITEMHEIGHT: return set_item_height(hwnd, lParam);
    case LB_GETITEMHEIGHT: return lists().of(hwnd).item_height;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace controls {

WNDPROC listbox_window_proc() { return listbox_proc; }
// The same procedure serves combo lists. A list counts as a combo's once attach_combo_list has set
// its combo field; until then it notifies its parent and takes the focus like a plain list.
WNDPROC combo_list_window_proc() { return listbox_proc; }

void attach_combo_list(HWND list, HWND combo) { lists().of(list).combo = combo; }

} // namespace controls
