// The menu loop: drop-down windows, the menu bar, and the modal loop that follows the keyboard and the
// mouse until an item is chosen or the menus are left. The loop reads every message itself (passing
// each through the message-filter hooks with MSGF_MENU first) and keeps the mouse while it runs.
#include "platform/ascii.h"
#include "platform/user/controls_internal.h"
#include "platform/user/menu_internal.h"

#include <algorithm>

using namespace menus;

namespace {

// Window class name for drop-down windows. register_popup_class registers it once, as a global
// class.
constexpr const char* kPopupClass = "#32768";
// Width of the left column. paint_popup draws check marks in it and starts every label after it.
constexpr int kCheckRoom = 16; // the column for check marks
// Right margin of a drop-down. paint_popup ends right-aligned text and starts the submenu arrow
// this far from the right edge, and popup_size adds three of it between a label and its
// right-aligned part.
constexpr int kRightRoom = 12;
// Row height of a separator. paint_popup draws its line at half this height.
constexpr int kSeparatorHeight = 8;

// A stock object, so it is selected and deselected but never deleted.
HFONT menu_font() { return static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

// Measures the system font on a screen DC each time it is called. The row is the font height plus
// 2, so a 16-pixel font gives 18-pixel rows.
int row_height()
{
    HDC hdc = GetDC(0);
    HGDIOBJ old = SelectObject(hdc, menu_font());
    TEXTMETRIC tm {};
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(0, hdc);
    return tm.tmHeight + 2;
}

// Text without its "&" marks, split at the tab into the label and the right-aligned part.
std::pair<std::string, std::string> label_parts(const std::string& text)
{
    // Each "&" followed by another character is dropped and the next character kept, so "&&"
    // leaves one "&" and a final lone "&" stays. Only the first tab splits. For example,
    // "&Open\tCtrl+O" gives {"Open", "Ctrl+O"}.
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        shown.push_back(text[i]);
    }
    size_t tab = shown.find('\t');
    if (tab == std::string::npos)
        return { shown, "" };
    return { shown.substr(0, tab), shown.substr(tab + 1) };
}

// GetTextExtent packs the width into the low word. An empty string gives 0 without measuring.
int text_width(HDC hdc, const std::string& s)
{
    return s.empty() ? 0 : LOWORD(GetTextExtent(hdc, s.c_str(), static_cast<int16_t>(s.size())));
}

// Draws a label with its access key underlined.
void draw_label(HDC hdc, int x, int y, const std::string& text, COLORREF colour)
{
    // Transparent background mode lets the highlight fill behind the row show through the text.
    SetTextColor(hdc, colour);
    SetBkMode(hdc, TRANSPARENT);
    std::string shown;
    int underline_at = -1;
    // Stops at the tab, so only the label is drawn. Callers draw the right-aligned part with a
    // second call.
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // "&&" is a literal "&" and is not underlined. If several marks occur, the last single
            // "&" gives the underline.
            if (text[i] != '&')
                underline_at = static_cast<int>(shown.size());
        }
        shown.push_back(text[i]);
    }
    TextOut(hdc, static_cast<int16_t>(x), static_cast<int16_t>(y), shown.c_str(), static_cast<int16_t>(shown.size()));
    if (underline_at >= 0) {
        TEXTMETRIC tm {};
        GetTextMetrics(hdc, &tm);
        // The underline runs from the width of the text before the key to the width including it.
        // For "E&xit", it goes from the end of "E" to the end of "Ex", one pixel below the ascent.
        int x0 = x + text_width(hdc, shown.substr(0, static_cast<size_t>(underline_at)));
        int x1 = x + text_width(hdc, shown.substr(0, static_cast<size_t>(underline_at) + 1));
        controls::line(hdc, x0, y + tm.tmAscent + 1, x1, y + tm.tmAscent + 1, colour);
    }
}

// ---- Drop-down windows ----

struct PopupRecord {
    // The menu a drop-down window shows, and which row it highlights (-1 for none). open_popup
    // sets the menu and redraw_level sets the selection.
    HMENU menu = 0;
    int selected = -1;
};

controls::ControlStore<PopupRecord>& popups()
{
    // A function-local static, so it is built on first use. Entries are removed when their window
    // gets WM_NCDESTROY.
    static controls::ControlStore<PopupRecord> store;
    return store;
}

int item_height(const MenuItem& item) { return (item.flags & MF_SEPARATOR) ? kSeparatorHeight : row_height(); }

