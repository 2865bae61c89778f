// Message boxes: a small modal dialog with a text, an optional icon (stop, information, exclamation,
// question) and one of the standard button sets, centred on the screen, with or without an owner.
// A null caption reads "Error", as on the system. The icon's standard sound plays when the box opens.
#pragma once

#include "platform/types.h"
#include "platform/user/system_values.h"

// Button sets (MB_OK is in system_values.h).
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;

// Icons (the others are in system_values.h).
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x00F0;

constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;

constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_NOFOCUS = 0x8000;

// Shows the box and waits for a button; returns its identifier (IDOK, IDCANCEL, IDABORT, IDRETRY,
// IDIGNORE, IDYES, IDNO), or 0 when the box could not be shown.
int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT type);
