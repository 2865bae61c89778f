// Menu objects: menu bars and drop-downs, their items and states, menu templates, the system menu and
// the menu of a window.
#include "platform/user/menu_internal.h"

#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls_internal.h"
#include "platform/user/window_internal.h"

#include <map>

namespace menus {

namespace {

std::map<HMENU, Menu>& all_menus()
{
    // Every live menu is stored here by handle. find_menu hands out pointers into this map, and
    // they stay valid until that menu is erased.
    static std::map<HMENU, Menu> menus;
    return menus;
}

std::map<HWND, HMENU>& system_menus()
{
    // Maps each window to its system menu, which GetSystemMenu creates on first request.
    static std::map<HWND, HMENU> menus;
    return menus;
}

HMENU new_menu(bool popup)
{
    // Menu handles are numbers of their own, apart from windows and drawing objects.
    static HMENU next = 0x6000;
    // Handles run from 0x6000 to 0x6FFF and wrap, skipping any in use. After 0x1000 tries, one
    // full lap, every handle is taken and 0 is returned. For example, when next is 0x6FFF, that
    // handle is tried and next wraps to 0x6000.
    for (int tries = 0; tries < 0x1000; ++tries) {
        HMENU h = next++;
        if (next >= 0x7000)
            next = 0x6000;
        if (!all_menus().count(h)) {
            all_menus()[h].popup = popup;
            return h;
        }
    }
    return 0;
}

MenuItem make_item(UINT flags, UINT new_item, const char* text)
{
    MenuItem item;
    // Strips the bits that name an operation, plus MF_HILITE, so a new item starts unhighlighted.
    item.flags = flags & ~(MF_BYPOSITION | MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE | MF_HILITE);
    if (flags & MF_POPUP)
        item.popup = static_cast<HMENU>(new_item);
    else
        item.id = new_item;
    // Text is kept only for string items, and only when a pointer is given.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text)
        item.text = text;
    return item;
}

bool insert_at(HMENU menu, UINT position, UINT flags, UINT new_item, const char* text, bool append)
{
    Menu* m = find_menu(menu);
    if (!m)
        return false;
    MenuItem item = make_item(flags, new_item, text);
    // A position of 0xFFFF means append, as AppendMenu does.
    if (append || position == 0xFFFF) {
        m->items.push_back(item);
        return true;
    }
    if (flags & MF_BYPOSITION) {
        // A position past the end appends. With 3 items, position 5 puts the item at index 3.
        if (position > m->items.size())
            m->items.push_back(item);
        else
            m->items.insert(m->items.begin() + position, item);
        return true;
    }
    // By command, the item goes before the first non-drop-down item with that id. Only this menu's
    // own items are searched, not its drop-downs, and no match adds nothing.
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (!(m->items[i].flags & MF_POPUP) && m->items[i].id == position) {
            m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(i), item);
            return true;
        }
    }
    return false;
}

bool remove_item(HMENU menu, UINT position, UINT flags, bool destroy)
{
    HMENU holder = 0;
    // The item may sit in a nested drop-down. holder receives the menu whose vector owns it, so
    // the erase below uses the right list.
    MenuItem* item = find_item(menu, position, flags, &holder);
    if (!item)
        return false;
    // The handle is copied before the erase, because `item` points into the vector being changed.
    HMENU popup = (item->flags & MF_POPUP) ? item->popup : 0;
    Menu* m = find_menu(holder);
    m->items.erase(m->items.begin() + (item - m->items.data()));
    if (destroy && popup)
        DestroyMenu(popup);
    return true;
}

