// The window procedures of the program's classes: MAINWNDPROC for the main window and the card windows,
// ECSBWNDPROC for the scrolling child windows that hold one card.
#pragma once

#include "platform/types.h"

// FIXME: The messages that reach cards through the run time's card windows and card input wait for
// those routines: painting display entries and cards, destroying a window's cards and display entries,
// control colours, owner-drawn objects, giving the focus back on activation, Tab, Shift+Tab, the arrow
// keys and Enter between objects, control notifications, the edit menu commands and their popup
// states, the child-window border, and opening bitmap resources as files (0x1007). Until then those
// messages take the default handling.
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ECSBWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
