// The program's three window classes: the main window, the card window and the card window variant
// for scrolling child windows, registered by the first running copy of the program.
#pragma once

#include "platform/types.h"

namespace shell {

constexpr char kMainClass[] = "TavMWDRAVIK10";
constexpr char kCardClass[] = "TavCWDRAVIK10";
constexpr char kVariantClass[] = "TavEWDRAVIK10";

// The program's icon resource; 0 would give the main window the standard application icon.
constexpr uint16_t kProgramIcon = 10;

// Registers the classes in the order main, card, variant; false as soon as one registration fails.
bool register_window_classes(HINSTANCE instance);

} // namespace shell
