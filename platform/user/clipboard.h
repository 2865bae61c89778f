// The clipboard: one store of data by format that a window opens, empties (becoming its owner), fills
// and closes, and that any window reads. Text, bitmaps, device-independent bitmaps with their palette
// and formats registered by name. Global blocks given to SetClipboardData belong to the clipboard from
// then on and are freed when it is emptied; bitmaps and palettes likewise are deleted then. On the SDL2
// screen, text is exchanged with the desktop's clipboard: CF_TEXT put here is offered to the desktop,
// and text copied on the desktop reads here as CF_TEXT.
#pragma once

#include "platform/types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_OWNERDISPLAY = 0x0080;
constexpr UINT CF_DSPTEXT = 0x0081;
constexpr UINT CF_DSPBITMAP = 0x0082;
constexpr UINT CF_PRIVATEFIRST = 0x0200;
constexpr UINT CF_PRIVATELAST = 0x02FF;
constexpr UINT CF_GDIOBJFIRST = 0x0300;
constexpr UINT CF_GDIOBJLAST = 0x03FF;

// Clipboard messages.
constexpr UINT WM_RENDERFORMAT = 0x0305; // wParam: the format the owner is asked to put now
constexpr UINT WM_RENDERALLFORMATS = 0x0306;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;

BOOL OpenClipboard(HWND hwnd);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Puts data of a format; a null handle promises it later (WM_RENDERFORMAT to the owner when read).
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int16_t CountClipboardFormats();
UINT EnumClipboardFormats(UINT format); // 0 starts; 0 at the end
// A format number (0xC000 and up) for a name, the same for the same name without regard to case.
UINT RegisterClipboardFormat(const char* name);
int16_t GetClipboardFormatName(UINT format, char* out, int16_t size);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
