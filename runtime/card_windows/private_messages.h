// The private messages through which the run time and the routine libraries ask the program's windows
// for the program's own purposes. One line per message: its number, its parameters and what the window
// answers. The program's window procedure (shell/window_procedures.cpp) names one handler for each; the
// run time's cards, fields and key readers send them from here too.
#pragma once

#include "platform/types.h"

namespace card_windows::private_message {

// Posted, 0, 0: ends the innermost running card input; never dispatched.
constexpr UINT kEndInput = 0x1000;
// 0, 0 → the program's main window.
constexpr UINT kMainWindow = 0x1001;
// 0, 0 → far address of the 48-byte drawing style.
constexpr UINT kGetDrawStyle = 0x1002;
// 0, far address of a style record → 1; the style takes its first 16 bytes and its face name.
constexpr UINT kSetDrawStyle = 0x1003;
// 0, 0 → the pen: line width in the low word, line style in the high word.
constexpr UINT kGetPen = 0x1004;
// line width, line style → 1.
constexpr UINT kSetPen = 0x1005;
// 0, far address of {card, object record or display entry, cardfile handle} → far address of the
// object's font record, or 0.
constexpr UINT kFontRecord = 0x1006;
// bitmap resource number, 0 → a read-only file handle on the resource's bytes, or -1.
constexpr UINT kOpenBitmap = 0x1007;
// file handle, 0 → 0: closes a handle from kOpenBitmap.
constexpr UINT kCloseBitmap = 0x1008;
// bitmap resource number, 0 → the resource's size in bytes, or 0.
constexpr UINT kBitmapSize = 0x1009;
// 0, 0 → far address of the window's window record, or 0.
constexpr UINT kWindowRecord = 0x100A;
// 0, 0 → the run time's system font.
constexpr UINT kSystemFont = 0x100B;
// binding offset from the start of the card, far address of the card → 1 when an event binding's
// procedure was called (with the window and the binding), else 0.
constexpr UINT kRunProcedure = 0x100C;
// 0, 0 → 1 when help was opened at the current help context.
constexpr UINT kHelp = 0x100D;
// Posted by a list control that scrolls or is clicked; the message handler table picks it up.
constexpr UINT kListNotice = 0x100E;
// virtual key, the key message's long parameter → low word 0 and the menu command in the high word
// when the key is an accelerator of an enabled menu item, else 1.
constexpr UINT kAccelerator = 0x100F;
// 0, 0 → the oldest pair of the key queue (character code low, scan code high), or 0.
constexpr UINT kTakeKey = 0x1010;

} // namespace card_windows::private_message
