// Scrolling a card in a child window of its own (class "TavEWDRAVIK10"): a card larger than the window
// gets scroll bars whose ranges are what does not fit, and scrolling stops at the card's edges.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace shell {

constexpr int16_t kScrollLine = 16;

enum class ScrollPositions : uint8_t { Restart, Keep };

// Gives the child window the scroll bars a card of the given size needs: a dimension of the client area
// smaller than the card's gets a bar (which takes room from the other dimension, so that one may need a
// bar too), its range is the part that does not fit, and the position is held within the range (after
// restarting at 0 unless asked to keep it).
void fit_scroll_bars(HWND child, int16_t card_width, int16_t card_height, ScrollPositions positions);

// A scroll message of the child window: 16 units a line; a page is the visible width rounded down to a
// multiple of 8 (horizontal) or the visible height (vertical); the thumb position as given; always held
// within the scroll range. The window's contents move with the position.
void scroll_card(HWND child, int16_t bar, WPARAM code, int16_t thumb);

} // namespace shell