// Reads one level of a menu template into `menu`; false when the bytes end early.
bool read_level(const uint8_t*& p, const uint8_t* end, HMENU menu, int depth)
{
    // Nesting past 16 levels fails, which bounds the recursion.
    if (depth > 16)
        return false;
    for (;;) {
        // Each word is checked against `end` before it is read, and words are little-endian.
        if (p + 2 > end)
            return false;
        UINT flags = static_cast<UINT>(p[0] | (p[1] << 8));
        p += 2;
        UINT id = 0;
        if (!(flags & MF_POPUP)) {
            if (p + 2 > end)
                return false;
            id = static_cast<UINT>(p[0] | (p[1] << 8));
            p += 2;
        }
        const uint8_t* text = p;
        while (p < end && *p)
            ++p;
        // The text must end with a zero inside the bytes; running into `end` fails.
        if (p >= end)
            return false;
        std::string label(reinterpret_cast<const char*>(text), static_cast<size_t>(p - text));
        ++p;
        // MF_END only marks the end of a template level and is not kept as an item state.
        UINT item_flags = flags & ~MF_END;
        if (flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            // The drop-down's items follow directly, and `p` comes back past them. On failure the
            // half-built drop-down is destroyed here, and the caller destroys the menus above it.
            if (!read_level(p, end, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            AppendMenu(menu, item_flags, sub, label.c_str());
        } else if (id == 0 && label.empty() && !(flags & ~MF_END)) {
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenu(menu, item_flags, id, label.c_str());
        }
        // After the level's last item, control returns to the parent level's loop.
        if (flags & MF_END)
            return true;
    }
}

} // namespace

Menu* find_menu(HMENU menu)
{
    auto it = all_menus().find(menu);
    return it == all_menus().end() ? nullptr : &it->second;
}

// By position, only this menu's own items are looked at. By command, its plain items are searched
// first, skipping drop-downs and separators. After that each drop-down is searched in turn, depth
// first. holder receives the menu that actually holds the match.
MenuItem* find_item(HMENU menu, UINT item, UINT flags, HMENU* holder)
{
    Menu* m = find_menu(menu);
    if (!m)
        return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return nullptr;
        if (holder)
            *holder = menu;
        return &m->items[item];
    }
    for (MenuItem& i : m->items) {
        if (!(i.flags & MF_POPUP) && !(i.flags & MF_SEPARATOR) && i.id == item) {
            if (holder)
                *holder = menu;
            return &i;
        }
    }
    for (MenuItem& i : m->items)
        if (i.flags & MF_POPUP)
            if (MenuItem* found = find_item(i.popup, item, flags, holder))
                return found;
    return nullptr;
}

bool selectable(const MenuItem& item) { return !(item.flags & MF_SEPARATOR); }
bool enabled(const MenuItem& item) { return !(item.flags & (MF_GRAYED | MF_DISABLED)); }

// Greys the system commands that the window's current style does not allow. For a maximized window
// with a thick frame and both boxes, Restore and Minimize are enabled while Move, Size and
// Maximize are greyed. SC_CLOSE is never changed. Menus with no system_of are skipped.
void refresh_system_menu(HMENU menu)
{
    Menu* m = find_menu(menu);
    if (!m || !m->system_of)
        return;
    DWORD style = static_cast<DWORD>(GetWindowLong(m->system_of, GWL_STYLE));
    bool minimized = (style & WS_MINIMIZE) != 0;
    bool maximized = (style & WS_MAXIMIZE) != 0;
    const struct {
        UINT command;
        bool allowed;
    } states[] = {
        { SC_RESTORE, minimized || maximized },
        { SC_MOVE, !maximized },
        { SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized },
        { SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized },
        { SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized },
    };
    for (const auto& s : states)
        EnableMenuItem(menu, s.command, MF_BYCOMMAND | (s.allowed ? MF_ENABLED : MF_GRAYED));
}

} // namespace menus

using namespace menus;

HMENU CreateMenu() { return new_menu(false); }
HMENU CreatePopupMenu() { return new_menu(true); }

BOOL DestroyMenu(HMENU menu)
{
    Menu* m = find_menu(menu);
    if (!m)
        return 0;
    // Handles are gathered before the erase, because erasing invalidates `m`. Each drop-down is
    // then destroyed in turn.
    std::vector<HMENU> subs;
    for (const MenuItem& i : m->items)
        if (i.flags & MF_POPUP)
            subs.push_back(i.popup);
    all_menus().erase(menu);
    for (HMENU s : subs)
        DestroyMenu(s);
    return 1;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT new_item, const char* text)
{
    // The position is ignored when appending.
    return insert_at(menu, 0, flags, new_item, text, true) ? 1 : 0;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT new_item, const char* text)
{
    return insert_at(menu, position, flags, new_item, text, false) ? 1 : 0;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT new_item, const char* text)
{
    // The whole item is replaced, so check and grey states survive only if `flags` repeats them. A
    // replaced drop-down is not destroyed.
    MenuItem* item = find_item(menu, position, flags);
    if (!item)
        return 0;
    *item = make_item(flags, new_item, text);
    return 1;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, true) ? 1 : 0; }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, false) ? 1 : 0; }

int16_t CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    MenuItem* i = find_item(menu, item, flags);
    if (!i)
        return -1;
    // Returns 0 or MF_CHECKED (8). Only the check bit changes.
    int16_t before = static_cast<int16_t>(i->flags & MF_CHECKED);
    i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return before;
}

int16_t EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    MenuItem* i = find_item(menu, item, flags);
    if (!i)
        return -1;
    // Returns the previous grey and disabled bits, 0 to 3. MF_ENABLED, which is 0, clears both.
    int16_t before = static_cast<int16_t>(i->flags & (MF_GRAYED | MF_DISABLED));
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return before;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    MenuItem* i = find_item(menu, item, flags);
    if (!i)
        return 0xFFFF;
    if (i->flags & MF_POPUP) {
        // A drop-down's state carries its item count in the high byte.
        Menu* sub = find_menu(i->popup);
        // Only the low byte of the flags is kept. A drop-down of 3 items with flags 0x10 reports
        // 0x0310.
        return static_cast<UINT>(((sub ? sub->items.size() : 0) << 8) | (i->flags & 0xFF));
    }
    return i->flags;
}

