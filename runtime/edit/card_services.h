// What the edit control needs of the card window that shows its field: the card window itself, the
// card instance's inactivity state, the event link held during card input, the object's event
// bindings, and giving the focus to another object's control.
//
// FIXME: these read the card window's records directly (window words 0 and 4, the instance chain, the
// binding list); once the card windows' own lookups are in the library they should be used instead,
// together with the redisplay that event bindings may ask for.
#pragma once

#include "platform/types.h"
#include "runtime/designs/design_reader.h"

#include <cstdint>

namespace edit {

// Event link offsets and sub-kinds.
namespace link {
constexpr size_t kSubKind = 0x00;
constexpr size_t kObject = 0x01;
constexpr size_t kCard = 0x03;
constexpr size_t kControl = 0x07;
constexpr size_t kName = 0x09;
constexpr size_t kSize = 25;
constexpr uint8_t kObjectChosen = 1;
constexpr uint8_t kFieldKeepsFocus = 11;
constexpr uint8_t kIgnoreFocus = 13;
} // namespace link

// Event bits.
constexpr uint8_t kEventChanged = 0x04;
constexpr uint8_t kEventFocus = 0x08;

// The inactivity bit of a card instance that makes its fields inert.
constexpr uint16_t kFieldsInert = 0x0008;

// The parent, or the parent's parent when the parent is a card's own child window ("TavEW...").
HWND card_window_of(HWND control);
// The inactivity state of the card's instance in the card window; 0 when it has none.
uint16_t instance_inactivity(HWND card_window, const void* card);
// The event link of the card window (window word 4), else that of the window the card window names
// as the program's main window; null when there is none.
uint8_t* event_link_of(HWND card_window);
void write_event_link(
    uint8_t* link, uint8_t sub_kind, const cards::ObjectRecord& object, const cards::CardDesign& card, HWND control);
// Runs the object's event bindings that answer `bits`, each announced to the card window.
void run_object_events(
    uint8_t bits, HWND card_window, const cards::ObjectRecord& object, const cards::CardDesign& card);
// The control of the object at `object_offset` in the card's instance of the window; 0 when none.
HWND card_object_window(HWND card_window, const void* card, uint16_t object_offset);
// Gives an object's control the focus.
void focus_card_object(HWND control);

} // namespace edit
