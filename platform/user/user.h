// The windowing services: window classes and windows, the message queue and its loops, timers, focus
// and activation, capture, the caret, keyboard and mouse input, painting, the message-filter hook,
// cursors and the system values, with the system's names, numbers and 16-bit parameter packing.
//
// Pointers in message parameters: a long parameter that carries an address (WM_CREATE, WM_SETTEXT,
// WM_GETTEXT, WM_NCCALCSIZE, WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, the run time's private messages)
// carries a 32-bit far pointer; the platform puts its own structures into a registered segment for the
// time of the message, and receivers read them with kernel::near_as<T>(lParam).
//
// One thread: everything here is called from the program's thread only. The services start on first
// use with the backend chosen by backend::select_backend (the headless screen unless asked otherwise).
#pragma once

#include "platform/gdi/gdi_records.h"
#include "platform/types.h"
#include "platform/user/messages.h"
#include "platform/user/system_values.h"
#include "platform/user/window_styles.h"
#include "platform/virtual_keys.h"

#include <cstdint>

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
using HDWP = HANDLE;

#pragma pack(push, 1)

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
static_assert(sizeof(MSG) == 18);

// The long parameter of message-filter hooks is the message itself.
using HOOKPROC = LRESULT (*)(int16_t code, WPARAM wParam, MSG* msg);
using HHOOK = DWORD;

// A class to register. The texts are read during RegisterClass only.
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int16_t cbClsExtra;
    int16_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // a brush, or a system colour index + 1
    const char* lpszMenuName;
    const char* lpszClassName;
};

// The creation record that WM_NCCREATE and WM_CREATE point to (34 bytes, far pointers inside).
struct CREATESTRUCT {
    FarPtr lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int16_t cy;
    int16_t cx;
    int16_t y;
    int16_t x;
    DWORD style;
    FarPtr lpszName;
    FarPtr lpszClass;
    DWORD dwExStyle;
};
static_assert(sizeof(CREATESTRUCT) == 34);

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int16_t x;
    int16_t y;
    int16_t cx;
    int16_t cy;
    UINT flags;
};
static_assert(sizeof(WINDOWPOS) == 14);

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
static_assert(sizeof(MINMAXINFO) == 20);

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};
static_assert(sizeof(PAINTSTRUCT) == 32);

#pragma pack(pop)

// ---- Classes ----
// Registers a class; 0 when the name is taken by a class of the same instance (or a global class).
BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* class_name, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* class_name, WNDCLASS* out);
int16_t GetClassName(HWND hwnd, char* out, int16_t size);
WORD GetClassWord(HWND hwnd, int16_t index);
WORD SetClassWord(HWND hwnd, int16_t index, WORD value);
LPARAM GetClassLong(HWND hwnd, int16_t index);
LPARAM SetClassLong(HWND hwnd, int16_t index, LPARAM value);

// ---- Windows ----
// Creates a window. parent is the parent of a child window or the owner of a top-level one; for a
// child, menu is its identifier. param is null or lies in a registered segment (it reaches WM_CREATE as
// a far pointer). Returns 0 when the class is unknown, a child has no parent, or WM_NCCREATE or
// WM_CREATE refused.
HWND CreateWindow(const char* class_name, const char* title, DWORD style, int16_t x, int16_t y, int16_t width,
    int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int16_t x, int16_t y,
    int16_t width, int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
// The task that made the window (this process's one task), 0 for no window.
HTASK GetWindowTask(HWND hwnd);
HWND GetParent(HWND hwnd); // the parent of a child, the owner of a top-level window
HWND SetParent(HWND hwnd, HWND parent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND hwnd);
HWND GetNextWindow(HWND hwnd, UINT relation);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND parent, int16_t id);
int16_t GetDlgCtrlID(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable); // the previous state: non-zero when it was disabled
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd); // the window and all its ancestors are visible
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
void SetWindowText(HWND hwnd, const char* text);
int16_t GetWindowText(HWND hwnd, char* out, int16_t size);
int16_t GetWindowTextLength(HWND hwnd);
WORD GetWindowWord(HWND hwnd, int16_t offset);
WORD SetWindowWord(HWND hwnd, int16_t offset, WORD value);
// GWL_WNDPROC reads and writes the window procedure as a far procedure (kernel::far_proc).
LPARAM GetWindowLong(HWND hwnd, int16_t offset);
LPARAM SetWindowLong(HWND hwnd, int16_t offset, LPARAM value);
HANDLE GetProp(HWND hwnd, const char* name);
BOOL SetProp(HWND hwnd, const char* name, HANDLE value);
HANDLE RemoveProp(HWND hwnd, const char* name);
HINSTANCE GetWindowInstance(HWND hwnd);

// ---- Enumeration ----
BOOL EnumWindows(WNDENUMPROC proc, LPARAM data);                   // top-level windows, top to bottom
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data); // all descendants, in order
HWND FindWindow(const char* class_name, const char* title);