// Client-area y of an item's top, using the same walk from y = 1 that paint_popup and item_at use.
// An index past the end gives the bottom of the last row, and an unknown menu gives 1.
int item_top(HMENU menu, int index)
{
    Menu* m = find_menu(menu);
    int y = 1;
    for (int i = 0; m && i < index && i < static_cast<int>(m->items.size()); ++i)
        y += item_height(m->items[static_cast<size_t>(i)]);
    return y;
}

// The menu must be one find_menu knows, because it is read without a check. For example, with a
// widest label of 60 and a widest right part of 40, the width is 16 + 60 + (40 + 36) + 12 + 2 =
// 166. Without any right parts it is 16 + 60 + 12 + 2 = 90. The height is 2 plus every row's
// height; open_popup adds 2 more to each side for the border.
SIZE popup_size(HMENU menu)
{
    Menu* m = find_menu(menu);
    HDC hdc = GetDC(0);
    HGDIOBJ old = SelectObject(hdc, menu_font());
    int label = 0, right = 0, height = 2;
    for (const MenuItem& i : m->items) {
        auto [l, r] = label_parts(i.text);
        label = std::max(label, text_width(hdc, l));
        right = std::max(right, text_width(hdc, r));
        height += item_height(i);
    }
    SelectObject(hdc, old);
    ReleaseDC(0, hdc);
    int width = kCheckRoom + label + (right ? right + 3 * kRightRoom : 0) + kRightRoom + 2;
    return { static_cast<int16_t>(width), static_cast<int16_t>(height) };
}