int16_t GetMenuString(HMENU menu, UINT item, char* out, int16_t size, UINT flags)
{
    MenuItem* i = find_item(menu, item, flags);
    if (!i || !out || size <= 0)
        return 0;
    // Copies at most size - 1 characters and always ends with a zero. The count returned excludes
    // that zero, so "Open" with size 3 gives "Op" and 2.
    size_t n = std::min(i->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, i->text.data(), n);
    out[n] = 0;
    return static_cast<int16_t>(n);
}

int16_t GetMenuItemCount(HMENU menu)
{
    Menu* m = find_menu(menu);
    return m ? static_cast<int16_t>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int16_t position)
{
    MenuItem* i = find_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (!i || (i->flags & MF_POPUP))
        return 0xFFFF;
    return i->id;
}

HMENU GetSubMenu(HMENU menu, int16_t position)
{
    MenuItem* i = find_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return i && (i->flags & MF_POPUP) ? i->popup : 0;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags)
{
    MenuItem* i = find_item(menu, item, flags);
    if (!i)
        return 0;
    // Only the highlight bit changes, and then the bar is repainted.
    i->flags = (i->flags & ~MF_HILITE) | (flags & MF_HILITE);
    DrawMenuBar(hwnd);
    return 1;
}

HMENU GetMenu(HWND hwnd)
{
    user::Window* w = user::find_window(hwnd);
    if (!w || (w->style & WS_CHILD))
        return 0;
    // A top-level window keeps its menu handle in its id field, while a child uses that field for
    // its control id. A handle whose menu was destroyed yields 0.
    return find_menu(static_cast<HMENU>(w->id)) ? static_cast<HMENU>(w->id) : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    user::Window* w = user::find_window(hwnd);
    if (!w || (w->style & WS_CHILD) || (menu && !find_menu(menu)))
        return 0;
    // A menu of 0 removes the bar. The frame change makes the window recompute its non-client area
    // for the bar.
    w->id = menu;
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return 1;
}

void DrawMenuBar(HWND hwnd)
{
    // Repaints the frame at once, and only for a window that has a live menu.
    if (GetMenu(hwnd))
        RedrawWindow(hwnd, nullptr, 0, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    if (!IsWindow(hwnd))
        return 0;
    auto it = system_menus().find(hwnd);
    // An entry whose menu was destroyed is dropped first, so a fresh menu is built below.
    if (it != system_menus().end() && !find_menu(it->second))
        system_menus().erase(it), it = system_menus().end();
    if (revert) {
        // Revert destroys the window's copy and returns 0; the next call builds a new standard
        // menu.
        if (it != system_menus().end()) {
            DestroyMenu(it->second);
            system_menus().erase(it);
        }
        return 0;
    }
    if (it != system_menus().end())
        return it->second;
    HMENU m = CreatePopupMenu();
    // system_of tells refresh_system_menu which window's style to read.
    find_menu(m)->system_of = hwnd;
    AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    refresh_system_menu(m);
    system_menus()[hwnd] = m;
    return m;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int16_t x, int16_t y, int16_t reserved, HWND owner, const RECT* rect)
{
    (void)reserved;
    (void)rect;
    if (!find_menu(menu) || !IsWindow(owner))
        return 0;
    (void)flags;
    // flags, reserved and rect are ignored. The result is whether the loop reported success.
    return run_popup_loop(owner, menu, x, y) ? 1 : 0;
}

HMENU LoadMenuIndirect(const void* menu_template)
{
    if (!menu_template)
        return 0;
    // The template is read no further than the segment that holds it.
    uint32_t size = kernel::bytes_after(kernel::far_of(menu_template));
    if (size < 4)
        return 0;
    const auto* p = static_cast<const uint8_t*>(menu_template);
    const uint8_t* end = p + size;
    // The header size word is at bytes 2–3, and the items start after it. With a header of 0, the
    // items begin at offset 4.
    uint16_t header = static_cast<uint16_t>(p[2] | (p[3] << 8));
    p += 4 + header;
    if (p >= end)
        return 0;
    HMENU menu = CreateMenu();
    // A failed parse destroys the whole tree built so far.
    if (!read_level(p, end, menu, 0)) {
        DestroyMenu(menu);
        return 0;
    }
    return menu;
}

namespace menus {
HGLOBAL menu_resource(HINSTANCE instance, UINT id);
} // namespace menus

HMENU LoadMenu(HINSTANCE instance, UINT id)
{
    HGLOBAL block = menus::menu_resource(instance, id);
    if (!block)
        return 0;
    // The block is unlocked and freed whether or not the parse succeeded.
    HMENU menu = LoadMenuIndirect(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return menu;
}
