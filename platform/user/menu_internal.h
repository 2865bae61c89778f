// The menus' records, shared by the menu objects, the menu loop and the menu bar. Internal to
// platform/user.
#pragma once

#include "platform/user/access_key.h"
#include "platform/user/menu.h"

#include <string>
#include <vector>

// ---- What the window manager's frames and default handling call ----
// The height a window's menu bar takes in its frame (0 without a menu bar), its drawing into the
// window's device context at the given window-relative rectangle, and whether a screen point is on it.
int16_t menu_bar_height(HWND hwnd);
void paint_menu_bar(HWND hwnd, HDC window_dc, const RECT& bar);
// Runs the menu loop for keys and clicks the default handling gets: WM_SYSKEYDOWN of F10,
// WM_SYSKEYUP of Alt pressed alone, WM_SYSCHAR (Alt and a letter), WM_NCLBUTTONDOWN on HTMENU or
// HTSYSMENU, WM_SYSCOMMAND with SC_KEYMENU or SC_MOUSEMENU. True when the message was taken.
bool menu_default_handling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Opens the menu bar (or the system menu for a window without one) from the keyboard, with the item
// whose access key is `key` dropped down (0: the first item only highlighted).
void track_menu_bar(HWND hwnd, char key);

namespace menus {

using user::access_key;

struct MenuItem {
    UINT flags = 0;
    UINT id = 0;      // the command identifier
    HMENU popup = 0;  // with MF_POPUP
    std::string text; // "&" marks the access key; a tab starts the right-aligned part
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = false;
    HWND system_of = 0; // the window whose system menu this is
};

Menu* find_menu(HMENU menu);
// The item by command (searching drop-downs too) or by position; its menu is returned in `holder`.
MenuItem* find_item(HMENU menu, UINT item, UINT flags, HMENU* holder = nullptr);
bool selectable(const MenuItem& item); // not a separator
bool enabled(const MenuItem& item);    // neither greyed nor disabled
// Sets the system menu's Restore, Move, Size, Minimize and Maximize to what its window's state allows
// now (the menu opens on a window that may have been maximized or minimized since it was built).
void refresh_system_menu(HMENU menu);

// The menu loop (menu_loop.cpp). `bar` is the window's menu bar or system menu shown as the first
// level; `start` opens an item of it at once (-1: only highlight the first).
void run_menu_loop(HWND owner, HMENU bar, bool bar_is_system, int start, bool open_start, bool by_mouse);
// Shows a drop-down at a screen point and runs the loop over it alone.
bool run_popup_loop(HWND owner, HMENU menu, int16_t x, int16_t y);

} // namespace menus