void paint_popup(HWND hwnd, HDC hdc)
{
    PopupRecord& p = popups().of(hwnd);
    Menu* m = find_menu(p.menu);
    RECT r;
    GetClientRect(hwnd, &r);
    // The whole client area is filled first, which is why WM_ERASEBKGND needs no erasing.
    controls::fill_colour(hdc, r, COLOR_MENU);
    if (!m)
        return;
    HGDIOBJ old = SelectObject(hdc, menu_font());
    int y = 1;
    for (size_t k = 0; k < m->items.size(); ++k) {
        const MenuItem& i = m->items[k];
        int h = item_height(i);
        if (i.flags & MF_SEPARATOR) {
            controls::line(hdc, r.left + 1, y + h / 2, r.right - 1, y + h / 2, GetSysColor(COLOR_MENUTEXT));
            y += h;
            continue;
        }
        // The highlight comes from the record that redraw_level updates, not from the item's
        // flags.
        bool hilite = static_cast<int>(k) == p.selected;
        RECT row { 1, static_cast<int16_t>(y), static_cast<int16_t>(r.right - 1), static_cast<int16_t>(y + h) };
        if (hilite)
            controls::fill_colour(hdc, row, COLOR_HIGHLIGHT);
        // Only MF_GRAYED items get grey text. An item that is disabled without being greyed is
        // drawn like an enabled one.
        COLORREF colour = !enabled(i) && (i.flags & MF_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
            : hilite                                           ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                               : GetSysColor(COLOR_MENUTEXT);
        if (i.flags & MF_CHECKED) {
            // A check mark: two strokes in the left column.
            int cx = 4, cy = y + h / 2;
            // Each stroke is drawn twice, one pixel apart, to make the mark two pixels thick.
            for (int t = 0; t < 2; ++t) {
                controls::line(hdc, cx, cy + t - 1, cx + 3, cy + 2 + t, colour);
                controls::line(hdc, cx + 3, cy + 2 + t, cx + 9, cy - 4 + t, colour);
            }
        }
        draw_label(hdc, kCheckRoom, y + 1, i.text, colour);
        auto [l, right] = label_parts(i.text);
        (void)l;
        // The right part is placed so its end sits kRightRoom from the right edge. The widths in
        // popup_size leave room for it beside the widest label.
        if (!right.empty())
            draw_label(hdc, r.right - kRightRoom - text_width(hdc, right), y + 1, right, colour);
        if (i.flags & MF_POPUP)
            controls::draw_arrow(hdc,
                { static_cast<int16_t>(r.right - kRightRoom), row.top, static_cast<int16_t>(r.right - 2), row.bottom },
                controls::Arrow::Right, colour);
        y += h;
    }
    SelectObject(hdc, old);
}

// Returning MA_NOACTIVATE means clicks on a drop-down leave the owner window active.
LRESULT popup_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCDESTROY: popups().forget(hwnd); break;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        paint_popup(hwnd, hdc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// open_popup calls this on every opening. The GetClassInfo check makes every call after the first
// return at once. The class has no background brush, because paint_popup paints everything.
void register_popup_class()
{
    WNDCLASS existing {};
    if (GetClassInfo(0, kPopupClass, &existing))
        return;
    WNDCLASS wc {};
    wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = popup_proc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    RegisterClass(&wc);
}

// ---- The menu bar ----

struct BarItem {
    RECT rect; // window coordinates
};

// Items are laid out in one row, left to right, each as wide as its label plus 16 (8 on each side;
// paint_menu_bar draws labels at +8). The rectangles use the coordinates of `area`: screen
// coordinates in the loop, window coordinates in paint_menu_bar. For example, labels 30 and 40
// wide from x = 0 give [0,46) and [46,102).
std::vector<RECT> bar_layout(HWND hwnd, HMENU bar, const RECT& area)
{
    std::vector<RECT> out;
    Menu* m = find_menu(bar);
    if (!m)
        return out;
    HDC hdc = GetDC(0);
    HGDIOBJ old = SelectObject(hdc, menu_font());
    int x = area.left;
    for (const MenuItem& i : m->items) {
        int w = text_width(hdc, label_parts(i.text).first) + 16;
        out.push_back({ static_cast<int16_t>(x), area.top, static_cast<int16_t>(x + w), area.bottom });
        x += w;
    }
    SelectObject(hdc, old);
    ReleaseDC(0, hdc);
    (void)hwnd;
    return out;
}

// The menu bar's rectangle on the screen: the band just above the client area.
RECT bar_on_screen(HWND hwnd)
{
    // The bar is taken as exactly menu_bar_height pixels directly above the client origin, and as
    // wide as the client area.
    POINT origin { 0, 0 };
    ClientToScreen(hwnd, &origin);
    RECT client;
    GetClientRect(hwnd, &client);
    int16_t h = menu_bar_height(hwnd);
    return { origin.x, static_cast<int16_t>(origin.y - h), static_cast<int16_t>(origin.x + client.right), origin.y };
}

// ---- The loop ----

struct Level {
    // The menu this level shows.
    HMENU menu = 0;
    // With a bar, levels[0] is that bar and each later level is a drop-down window hanging from
    // the one before.
    HWND window = 0; // 0 for the bar
    int selected = -1;
};

// State of one run of the loop. The handlers below change it, run() stops once `done` is set or
// `levels` is empty, and finish() reports `chosen*`.
struct Loop {
    HWND owner = 0;
    // False for the system menu and for a drop-down shown alone. key() uses it to decide whether
    // sideways keys and Escape go back to a bar.
    bool has_bar = false;
    bool bar_is_system = false;
    // True while a button is held. A held button lets mouse moves over the bar switch items even
    // before a drop-down is open.
    bool mouse_down = false;
    std::vector<Level> levels;
    bool done = false;
    bool chosen = false;
    UINT chosen_id = 0;
    bool chosen_system = false;
};

// A menu counts as a system menu when its record names the window it belongs to.
bool is_system_menu(HMENU menu)
{
    Menu* m = find_menu(menu);
    return m && m->system_of;
}

void redraw_level(Loop& loop, Level& level)
{
    // A drop-down is repainted at once, so the new highlight shows before the next message is
    // read.
    if (level.window) {
        popups().of(level.window).selected = level.selected;
        InvalidateRect(level.window, nullptr, 0);
        UpdateWindow(level.window);
    } else if (!loop.bar_is_system) {
        Menu* m = find_menu(level.menu);
        for (size_t i = 0; m && i < m->items.size(); ++i)
            m->items[i].flags
                = (m->items[i].flags & ~MF_HILITE) | (static_cast<int>(i) == level.selected ? MF_HILITE : 0);
        DrawMenuBar(loop.owner);
    }
}

void select(Loop& loop, size_t depth, int index)
{
    Level& level = loop.levels[depth];
    // Reselecting the same index does nothing, so repeated mouse moves over one row send no
    // repeated WM_MENUSELECT.
    if (level.selected == index)
        return;
    level.selected = index;
    redraw_level(loop, level);
    Menu* m = find_menu(level.menu);
    if (m && index >= 0 && index < static_cast<int>(m->items.size())) {
        const MenuItem& i = m->items[static_cast<size_t>(index)];
        // The low byte of the item's flags, plus MF_SYSMENU for a system menu, goes in the low
        // word. The menu handle goes in the high word. wParam is the drop-down's handle for a
        // popup item and the command id otherwise. Selecting -1 redraws but sends nothing.
        UINT flags = (i.flags & 0xFF) | (is_system_menu(level.menu) ? MF_SYSMENU : 0);
        SendMessage(loop.owner, WM_MENUSELECT, (i.flags & MF_POPUP) ? i.popup : i.id,
            static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(flags), level.menu)));
    }
}

