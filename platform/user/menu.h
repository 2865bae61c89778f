// Menus: menu bars and drop-down menus built in code or loaded from menu templates, items with
// identifiers, check marks, greyed and disabled states, the system menu, the modal menu loop driven by
// keyboard (Alt, F10, arrows, letters, Enter, Escape) and mouse, and the messages the owner hears:
// WM_INITMENU when the loop starts, WM_INITMENUPOPUP before each drop-down shows, WM_MENUSELECT as the
// selection moves, and WM_COMMAND (or WM_SYSCOMMAND for the system menu) with the chosen identifier,
// posted after the menus have closed. A greyed or disabled item can be highlighted but sends nothing.
#pragma once

#include "platform/types.h"
#include "platform/user/user.h"

#include <cstdint>

constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_USECHECKBITMAPS = 0x0200;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_MOUSESELECT = 0x8000;
constexpr UINT MF_END = 0x0080; // the last item of a level in a menu template

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu); // with its drop-downs
// new_item is the item's identifier, or the drop-down's handle with MF_POPUP.
BOOL AppendMenu(HMENU menu, UINT flags, UINT new_item, const char* text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT new_item, const char* text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT new_item, const char* text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);    // destroys a drop-down it removes
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);    // keeps a drop-down it removes
int16_t CheckMenuItem(HMENU menu, UINT item, UINT flags);  // the previous check state, or -1
int16_t EnableMenuItem(HMENU menu, UINT item, UINT flags); // the previous state, or -1
UINT GetMenuState(HMENU menu, UINT item, UINT flags);      // 0xFFFF for no such item
int16_t GetMenuString(HMENU menu, UINT item, char* out, int16_t size, UINT flags);
int16_t GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int16_t position); // 0xFFFF for a drop-down or no item
HMENU GetSubMenu(HMENU menu, int16_t position);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
void DrawMenuBar(HWND hwnd);
// The window's system menu (Restore, Move, Size, Minimize, Maximize, Close); with revert, the window
// goes back to the standard one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Shows a drop-down at a screen point and runs the menu loop; the choice reaches `owner`.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int16_t x, int16_t y, int16_t reserved, HWND owner, const RECT* rect);
// Menus from the 16-bit menu template layout: a version word and a header size word (both 0), then
// items of a flags word, an identifier word (not for MF_POPUP) and a zero-terminated text; a drop-down
// item is followed by its own items; MF_END marks the last item of each level.
HMENU LoadMenu(HINSTANCE instance, UINT id);
HMENU LoadMenuIndirect(const void* menu_template);
