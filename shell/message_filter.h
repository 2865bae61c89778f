// The message filter the program installs with its main window: F1 pressed in a dialog box or a menu
// asks the main window for help (0x100D), as F1 in the program's own windows does.
#pragma once

#include "platform/user/user.h"

// Consumes a key-down of F1 read by the modal loop of a dialog box or a menu (posting 0x100D to the main
// window); everything else goes on to the next filter.
LRESULT FILTERFUNC(int16_t code, WPARAM wParam, MSG* msg);

namespace shell {

void install_message_filter(HINSTANCE instance);
void remove_message_filter();

} // namespace shell
