// The edit menu commands of the program's windows: Undo, Cut, Copy, Paste and Delete act on the field
// that has the focus, and their menu items are enabled only when they can.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace shell {

// The command identifiers of the edit menu items; an application menu that holds them gets them
// handled here instead of ending the card input.
constexpr UINT kEditUndo = 0x5F00;
constexpr UINT kEditCut = 0x5F01;
constexpr UINT kEditCopy = 0x5F02;
constexpr UINT kEditPaste = 0x5F03;
constexpr UINT kEditDelete = 0x5F04;

// Sends the command's message to the focused field. False when the command is no edit command; an
// edit command without a focused field does nothing (and is still taken).
bool run_edit_command(UINT command);

// Enables or greys the edit commands of a drop-down menu by the focused field's state and the clipboard.
void set_edit_command_states(HMENU menu);

} // namespace shell
