// Accelerator tables: keys that give menu commands. The 16-bit layout is 5 bytes an entry: a flags
// byte (FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT; 0x80 marks the last entry), the key (a virtual key
// with FVIRTKEY, else a character) and the command identifier, both 16 bits.
#pragma once

#include "platform/types.h"
#include "platform/user/user.h"

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
constexpr BYTE FLASTENTRY = 0x80;

using HACCEL = HANDLE;

// A table from a module's RT_ACCELERATOR resource.
HACCEL LoadAccelerators(HINSTANCE instance, UINT id);
// A table from bytes in the 16-bit layout (kept as a copy).
HACCEL CreateAcceleratorTable(const void* entries, int16_t size);
BOOL DestroyAcceleratorTable(HACCEL table);
// When the message is a key of the table, sends WM_COMMAND (or WM_SYSCOMMAND when the command is in
// the system menu) with 1 in the high word of lParam to `hwnd` and returns non-zero. A command whose
// menu item is greyed or disabled is not sent, but the key is still taken.
int16_t TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);