// Removes levels from the deepest down to `depth`. A drop-down is destroyed, and its record goes
// at WM_NCDESTROY. A bar level is deselected first so its highlight is cleared on screen.
// close_from(loop, 0) empties the loop.
void close_from(Loop& loop, size_t depth)
{
    while (loop.levels.size() > depth) {
        Level& top = loop.levels.back();
        if (top.window)
            DestroyWindow(top.window);
        else
            select(loop, loop.levels.size() - 1, -1);
        loop.levels.pop_back();
    }
}

// Steps from `from` with wrap-around and skips separators. It tries n positions, so `from` itself
// comes back last if it is the only selectable item. The double modulo keeps negative steps in
// range: with n = 4, i = 0 and step -1 it gives (-1 % 4 + 4) % 4 = 3. From -1 with step 1, item 0
// is tried first. Returns -1 for an empty menu or when no item is selectable.
int next_selectable(HMENU menu, int from, int step)
{
    Menu* m = find_menu(menu);
    if (!m || m->items.empty())
        return -1;
    int n = static_cast<int>(m->items.size());
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        if (selectable(m->items[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

// Shows a drop-down at a screen point as the next level.
void open_popup(Loop& loop, HMENU menu, int16_t x, int16_t y, int index_in_parent, bool select_first)
{
    register_popup_class();
    // WM_INITMENUPOPUP is sent before the size is measured, so the owner can still change the
    // items and they are shown as changed. The low word carries the item's index in its parent;
    // the high word is 1 for a system menu.
    SendMessage(loop.owner, WM_INITMENUPOPUP, menu,
        static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(index_in_parent), is_system_menu(menu) ? 1 : 0)));
    SIZE size = popup_size(menu);
    int16_t w = static_cast<int16_t>(size.cx + 2), h = static_cast<int16_t>(size.cy + 2);
    // The position is clamped so the whole window fits on the screen. For example, on a 640-pixel
    // screen, a 168-wide window asked for at x = 600 is moved to 472. A window wider than the
    // screen goes to 0.
    x = static_cast<int16_t>(std::clamp<int>(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w)));
    y = static_cast<int16_t>(std::clamp<int>(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - h)));
    HWND window
        = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP | WS_BORDER, x, y, w, h, loop.owner, 0, 0, nullptr);
    popups().of(window).menu = menu;
    // Shown topmost without activation, so the owner keeps the keyboard.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(window);
    // The level is pushed only after the window exists, so `select` can find it at the new depth.
    loop.levels.push_back({ menu, window, -1 });
    if (select_first)
        select(loop, loop.levels.size() - 1, next_selectable(menu, -1, 1));
}

// Opens the drop-down of the selected item of a level.
void open_selected(Loop& loop, size_t depth, bool select_first)
{
    Level& level = loop.levels[depth];
    Menu* m = find_menu(level.menu);
    if (!m || level.selected < 0)
        return;
    const MenuItem& item = m->items[static_cast<size_t>(level.selected)];
    // Only popup items open a drop-down. The exception is the system menu's icon level (no window,
    // bar_is_system), which opens its own menu.
    if (!(item.flags & MF_POPUP) && !(level.window == 0 && loop.bar_is_system))
        return;
    // Closes any deeper drop-down first, so only one branch is ever open below each level.
    close_from(loop, depth + 1);
    if (!level.window) {
        if (loop.bar_is_system) {
            RECT wr;
            GetWindowRect(loop.owner, &wr);
            // The system menu drops down from the window's top-left corner, below the caption.
            open_popup(loop, level.menu, wr.left, static_cast<int16_t>(wr.top + GetSystemMetrics(SM_CYCAPTION)), 0,
                select_first);
            return;
        }
        RECT bar = bar_on_screen(loop.owner);
        std::vector<RECT> items = bar_layout(loop.owner, level.menu, bar);
        RECT r = items[static_cast<size_t>(level.selected)];
        // A bar item's drop-down opens under that item's rectangle on the bar.
        open_popup(loop, item.popup, r.left, r.bottom, level.selected, select_first);
    } else {
        RECT wr;
        GetWindowRect(level.window, &wr);
        // A submenu opens against the right edge of its parent window, level with the row that
        // opened it.
        open_popup(loop, item.popup, wr.right, static_cast<int16_t>(wr.top + item_top(level.menu, level.selected)),
            level.selected, select_first);
    }
}

void choose(Loop& loop, size_t depth)
{
    Level& level = loop.levels[depth];
    Menu* m = find_menu(level.menu);
    if (!m || level.selected < 0)
        return;
    const MenuItem& item = m->items[static_cast<size_t>(level.selected)];
    // Choosing a popup item opens it with its first item selected, rather than ending the loop.
    if (item.flags & MF_POPUP) {
        open_selected(loop, depth, true);
        return;
    }
    if (!enabled(item) || !selectable(item))
        return; // a greyed item sends nothing, and the menu stays
    // Only the choice is recorded here. finish() posts the command after the loop has closed every
    // window.
    loop.chosen = true;
    loop.chosen_id = item.id;
    loop.chosen_system = is_system_menu(level.menu);
    loop.done = true;
}

