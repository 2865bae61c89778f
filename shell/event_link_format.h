// The event link (25 bytes): what ended a card's input. While a card input runs, window word 4 of the
// card window and of the main window hold its far address.
//   0  byte      sub-kind
//   1  word      the object's offset in its card; for a menu item the item number (byte 1) and the menu
//                number (byte 2); for a key read the low word of the key pair
//   3  far ptr   the card; for a closed window its window record; for a key read the high word of the
//                key pair (then the mouse position at 5)
//   7  word      the object's control window
//   9  16 bytes  the card's name
#pragma once

#include <cstdint>

namespace shell::event_link {

constexpr uint16_t kSubKind = 0;
constexpr uint16_t kNumber = 1;
constexpr uint16_t kCard = 3;
constexpr uint16_t kHighWord = 3;
constexpr uint16_t kPosition = 5;
constexpr uint16_t kControl = 7;
constexpr uint16_t kName = 9;
constexpr uint16_t kSize = 25;

// Sub-kinds the program's windows write or read.
constexpr uint8_t kEscape = 0;
constexpr uint8_t kObjectChosen = 1;
constexpr uint8_t kMenuItem = 2;
constexpr uint8_t kKeyRead = 3;
constexpr uint8_t kNoCard = 5;
constexpr uint8_t kWindowClosed = 9;
constexpr uint8_t kFieldKeepsFocus = 11;
constexpr uint8_t kWaitingForKey = 12;

} // namespace shell::event_link
