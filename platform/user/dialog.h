// Dialogs: windows built from dialog templates, laid out in dialog units of the dialog's font, run
// modally (the owner disabled, a loop of their own that passes every message through the message-filter
// hooks with MSGF_DIALOGBOX and then the dialog's keyboard handling) or modelessly, with their items
// reached by identifier. The dialog procedure answers TRUE for a message it handled; the rest goes to
// the dialog manager's own handling (DefDlgProc).
//
// Keyboard: Tab and Shift+Tab move over the items with WS_TABSTOP, the arrow keys within a group (from
// an item with WS_GROUP to the next), Enter chooses the focused push button or else the default one,
// Escape chooses Cancel, and a letter with Alt (or alone, when the focused item does not take
// characters) chooses the item whose text marks that letter with "&".
#pragma once

#include "platform/types.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"

#include <cstdint>

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;

// Dialog messages and the answer of DM_GETDEFID.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr uint16_t DC_HASDEFID = 0x534B;

// The dialog's window words: the result of the message just handled, the dialog procedure, and a word
// for the program.
constexpr int16_t DWL_MSGRESULT = 0;
constexpr int16_t DWL_DLGPROC = 4;
constexpr int16_t DWL_USER = 8;
constexpr int16_t DLGWINDOWEXTRA = 30;

// Standard command identifiers.
constexpr int16_t IDOK = 1;
constexpr int16_t IDCANCEL = 2;
constexpr int16_t IDABORT = 3;
constexpr int16_t IDRETRY = 4;
constexpr int16_t IDIGNORE = 5;
constexpr int16_t IDYES = 6;
constexpr int16_t IDNO = 7;

// The standard dialog class.
constexpr const char* kDialogClassName = "#32770";

// Modal dialogs: the result given to EndDialog, or -1 when the dialog could not be made. A template is
// a dialog resource of the instance by number; DialogBoxIndirect takes a global block holding one.
int16_t DialogBox(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC proc);
int16_t DialogBoxParam(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC proc, LPARAM param);
int16_t DialogBoxIndirect(HINSTANCE instance, HGLOBAL template_block, HWND owner, DLGPROC proc);
int16_t DialogBoxIndirectParam(HINSTANCE instance, HGLOBAL template_block, HWND owner, DLGPROC proc, LPARAM param);
// Modeless dialogs: the dialog's window, or 0. The program's loop passes messages to IsDialogMessage.
HWND CreateDialog(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE instance, const void* template_bytes, HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal dialog with a result; the dialog's loop returns it once the current message is done.
void EndDialog(HWND dialog, int16_t result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Handles a message meant for the dialog or one of its items (keyboard navigation included); FALSE
// when the message is for another window.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

// Items.
void SetDlgItemText(HWND dialog, int16_t id, const char* text);
int16_t GetDlgItemText(HWND dialog, int16_t id, char* out, int16_t size);
void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL is_signed);
// translated (may be null) is set non-zero when the whole text was a number in range.
UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL is_signed);
void CheckDlgButton(HWND dialog, int16_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int16_t id);
void CheckRadioButton(HWND dialog, int16_t first_id, int16_t last_id, int16_t check_id);
LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// Dialog units: the base units of the system font (width low word, height high word), and a rectangle
// of a dialog's units turned into its pixels.
DWORD GetDialogBaseUnits();
void MapDialogRect(HWND dialog, RECT* rect);

namespace user {
// Moves a window (a dialog or a message box) to the middle of the screen, keeping its size and place
// in the order.
void centre_on_screen(HWND window);
} // namespace user
