/*
 * Keeps the stack of window records the application opens and the two windows the run time must
 * know: the current one (newest) and the main one (the first window opened while no main window
 * existed). OPEN_WINDOW picks a class, style, parent and stored flags through window_kind, creates
 * the window, then fills the record and links it to the window through its window data. It tells
 * the run time about the new current and main windows, shows the window and pushes the record's
 * far address. CLOSE_WINDOW takes the record off the stack, makes the top record's window current,
 * destroys the window and zeroes the record. All of this shares one static WindowStack.
 */
#include "shell/window_stack.h"

#include "platform/coding.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/tavlib.h"
#include "shell/message_filter.h"
#include "shell/program_help.h"
#include "shell/program_values.h"
#include "shell/window_classes.h"
#include "shell/window_data_format.h"
#include "shell/window_record_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace shell {

namespace {

namespace flags = window_flags;

// records holds far addresses of open records in opening order, with depth counting the used slots
// from the front. current is the window the run time treats as current. main stays 0 until a
// window opens while no main window exists.
struct WindowStack {
    std::array<FarPtr, kWindowStackSize> records {};
    size_t depth = 0;
    HWND current = 0;
    HWND main = 0;
};

// A function-local static, so every function of this file shares one stack and it is built on
// first use.
WindowStack& stack()
{
    static WindowStack windows;
    return windows;
}

// A view of exactly 16 bytes, so the caller must pass a record at least that long.
std::span<uint8_t> record_bytes(void* record) { return { static_cast<uint8_t*>(record), window_record::kSize }; }

// The handle word at offset 0; a nonzero value means the record's window is open.
HWND record_window(void* record) { return coding::get_u16(record_bytes(record), window_record::kHandle); }

// flags is what OPEN_WINDOW stores in both the record and the window word, including any bits
// added here. The class defaults to the card class.
struct WindowKind {
    const char* class_name = kCardClass;
    DWORD style = 0;
    HWND parent = 0;
    uint16_t flags = 0;
};

// Class and style of a card window (flags 0 and up).
WindowKind card_window_kind(uint16_t asked)
{
    WindowKind kind;
    kind.flags = asked;
    kind.parent = stack().current;
    // A child needs an existing main window; without one, even child flags fall through to the
    // top-level branch. Example: asked 0x20 with a main window open gives a framed child stored as
    // 0x20 | 0x1C = 0x3C.
    bool child = (asked & (flags::kFramedChild | flags::kChildWithCaption)) && stack().main;
    if (child && (asked & flags::kFramedChild)) {
        kind.style = WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        kind.flags |= flags::kSizingFrame | flags::kSystemMenu | flags::kTakesClicks;
    } else if (child) {
        kind.style = WS_CHILD | WS_CAPTION;
        kind.style |= (asked & flags::kSizingFrame) ? WS_THICKFRAME : 0;
        kind.style |= (asked & flags::kSystemMenu) ? WS_SYSMENU : 0;
        kind.flags |= flags::kTakesClicks;
    } else {
        kind.style = WS_VISIBLE | WS_CAPTION;
        kind.style |= (asked & flags::kSizingFrame) ? WS_THICKFRAME : 0;
        kind.style |= (asked & flags::kSystemMenu) ? WS_SYSMENU : 0;
        // Only when nothing is on the stack and no main window exists does a card request get the
        // main class and the min/max boxes.
        if (stack().depth == 0 && !stack().main) {
            // The first window of all is a main window, whatever the flow asked.
            kind.class_name = kMainClass;
            kind.style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        } else if (!(asked & flags::kTakesClicks)) {
            kind.style |= WS_POPUP;
        }
    }
    return kind;
}

WindowKind window_kind(int16_t asked)
{
    // Flags −1 always give the main class, an overlapped window and stored flags 30. Whether it
    // becomes the main window is decided in OPEN_WINDOW.
    if (asked == -1) {
        WindowKind kind;
        kind.class_name = kMainClass;
        kind.style = WS_OVERLAPPEDWINDOW;
        kind.parent = stack().current;
        kind.flags = flags::kMainWindowFlags;
        return kind;
    }
    if (asked >= 0)
        return card_window_kind(static_cast<uint16_t>(asked));
    // Any other negative value has bit 0x8000 set: a card-class popup with a dialog frame, storing
    // the raw flags (0x8000 | 0x2000 is stored as 0xA000).
    WindowKind kind;
    kind.style = WS_POPUP | WS_VISIBLE | WS_DLGFRAME;
    kind.parent = stack().current;
    kind.flags = static_cast<uint16_t>(asked);
    return kind;
}

// Dialog windows with a stop or information flag show the icon at the left of their text.
void add_dialog_icon(HWND hwnd, uint16_t asked)
{
    // With both icon bits set the stop icon wins.
    if (!(asked & (flags::kStopIcon | flags::kInformation)))
        return;
    const char* icon = (asked & flags::kStopIcon) ? "#32513" : "#32516"; // IDI_HAND, IDI_ASTERISK
    CreateWindow(
        "STATIC", icon, WS_CHILD | WS_VISIBLE | SS_ICON, 8, 12, 30, 30, hwnd, 0, program_values().instance, nullptr);
}

void show_new_window(HWND hwnd, uint16_t stored_flags, bool first)
{
    // The first window shows in the show state the program started with, paints at once and
    // installs the message filter. Closing the main window removes the filter again.
    if (first) {
        ShowWindow(hwnd, program_values().show_state);
        UpdateWindow(hwnd);
        install_message_filter(program_values().instance);
        return;
    }
    // Later windows take the focus, and child windows are raised to the top of their siblings; a
    // zero insert-after handle means the top.
    SetFocus(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    if (stored_flags & (flags::kFramedChild | flags::kChildWithCaption))
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace

HWND current_window() { return stack().current; }
HWND main_window() { return stack().main; }
size_t window_stack_depth() { return stack().depth; }

} // namespace shell

using namespace shell;

HWND OPEN_WINDOW(
    void* record, int16_t flags, const char* title, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    // A null record, or one whose window is still open, returns before anything is created or
    // written.
    if (!record || record_window(record))
        return 0;
    WindowKind kind = window_kind(flags);
    // Right and bottom are edges: 11, 271, 628, 421 gives a 617 by 150 window before the caption
    // adjustment. Dialog windows skip that adjustment.
    bool placed = left != CW_USEDEFAULT;
    int16_t width = placed ? static_cast<int16_t>(right - left) : CW_USEDEFAULT;
    int16_t height = placed ? static_cast<int16_t>(bottom - top) : CW_USEDEFAULT;
    // Main and card windows are sized for a 16-pixel caption; a taller caption makes the window taller,
    // so the card below it keeps its room.
    if (placed && flags >= -1)
        height = static_cast<int16_t>(height + GetSystemMetrics(SM_CYCAPTION) - 16);
    HWND hwnd = CreateWindow(kind.class_name, title ? title : "", kind.style, placed ? left : CW_USEDEFAULT,
        placed ? top : CW_USEDEFAULT, width, height, kind.parent, 0, program_values().instance, nullptr);
    if (!hwnd)
        return 0;

    std::span<uint8_t> bytes = record_bytes(record);
    // Read before the record is written. After the main window closes, the next window opened
    // becomes main and installs the filter again.
    bool first = stack().main == 0;
    // The record is written only once the window exists, so a failed create leaves it untouched.
    // The rectangle is stored as asked, without the caption adjustment.
    coding::put_u16(bytes, window_record::kHandle, hwnd);
    coding::put_u16(bytes, window_record::kFlags, kind.flags);
    coding::put_u32(bytes, window_record::kReserved, 0);
    coding::put_u16(bytes, window_record::kLeft, static_cast<uint16_t>(left));
    coding::put_u16(bytes, window_record::kTop, static_cast<uint16_t>(top));
    coding::put_u16(bytes, window_record::kRight, static_cast<uint16_t>(right));
    coding::put_u16(bytes, window_record::kBottom, static_cast<uint16_t>(bottom));
    // The window keeps the record's far address and its flags, so the window procedures can find
    // both from the handle alone.
    SetWindowLong(hwnd, window_data::kRecord, static_cast<LPARAM>(kernel::far_of(record)));
    SetWindowWord(hwnd, window_data::kFlags, kind.flags);
    // The new window becomes current even when the stack is full and its record is not pushed.
    stack().current = hwnd;
    SET_TAVLIB_CURRENT(hwnd);
    if (first) {
        stack().main = hwnd;
        SET_TAVLIB_MAIN(hwnd);
    }
    if (flags < -1)
        add_dialog_icon(hwnd, static_cast<uint16_t>(flags));
    show_new_window(hwnd, kind.flags, first);
    // More than 16 open windows are left out of the stack; they stay open until closed.
    if (stack().depth < kWindowStackSize)
        stack().records[stack().depth++] = kernel::far_of(record);
    return hwnd;
}

void CLOSE_WINDOW(void* record)
{
    if (!record)
        return;
    // The handle is read before the record is zeroed further down.
    HWND hwnd = record_window(record);
    WindowStack& windows = stack();
    // Help and the filter belong to the main window, and clearing main lets the next window opened
    // become main.
    if (hwnd && hwnd == windows.main) {
        close_help(hwnd);
        remove_message_filter();
        windows.main = 0;
        SET_TAVLIB_MAIN(0);
    }
    FarPtr far = kernel::far_of(record);
    auto end = windows.records.begin() + static_cast<ptrdiff_t>(windows.depth);
    // The stack holds far addresses, so the search compares those. A record not on the stack
    // leaves depth unchanged, and copying the tail down keeps the remaining order.
    auto found = std::find(windows.records.begin(), end, far);
    if (found != end) {
        std::copy(found + 1, end, found);
        --windows.depth;
    }
    // The new current window is that of the topmost remaining record, whichever record was closed,
    // or 0 when the stack is empty.
    windows.current = windows.depth ? record_window(kernel::near_of(windows.records[windows.depth - 1])) : HWND { 0 };
    if (hwnd)
        DestroyWindow(hwnd);
    // The zeroed record can be opened again.
    std::memset(record, 0, window_record::kSize);
    SET_TAVLIB_CURRENT(windows.current);
    // Activation and focus move only when the new current window is not already active.
    if (windows.current && GetActiveWindow() != windows.current) {
        SetActiveWindow(windows.current);
        SetFocus(windows.current);
    }
}

namespace {

// MAKELONG puts its first argument low, so y is the low word and x the high word: x 5, y 7 gives
// 0x00050007.
uint32_t point_result(POINT p) { return MAKELONG(static_cast<uint16_t>(p.y), static_cast<uint16_t>(p.x)); }

} // namespace

uint32_t SCREEN_TO_WINDOW(int16_t x, int16_t y)
{
    POINT p { x, y };
    if (current_window())
        ScreenToClient(current_window(), &p);
    return point_result(p);
}

uint32_t WINDOW_TO_SCREEN(int16_t x, int16_t y)
{
    POINT p { x, y };
    if (current_window())
        ClientToScreen(current_window(), &p);
    return point_result(p);
}
