// The window procedures of the program's classes: MAINWNDPROC for the main window and the card windows,
// ECSBWNDPROC for the scrolling child windows that hold one card.
#pragma once

#include "platform/types.h"

// FIXME: Some messages still take the default handling: painting display entries and cards,
// destroying a window's cards and display entries, control colours and the child-window border (the
// run time's card windows have them; the program's side is not written yet), giving the focus back on
// activation, Tab, Shift+Tab, the arrow keys and Enter between objects (they wait for the card input),
// the edit menu commands and their popup states, and opening bitmap resources as files (0x1007).
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ECSBWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
