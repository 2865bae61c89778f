/*
 * Keeps a card's child window scroll bars matched to the card's size and moves the window's
 * contents in response to scroll messages. fit_scroll_bars decides which bars are needed and sets
 * their ranges. scroll_card turns each scroll code into a new position, holds it within the range,
 * then scrolls the contents and the bar together. Both rely on hold, which also copes with an
 * inverted range.
 */
#include "shell/card_scrolling.h"

#include "platform/user/controls.h"
#include "platform/user/user.h"

#include <algorithm>

namespace shell {

namespace {

// When high is below low the range collapses to low: hold(7, 0, -5) gives 0.
int16_t hold(int16_t bar_position, int16_t low, int16_t high)
{
    return static_cast<int16_t>(std::clamp<int>(bar_position, low, std::max(low, high)));
}

void set_bar(HWND child, int16_t bar, bool shown, int range, ScrollPositions positions)
{
    ShowScrollBar(child, bar, shown ? 1 : 0);
    if (!shown) {
        // A hidden bar is reset to range 0..0 at position 0, so a later Keep starts that bar again
        // from 0.
        SetScrollRange(child, bar, 0, 0, 1);
        SetScrollPos(child, bar, 0, 1);
        return;
    }
    // A kept position is clamped to the new range: if the range has shrunk from 300 to 120, a
    // position of 300 becomes 120.
    int16_t position = positions == ScrollPositions::Keep ? GetScrollPos(child, bar) : int16_t { 0 };
    SetScrollRange(child, bar, 0, static_cast<int16_t>(range), 1);
    SetScrollPos(child, bar, hold(position, 0, static_cast<int16_t>(range)), 1);
}

} // namespace

void fit_scroll_bars(HWND child, int16_t card_width, int16_t card_height, ScrollPositions positions)
{
    // The room without bars: the client area plus the bars the window shows now.
    RECT client {};
    GetClientRect(child, &client);
    DWORD style = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE));
    // Adds back the room taken by bars shown now: a 400-pixel client with a 16-pixel vertical bar
    // gives 416.
    int width = client.right + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int height = client.bottom + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    bool horizontal = false;
    bool vertical = false;
    // Two passes are needed because the horizontal test depends on the vertical bar. With 416x300
    // of room, 16-pixel bars and a 410x310 card, pass one shows only the vertical bar; pass two
    // then leaves 400 < 410, so both bars are shown.
    for (int pass = 0; pass < 2; ++pass) {
        horizontal = width - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0) < card_width;
        vertical = height - (horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0) < card_height;
    }
    int visible_width = width - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int visible_height = height - (horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    set_bar(child, SB_HORZ, horizontal, card_width - visible_width, positions);
    set_bar(child, SB_VERT, vertical, card_height - visible_height, positions);
    InvalidateRect(child, nullptr, 1);
}

void scroll_card(HWND child, int16_t bar, WPARAM code, int16_t thumb)
{
    int16_t low = 0;
    int16_t high = 0;
    GetScrollRange(child, bar, &low, &high);
    RECT client {};
    GetClientRect(child, &client);
    // A horizontal page is the client width rounded down to a multiple of 8: 405 becomes 400.
    int page = bar == SB_HORZ ? (client.right & ~7) : client.bottom;
    int old = GetScrollPos(child, bar);
    int wanted = old;
    switch (code) {
    case SB_LINEUP: wanted -= kScrollLine; break;
    case SB_LINEDOWN: wanted += kScrollLine; break;
    case SB_PAGEUP: wanted -= page; break;
    case SB_PAGEDOWN: wanted += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: wanted = thumb; break;
    case SB_TOP: wanted = low; break;
    case SB_BOTTOM: wanted = high; break;
    // Other codes, such as the end of a scroll, change nothing.
    default: return;
    }
    // The sum is first held to 16 bits so it cannot wrap: 32760 plus a 16-unit line gives 32767,
    // which the range then holds to high.
    int16_t position = hold(static_cast<int16_t>(std::clamp(wanted, -32768, 32767)), low, high);
    if (position == old)
        return;
    // Moving from position 0 to 16 gives a delta of -16, which shifts the contents up or left by
    // 16.
    int16_t delta = static_cast<int16_t>(old - position);
    ScrollWindow(
        child, bar == SB_HORZ ? delta : int16_t { 0 }, bar == SB_VERT ? delta : int16_t { 0 }, nullptr, nullptr);
    SetScrollPos(child, bar, position, 1);
}

} // namespace shell