// ---- Position, size and show state ----
BOOL ShowWindow(HWND hwnd, int16_t command); // non-zero when the window was visible before
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int16_t x, int16_t y, int16_t width, int16_t height, UINT flags);
void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
void BringWindowToTop(HWND hwnd);
HDWP BeginDeferWindowPos(int16_t count);
HDWP DeferWindowPos(
    HDWP batch, HWND hwnd, HWND insert_after, int16_t x, int16_t y, int16_t width, int16_t height, UINT flags);
void EndDeferWindowPos(HDWP batch);
void GetWindowRect(HWND hwnd, RECT* out); // screen coordinates
void GetClientRect(HWND hwnd, RECT* out); // 0, 0, width, height
void ClientToScreen(HWND hwnd, POINT* point);
void ScreenToClient(HWND hwnd, POINT* point);
void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point); // client coordinates of parent
BOOL CloseWindow(HWND hwnd);                         // minimizes
BOOL OpenIcon(HWND hwnd);                            // restores
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);

// ---- Messages ----
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam); // HWND_BROADCAST: all top-level windows
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);    // HWND_BROADCAST: all top-level windows
void PostQuitMessage(int16_t exit_code);
// Waits for a message; 0 for WM_QUIT. The filter picks one window (0: any) and a range of numbers
// (0, 0: all).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void WaitMessage();
DWORD GetMessagePos(); // x low word, y high word
LPARAM GetMessageTime();
BOOL InSendMessage();
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a window procedure kept as a far procedure (GetWindowLong(GWL_WNDPROC)), or directly.
LRESULT CallWindowProc(FarPtr proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
DWORD GetQueueStatus(UINT flags);

// ---- Hooks: only the message filters (WH_MSGFILTER, WH_SYSMSGFILTER) ----
HHOOK SetWindowsHookEx(int16_t kind, HOOKPROC proc, HINSTANCE instance, HANDLE task);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int16_t code, WPARAM wParam, MSG* msg);
// Runs the message filters over a message read by a modal loop of dialogs or menus (code MSGF_*);
// non-zero when one of them consumed it.
BOOL CallMsgFilter(MSG* msg, int16_t code);

// ---- Timers ----
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc); // 0 on failure
BOOL KillTimer(HWND hwnd, UINT id);

// ---- Input ----
int16_t GetKeyState(int16_t vk);      // bit 15: down; bit 0: toggled
int16_t GetAsyncKeyState(int16_t vk); // bit 15: down now
void GetKeyboardState(BYTE* state);   // 256 bytes
void SetKeyboardState(const BYTE* state);
UINT MapVirtualKey(UINT code, UINT map_type); // 0: vk to scan, 1: scan to vk, 2: vk to character
DWORD OemKeyScan(WORD oem_char);
int16_t VkKeyScan(UINT ch); // vk in the low byte, 1 in the high byte for Shift
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
void GetCursorPos(POINT* point);
void SetCursorPos(int16_t x, int16_t y);
UINT GetDoubleClickTime();
void SetDoubleClickTime(UINT ms);
BOOL SwapMouseButton(BOOL swap);

// ---- Focus and activation ----
HWND SetFocus(HWND hwnd); // the window that had the focus
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);

// ---- Caret ----
void CreateCaret(HWND hwnd, HBITMAP bitmap, int16_t width, int16_t height);
void DestroyCaret();
void ShowCaret(HWND hwnd);
void HideCaret(HWND hwnd);
void SetCaretPos(int16_t x, int16_t y);
void GetCaretPos(POINT* point);
void SetCaretBlinkTime(UINT ms);
UINT GetCaretBlinkTime();

// ---- Painting ----
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase); // null rect: the whole client area
void InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
void ValidateRgn(HWND hwnd, HRGN region);
void UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
int16_t GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);       // the client area; 0: the whole screen
HDC GetWindowDC(HWND hwnd); // the whole window, frame included
int16_t ReleaseDC(HWND hwnd, HDC hdc);
void ScrollWindow(HWND hwnd, int16_t dx, int16_t dy, const RECT* scroll, const RECT* clip);
BOOL LockWindowUpdate(HWND hwnd);

// ---- Cursors and icons ----
// name: a resource name, or a number (IDC_*, IDI_*) in the low word of the address.
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
HCURSOR LoadCursor(HINSTANCE instance, UINT id);
HICON LoadIcon(HINSTANCE instance, const char* name);
HICON LoadIcon(HINSTANCE instance, UINT id);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int16_t ShowCursor(BOOL show);
BOOL DrawIcon(HDC hdc, int16_t x, int16_t y, HICON icon);
// The dotted rectangle that shows the focus: every other pixel of the outline inverted, so drawing it
// again takes it away.
void DrawFocusRect(HDC hdc, const RECT* rect);

// ---- System values ----
int16_t GetSystemMetrics(int16_t index);
COLORREF GetSysColor(int16_t index);
// Sets system colours; every window is told (WM_SYSCOLORCHANGE) and repainted.
void SetSysColors(int16_t count, const int16_t* indexes, const COLORREF* colours);
BOOL MessageBeep(UINT kind);
