// Cards in the program's windows: showing a card in the current window (drawn into the window itself, or
// in a scrolling child window of its own), making it the window's active card, and running its input.
//
// The object link is the card's cardfile handle (null when the card is shown without a cardfile): the
// display reads the card's pictures and fonts from it.
#pragma once

#include "platform/types.h"

#include <cstdint>

// SHOW_CARD flags.
namespace shell::show_flags {

constexpr int16_t kWithObjectLink = 0x01; // the display gets the object link (else none)
constexpr int16_t kShowEmptyLinks = 0x02; // links whose card link is empty are shown
constexpr int16_t kHideButtons = 0x04;    // push buttons are created hidden
constexpr int16_t kOwnWindow = 0x08;      // the card gets a child window of the rectangle's size
// Negative flags keep the scroll positions of an existing child window.

} // namespace shell::show_flags

// Shows the card in the current window at left, top. A card whose design asks for it (card flag 0x0004)
// or flag 0x08 gets a child window of its own there: sized right − left by bottom − top with flag 0x08,
// else as large as the card, with scroll bars for what does not fit. A missing card, an unknown card
// without a target or no current window do nothing.
void SHOW_CARD(void* card, int16_t flags, void* object_link, int16_t left, int16_t top, int16_t right, int16_t bottom);

// Shows the card first when bit 0 of `show` is set (with the display flags of SHOW_CARD), then makes it
// the active card of the current window: activation 2 makes its fields inert, 3 marks it, any other
// value makes it fully active.
void ACTIVATE_CARD(void* card, uint16_t activation, uint16_t show, int16_t display_flags, void* object_link,
    int16_t left, int16_t top, int16_t right, int16_t bottom);

// Runs the card's input in the current window until an event ends it; the event lands in the event link.
// Bit 0 of `show` shows the card first (with the options as display flags and the object link). Flags:
// 0x02 and 0x04 ask the input for 0x400 and 0x800 (function keys and Ctrl+letters as menu commands).
// Options: 0x04 and 0x02 become the input's 0x08 and 0x01; other bits pass as they are. A missing card
// writes sub-kind 5 and runs nothing.
void RUN_CARD(void* card, uint16_t show, uint16_t flags, uint16_t options, void* object_link, uint8_t* event_link,
    int16_t left, int16_t top, int16_t right, int16_t bottom);

namespace shell {

// The card that a card stands for: itself, or the target of an unknown card (null when it has none or
// the block is too small to be a card).
uint8_t* card_to_show(void* card);

// Keeps a child window's card in step with its scroll bars: the card's origin in the child window is the
// negated scroll position, and its record holds the scroll offsets and the visible size.
void follow_scroll_position(HWND child);

} // namespace shell
