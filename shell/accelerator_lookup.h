// The accelerator lookup that the run time's card input asks for (0x100F) when a function key or a
// Ctrl+letter is pressed: the program's menu accelerators are its accelerator table resource 1, and a
// key of the table gives its menu command only while that menu item is enabled.
#pragma once

#include "platform/types.h"

namespace shell {

constexpr uint16_t kMenuAccelerators = 1;

// MAKELONG(0, command) when the key, with the Shift and Control state now and the Alt state of the key
// data (bit 29), is an accelerator of an enabled item of the window's menu (or of a menu of its
// parents or of the main window); else 1.
LRESULT look_up_accelerator(HWND window, WPARAM key, LPARAM key_data);

} // namespace shell
