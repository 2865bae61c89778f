// The window procedures of the program's classes: MAINWNDPROC for the main window and the card windows,
// ECSBWNDPROC for the scrolling child windows that hold one card.
#pragma once

#include "platform/types.h"

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ECSBWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
