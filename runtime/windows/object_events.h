// The event link that controls write while a card takes input, and the running of an object's event
// bindings.
//
// Event link (25 bytes): byte sub-kind; word object offset from the start of the card; far pointer
// to the card; word control window; 16 bytes copy of the card's name.
#pragma once

#include "platform/types.h"
#include "runtime/designs/design_reader.h"

#include <cstdint>

namespace windows {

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

// Private messages of the run time to the program's card window.
constexpr UINT kEndCardInput = 0x1000;
constexpr UINT kRunBinding = 0x100C;
constexpr UINT kListNotice = 0x100E;

// Event bits.
constexpr uint8_t kChanged = 0x04;
constexpr uint8_t kGotFocus = 0x08;
constexpr uint8_t kDoubleClick = 0x10;

// The event link that the card window holds while its card takes input (window word 4), or null.
uint8_t* event_link_of(HWND card_window);
void write_event_link(
    uint8_t* link, uint8_t sub_kind, const cards::ObjectRecord& object, const cards::CardDesign& card, HWND control);

// Runs the object's event bindings that answer `bits`, each announced to the card window, and
// redisplays the object or the card as each binding asks.
void run_object_events(uint8_t bits, HWND card_window, uint32_t cardfile, const cards::ObjectRecord& object,
    const cards::CardDesign& card);

} // namespace windows
