// What every control of a card needs of the card window that shows it, shared by the card windows'
// own object controls and the run time's fields: the event link that controls write while a card takes
// input, the running of an object's event bindings, and the card window of a control.
//
// Event link (25 bytes): byte sub-kind; word object offset from the start of the card; far pointer
// to the card; word control window; 16 bytes copy of the card's name.
#pragma once

#include "platform/types.h"
#include "runtime/card_windows/private_messages.h"
#include "runtime/designs/design_reader.h"

#include <cstdint>

namespace card_windows {

namespace event_link {
constexpr size_t kSubKind = 0x00;
constexpr size_t kObject = 0x01;
constexpr size_t kCard = 0x03;
constexpr size_t kControl = 0x07;
constexpr size_t kName = 0x09;
constexpr size_t kSize = 25;

constexpr uint8_t kEnded = 0;
constexpr uint8_t kObjectChosen = 1;
constexpr uint8_t kFieldKeepsFocus = 11;
constexpr uint8_t kIgnoreFocus = 13;
} // namespace event_link

// Event bits.
constexpr uint8_t kChanged = 0x04;
constexpr uint8_t kGotFocus = 0x08;
constexpr uint8_t kDoubleClick = 0x10;

// The event link that the card window holds while its card takes input (window word 4), or null.
uint8_t* event_link_of(HWND card_window);
// The card window's event link, else that of the program's main window as the card window names it
// (0x1001); null when neither holds one.
uint8_t* event_link_or_main(HWND card_window);
void write_event_link(
    uint8_t* link, uint8_t sub_kind, const cards::ObjectRecord& object, const cards::CardDesign& card, HWND control);

// The card window of a control: its parent, or the parent's parent when the parent is a card's own
// child window (class "TavEW...").
HWND card_window_of(HWND control);

// Whether an event binding with `flags` answers the event `bits`.
bool binding_answers(uint8_t flags, uint8_t bits);

// Runs the object's event bindings that answer `bits`, each announced to the card window, and
// redisplays the object or the card as each binding asks (through the card windows' redisplay).
void run_object_events(uint8_t bits, HWND card_window, uint32_t cardfile, const cards::ObjectRecord& object,
    const cards::CardDesign& card);

// How the card windows redisplay after a binding: `how` is the binding's redisplay code (2: the object,
// 3: the card). They install it when the library starts; until then bindings only run.
using Redisplay = void (*)(
    uint8_t how, HWND card_window, uint32_t cardfile, const cards::ObjectRecord& object, const cards::CardDesign& card);
void set_redisplay(Redisplay redisplay);

} // namespace card_windows