// Finds which level and item is under a screen point; false when none.
bool item_at(Loop& loop, POINT pt, size_t& depth, int& index)
{
    // Levels are searched from the deepest up, so a drop-down wins over its parent where they
    // overlap.
    for (size_t d = loop.levels.size(); d-- > 0;) {
        Level& level = loop.levels[d];
        Menu* m = find_menu(level.menu);
        if (!m)
            continue;
        if (level.window) {
            RECT wr;
            GetWindowRect(level.window, &wr);
            if (pt.x < wr.left || pt.x >= wr.right || pt.y < wr.top || pt.y >= wr.bottom)
                continue;
            POINT c = pt;
            ScreenToClient(level.window, &c);
            int y = 1;
            for (size_t k = 0; k < m->items.size(); ++k) {
                int h = item_height(m->items[k]);
                if (c.y >= y && c.y < y + h) {
                    depth = d;
                    index = selectable(m->items[k]) ? static_cast<int>(k) : -1;
                    return true;
                }
                y += h;
            }
            // A point inside the window but on a separator or below the last row still counts as
            // on the menu, with no item. That way a click there does not end the loop.
            depth = d;
            index = -1;
            return true;
        }
        // A system menu's bar level has no rectangle, so it is never hit.
        if (!loop.bar_is_system) {
            RECT bar = bar_on_screen(loop.owner);
            std::vector<RECT> items = bar_layout(loop.owner, level.menu, bar);
            for (size_t k = 0; k < items.size(); ++k) {
                const RECT& r = items[k];
                if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) {
                    depth = d;
                    index = static_cast<int>(k);
                    return true;
                }
            }
        }
    }
    return false;
}

void key(Loop& loop, WPARAM vk)
{
    // Keys act on the deepest open level.
    size_t depth = loop.levels.size() - 1;
    Level& level = loop.levels[depth];
    bool on_bar = level.window == 0;
    // True when the deepest drop-down hangs directly from the bar.
    bool bar_below = loop.has_bar && depth == 1;
    switch (vk) {
    case VK_UP:
    case VK_DOWN:
        if (on_bar) {
            if (vk == VK_DOWN)
                open_selected(loop, depth, true);
            return;
        }
        select(loop, depth, next_selectable(level.menu, level.selected, vk == VK_UP ? -1 : 1));
        return;
    case VK_LEFT:
    case VK_RIGHT: {
        int step = vk == VK_LEFT ? -1 : 1;
        if (on_bar) {
            select(loop, depth, next_selectable(level.menu, level.selected, step));
            return;
        }
        Menu* m = find_menu(level.menu);
        // Right opens the selected submenu. Otherwise Left closes the deepest submenu, unless it
        // is the first drop-down (depth 1 with a bar, 0 without). Otherwise, with a bar, either
        // key moves to the bar's neighbouring item and opens it. Without a bar, sideways keys at
        // the first level do nothing.
        if (vk == VK_RIGHT && level.selected >= 0 && (m->items[static_cast<size_t>(level.selected)].flags & MF_POPUP)) {
            open_selected(loop, depth, true);
            return;
        }
        if (vk == VK_LEFT && depth > (loop.has_bar ? 1u : 0u)) {
            close_from(loop, depth);
            return;
        }
        if (bar_below || (loop.has_bar && depth > 1)) {
            // Sideways past a drop-down moves to the next item of the bar and opens it.
            close_from(loop, 1);
            select(loop, 0, next_selectable(loop.levels[0].menu, loop.levels[0].selected, step));
            open_selected(loop, 0, true);
        }
        return;
    }
    case VK_RETURN:
        if (on_bar)
            open_selected(loop, depth, true);
        else
            choose(loop, depth);
        return;
    case VK_ESCAPE:
        // At the first level the loop ends. Deeper, only the deepest level closes, so Escape in a
        // bar's drop-down goes back to the bar with its item still highlighted.
        if (depth == 0 || (!loop.has_bar && depth == 0)) {
            loop.done = true;
            return;
        }
        // In a loop without a bar, closing the only drop-down leaves no levels, and that ends the
        // loop too.
        close_from(loop, depth);
        if (loop.levels.empty())
            loop.done = true;
        return;
    case VK_MENU:
        // Alt closes the menus; its release must not open them again.
        user::forget_alt_press();
        loop.done = true;
        return;
    case VK_F10: loop.done = true; return;
    default: return;
    }
}

