// Scroll bars as the controls and windows share them: the range and position of a bar, its geometry
// (two square arrow boxes, the shaft between them and a square thumb), drawing, and following the
// mouse while the button is held on it. Internal to platform/user.
#pragma once

#include "platform/types.h"
#include "platform/user/user.h"

namespace controls {

struct ScrollData {
    int16_t min = 0;
    int16_t max = 100;
    int16_t pos = 0;
    bool shown = true;
};

enum class ScrollPart : uint8_t { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Draws a bar into the rectangle r of a device context; `pressed` shows an arrow box held down and
// `thumb_pos` (when not null) puts the thumb where the mouse drags it.
void draw_scroll_bar(HDC hdc, const RECT& r, bool vertical, const ScrollData& data, ScrollPart pressed,
    const int16_t* thumb_pos = nullptr);

// A window's own horizontal or vertical bar (WS_HSCROLL, WS_VSCROLL), kept per window.
ScrollData& window_bar(HWND hwnd, int16_t bar);
// Draws a window's own bars over the room its frame keeps for them.
void paint_window_bars(HWND hwnd);
// Handles the mouse on a window's own bars: a button press on HTVSCROLL or HTHSCROLL (WM_NCLBUTTONDOWN)
// starts following the mouse, and the mouse messages and timer ticks that follow while the button is
// held are taken here. The window hears WM_VSCROLL or WM_HSCROLL with the scroll codes. True when the
// message was taken.
bool window_bar_mouse(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Forgets a window's bars (the window is going).
void forget_window_bars(HWND hwnd);

} // namespace controls
