// The window data of every window of the program's classes: the class's 18 window extra bytes.
//   0  far pointer  the window's first display or card entry (the card-instance chain, kept by TAVLIB)
//   4  far pointer  the card input's event link, while a card of the window waits for input
//   8  far pointer  the window's message handler table
//  12  word         the window flags
//  14  far pointer  the window record
// A card's child window (class "TavEWDRAVIK10") keeps its card at 0 and the card's object link at 4;
// its card's instances stand in its parent's chain.
#pragma once

#include <cstdint>

namespace shell::window_data {

constexpr int16_t kEntries = 0;
constexpr int16_t kEventLink = 4;
constexpr int16_t kHandlerTable = 8;
constexpr int16_t kFlags = 12;
constexpr int16_t kRecord = 14;
constexpr int16_t kSize = 18;

constexpr int16_t kChildCard = 0;
constexpr int16_t kChildObjectLink = 4;

} // namespace shell::window_data