void character(Loop& loop, char ch)
{
    // Space, control characters and NUL are ignored here.
    if (static_cast<unsigned char>(ch) <= ' ')
        return;
    size_t depth = loop.levels.size() - 1;
    Level& level = loop.levels[depth];
    Menu* m = find_menu(level.menu);
    if (!m)
        return;
    // Compared in upper case against each item's access key, taking the first match at the deepest
    // level.
    char wanted = ascii::to_upper(ch);
    for (size_t k = 0; k < m->items.size(); ++k) {
        if (access_key(m->items[k].text) != wanted)
            continue;
        // In a drop-down the match is chosen at once; choose() opens it instead if it is a
        // submenu. On the bar the match's drop-down opens. A greyed match is only highlighted.
        select(loop, depth, static_cast<int>(k));
        if (level.window)
            choose(loop, depth);
        else
            open_selected(loop, depth, true);
        return;
    }
    MessageBeep(0);
}

void mouse(Loop& loop, UINT message, POINT pt)
{
    // Positions come from msg.pt in screen coordinates, since capture sends every mouse message to
    // the owner.
    size_t depth = 0;
    int index = -1;
    bool over = item_at(loop, pt, depth, index);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        loop.mouse_down = true;
        // A press outside every level ends the loop without a command.
        if (!over) {
            loop.done = true;
            return;
        }
        if (index < 0)
            return;
        close_from(loop, depth + 1);
        select(loop, depth, index);
        // A press on a bar item opens its drop-down at once, but selects nothing in it; the button
        // is still down.
        if (!loop.levels[depth].window)
            open_selected(loop, depth, false);
        return;
    case WM_MOUSEMOVE:
        if (!over || index < 0)
            return;
        // Moves are followed inside a drop-down, while a button is held, or once a drop-down is
        // open. A bar merely highlighted from the keyboard does not follow the mouse.
        if (loop.levels[depth].window || loop.mouse_down || loop.levels.size() > 1) {
            if (loop.levels[depth].selected != index) {
                close_from(loop, depth + 1);
                select(loop, depth, index);
                if (!loop.levels[depth].window && loop.levels.size() == depth + 1)
                    open_selected(loop, depth, false);
            }
        }
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        loop.mouse_down = false;
        // A release over a drop-down row chooses it, so press-drag-release selects in one gesture.
        if (over && index >= 0 && loop.levels[depth].window) {
            select(loop, depth, index);
            choose(loop, depth);
        } else if (over && index >= 0 && !loop.bar_is_system && loop.levels[depth].selected == index) {
            // An item of the bar without a drop-down is a command of its own, chosen where the button
            // comes up; an item with one stays open for the drop-down to be used.
            Menu* m = find_menu(loop.levels[depth].menu);
            if (m && !(m->items[static_cast<size_t>(index)].flags & MF_POPUP))
                choose(loop, depth);
        }
        return;
    default: return;
    }
}

// Takes the character a key made (TranslateMessage puts it first in the queue) without handing it out.
void drop_character()
{
    MSG ch;
    // The range WM_CHAR..WM_SYSCHAR also holds dead-key messages, so the check keeps only the two
    // character messages. Only that one message is removed, from its own window.
    if (PeekMessage(&ch, 0, WM_CHAR, WM_SYSCHAR, PM_NOREMOVE) && (ch.message == WM_CHAR || ch.message == WM_SYSCHAR))
        PeekMessage(&ch, ch.hwnd, ch.message, ch.message, PM_REMOVE);
}

// The loop itself, over levels already set up.
void run(Loop& loop)
{
    // Capture on the owner brings mouse messages from anywhere on the screen to this loop,
    // including presses outside the menus that end it.
    HWND capture = loop.owner;
    SetCapture(capture);
    MSG msg {};
    while (!loop.done && !loop.levels.empty()) {
        // WM_QUIT is posted again, so the application's own loop still gets it and exits.
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            break;
        }
        // A message-filter hook that returns nonzero has handled the message, and the loop skips
        // it.
        if (CallMsgFilter(&msg, MSGF_MENU))
            continue;
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // Letters reach the loop as characters. A key that closed the menus was theirs: the
            // character it made goes with it.
            bool made_character = TranslateMessage(&msg);
            key(loop, msg.wParam);
            if (made_character && (loop.done || loop.levels.empty()))
                drop_character();
            break;
        }
        case WM_CHAR:
        case WM_SYSCHAR: character(loop, static_cast<char>(msg.wParam)); break;
        case WM_KEYUP:
        case WM_SYSKEYUP: break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONDOWN:
        // Non-client messages are mapped to their client equivalents, since mouse() uses only the
        // screen point.
        case WM_NCLBUTTONUP: {
            POINT pt = msg.pt;
            UINT m = msg.message;
            if (m == WM_NCMOUSEMOVE)
                m = WM_MOUSEMOVE;
            else if (m == WM_NCLBUTTONDOWN)
                m = WM_LBUTTONDOWN;
            else if (m == WM_NCLBUTTONUP)
                m = WM_LBUTTONUP;
            mouse(loop, m, pt);
            break;
        }
        default:
            // Everything else is dispatched, so painting, timers and other windows keep working
            // while the menus are open.
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            break;
        }
        // Capture is taken back if a dispatched message gave it away.
        if (GetCapture() != capture && !loop.done)
            SetCapture(capture);
    }
    // Every level is closed, then capture is released, but only if the owner still holds it.
    close_from(loop, 0);
    if (GetCapture() == capture)
        ReleaseCapture();
}

