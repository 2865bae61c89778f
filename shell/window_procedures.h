// The window procedures of the program's classes: MAINWNDPROC for the main window and the card windows,
// ECSBWNDPROC for the scrolling child windows that hold one card.
#pragma once

#include "platform/types.h"

// FIXME: Only what a window without cards needs at start-up is handled yet: creation clears the window
// data, and everything else takes the default handling. The card windows' messages (closing and Escape
// ending card input, painting display entries and cards, control colours, mouse activation, keys and
// the key queue, commands and menus, and the private messages from 4097 on) come with the main window
// and card windows.
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ECSBWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