void finish(Loop& loop, bool popup_only)
{
    // wParam is 1 for a drop-down shown alone.
    SendMessage(loop.owner, WM_EXITMENULOOP, popup_only ? 1 : 0, 0);
    // The command is posted, not sent, so the owner gets it after the menu loop has returned. A
    // system-menu item goes as WM_SYSCOMMAND with its id, and any other item as WM_COMMAND.
    if (loop.chosen)
        PostMessage(
            loop.owner, loop.chosen_system ? WM_SYSCOMMAND : WM_COMMAND, static_cast<WPARAM>(loop.chosen_id), 0);
}

} // namespace

namespace menus {

void run_menu_loop(HWND owner, HMENU bar, bool bar_is_system, int start, bool open_start, bool by_mouse)
{
    Loop loop;
    loop.owner = owner;
    loop.has_bar = !bar_is_system;
    loop.bar_is_system = bar_is_system;
    loop.mouse_down = by_mouse;
    // The order matters. WM_ENTERMENULOOP goes first. The system menu's entries are refreshed
    // next, and WM_INITMENU follows, so the owner sees the current state. Levels are built only
    // after that.
    SendMessage(owner, WM_ENTERMENULOOP, 0, 0);
    if (bar_is_system)
        refresh_system_menu(bar);
    SendMessage(owner, WM_INITMENU, bar, 0);
    if (bar_is_system) {
        // A temporary bar level with item 0 selected lets open_selected take its system-menu path
        // and drop the menu down under the caption. Erasing the level afterwards makes that
        // drop-down levels[0].
        loop.levels.push_back({ bar, 0, 0 });
        loop.has_bar = false;
        // From the keyboard the first item is selected. From a click nothing is selected, and
        // mouse_down lets the held button track.
        open_selected(loop, 0, !by_mouse);
        // The system menu has no bar of its own: its drop-down is the first level.
        loop.levels.erase(loop.levels.begin());
    } else {
        loop.levels.push_back({ bar, 0, -1 });
        // With no start item, the first selectable item is highlighted and nothing opens.
        select(loop, 0, start >= 0 ? start : next_selectable(bar, -1, 1));
        if (open_start)
            open_selected(loop, 0, !by_mouse);
    }
    run(loop);
    finish(loop, false);
}

bool run_popup_loop(HWND owner, HMENU menu, int16_t x, int16_t y)
{
    Loop loop;
    loop.owner = owner;
    loop.has_bar = false;
    // bar_is_system keeps its default of false, so the single drop-down is the only level. No item
    // is selected at first.
    SendMessage(owner, WM_ENTERMENULOOP, 1, 0);
    SendMessage(owner, WM_INITMENU, menu, 0);
    open_popup(loop, menu, x, y, 0, false);
    run(loop);
    finish(loop, true);
    // Only tells whether a command was chosen; finish() has already posted it.
    return loop.chosen;
}

} // namespace menus

// Always a single row, whenever the window has a menu, however many items it holds.
int16_t menu_bar_height(HWND hwnd) { return GetMenu(hwnd) ? GetSystemMetrics(SM_CYMENU) : 0; }

void paint_menu_bar(HWND hwnd, HDC window_dc, const RECT& bar)
{
    HMENU menu = GetMenu(hwnd);
    Menu* m = find_menu(menu);
    if (!m)
        return;
    // The bar is in window coordinates. It is filled, and its bottom pixel row is a line in the
    // window-frame colour, which each item's highlight stops above.
    controls::fill_colour(window_dc, bar, COLOR_MENU);
    controls::line(window_dc, bar.left, bar.bottom - 1, bar.right, bar.bottom - 1, GetSysColor(COLOR_WINDOWFRAME));
    HGDIOBJ old = SelectObject(window_dc, menu_font());
    std::vector<RECT> items = bar_layout(hwnd, menu, bar);
    for (size_t k = 0; k < items.size(); ++k) {
        const MenuItem& i = m->items[k];
        RECT r = items[k];
        r.bottom = static_cast<int16_t>(r.bottom - 1);
        // MF_HILITE is kept up to date by redraw_level while the loop runs.
        bool hilite = (i.flags & MF_HILITE) != 0;
        if (hilite)
            controls::fill_colour(window_dc, r, COLOR_HIGHLIGHT);
        COLORREF colour = (i.flags & MF_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
            : hilite                            ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                : GetSysColor(COLOR_MENUTEXT);
        draw_label(window_dc, r.left + 8, r.top + 1, i.text, colour);
    }
    SelectObject(window_dc, old);
}

void track_menu_bar(HWND hwnd, char key)
{
    HMENU bar = GetMenu(hwnd);
    bool system = false;
    // Space always means the system menu, and a window without a bar has only the system menu.
    if (!bar || key == ' ') {
        bar = GetSystemMenu(hwnd, 0);
        system = true;
    }
    if (!bar)
        return;
    if (system) {
        // A window without a menu bar has no access keys but the space that opens its system menu.
        if (key && key != ' ') {
            MessageBeep(0);
            return;
        }
        run_menu_loop(hwnd, bar, true, 0, true, false);
        return;
    }
    int start = -1;
    if (key) {
        Menu* m = find_menu(bar);
        char wanted = ascii::to_upper(key);
        // Matched in upper case. The loop does not stop at a match, so the last matching item sets
        // `start`.
        for (size_t k = 0; m && k < m->items.size(); ++k)
            if (access_key(m->items[k].text) == wanted)
                start = static_cast<int>(k);
        // An unmatched key beeps, and the menus stay closed.
        if (start < 0) {
            MessageBeep(0);
            return;
        }
    }
    // With a key, that item's drop-down opens. Without one, the first item is only highlighted.
    run_menu_loop(hwnd, bar, false, start, start >= 0, false);
}

bool menu_default_handling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keyboard cases work on the top-level ancestor, so keys pressed in a child control still
    // reach the frame's menus. Mouse cases use `hwnd` as given.
    HWND top = hwnd;
    while (GetWindowLong(top, GWL_STYLE) & WS_CHILD)
        top = GetParent(top);
    switch (message) {
    case WM_SYSKEYDOWN:
        if (wParam == VK_F10) {
            track_menu_bar(top, 0);
            return true;
        }
        return false;
    case WM_SYSKEYUP:
        // Alt pressed and released alone opens the menu bar.
        if (wParam == VK_MENU && user::take_alt_released_alone()) {
            track_menu_bar(top, 0);
            return true;
        }
        return false;
    case WM_SYSCHAR:
        if (wParam == ' ') {
            run_menu_loop(top, GetSystemMenu(top, 0), true, 0, true, false);
            return true;
        }
        // WM_SYSCHAR is always reported as taken, even when track_menu_bar only beeps.
        track_menu_bar(top, static_cast<char>(wParam));
        return true;
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTMENU)) {
            POINT pt = point_of(lParam);
            // Only x is compared, since the hit test has already placed the point on the bar. A
            // click past the last item is still taken, but nothing opens.
            HMENU bar = GetMenu(hwnd);
            std::vector<RECT> items = bar_layout(hwnd, bar, bar_on_screen(hwnd));
            for (size_t k = 0; k < items.size(); ++k)
                if (pt.x >= items[k].left && pt.x < items[k].right) {
                    // by_mouse is true here: the button is held, so the drop-down opens with
                    // nothing selected and follows the drag.
                    run_menu_loop(hwnd, bar, false, static_cast<int>(k), true, true);
                    return true;
                }
            return true;
        }
        if (wParam == static_cast<WPARAM>(HTSYSMENU)) {
            run_menu_loop(hwnd, GetSystemMenu(hwnd, 0), true, 0, true, true);
            return true;
        }
        return false;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            // The key that SC_KEYMENU asks for comes in the low word of lParam; 0 only highlights
            // the bar.
            track_menu_bar(top, static_cast<char>(LOWORD(static_cast<uint32_t>(lParam))));
            return true;
        }
        if ((wParam & 0xFFF0) == SC_MOUSEMENU) {
            // A click that asks for the system menu (on an icon): it opens with the button already up.
            run_menu_loop(hwnd, GetSystemMenu(hwnd, 0), true, 0, true, false);
            return true;
        }
        return false;
    default: return false;
    }
}
