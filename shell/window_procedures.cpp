#include "shell/window_procedures.h"

#include "platform/coding.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/tavlib.h"
#include "shell/card_scrolling.h"
#include "shell/card_windows.h"
#include "shell/edit_commands.h"
#include "shell/event_link_format.h"
#include "shell/handler_table.h"
#include "shell/key_queue.h"
#include "shell/object_fonts.h"
#include "shell/private_message_answers.h"
#include "shell/private_messages.h"
#include "shell/window_data_format.h"
#include "shell/window_entries.h"
#include "shell/window_record_format.h"
#include "shell/window_stack.h"

#include <optional>
#include <span>

namespace shell {

namespace {

namespace link = event_link;

constexpr UINT kFirstMenuCommand = 0x6000;
constexpr UINT kCommandsPerMenu = 32;

// Object options and flags that the control colours read, and where a font record keeps its colour.
constexpr uint16_t kFontBoundObject = 0x0100;
constexpr uint16_t kTransparentObject = 0x0400;
constexpr uint8_t kListObject = 0x40;
constexpr size_t kFontColour = 50;

// A new window starts with no cards, no event link, no handler table, no flags and no record.
void clear_window_data(HWND hwnd)
{
    for (int16_t offset = 0; offset < window_data::kSize; offset += 2)
        SetWindowWord(hwnd, offset, 0);
}

std::span<uint8_t> link_at(FarPtr far)
{
    auto* bytes = kernel::near_as<uint8_t>(far);
    return bytes ? std::span<uint8_t>(bytes, link::kSize) : std::span<uint8_t> {};
}

// The event link of a running card input: the window's own, or else the current window's.
std::span<uint8_t> event_link_of(HWND hwnd)
{
    std::span<uint8_t> own = link_at(static_cast<FarPtr>(GetWindowLong(hwnd, window_data::kEventLink)));
    if (!own.empty() || !current_window())
        return own;
    return link_at(static_cast<FarPtr>(GetWindowLong(current_window(), window_data::kEventLink)));
}

void end_card_input(HWND hwnd)
{
    PostMessage(current_window() ? current_window() : hwnd, private_message::kEndInput, 0, 0);
}

LRESULT on_create(HWND hwnd)
{
    clear_window_data(hwnd);
    return 0;
}

// A card's child window is created with a record of two far pointers, the card and its object link,
// which it keeps at window data offsets 0 and 4.
LRESULT on_child_create(HWND hwnd, LPARAM lParam)
{
    clear_window_data(hwnd);
    auto* create = kernel::near_as<CREATESTRUCT>(static_cast<FarPtr>(lParam));
    auto* card = create ? kernel::near_as<uint8_t>(create->lpCreateParams) : nullptr;
    if (card) {
        SetWindowLong(hwnd, window_data::kChildCard, static_cast<LPARAM>(coding::get_u32(card)));
        SetWindowLong(hwnd, window_data::kChildObjectLink, static_cast<LPARAM>(coding::get_u32(card + 4)));
    }
    return 0;
}

LRESULT on_destroy(HWND hwnd)
{
    destroy_window_entries(hwnd);
    free_handler_table(hwnd);
    clear_window_data(hwnd);
    return 0;
}

// The routine libraries may paint on a window: their paint handler draws between the begin and the
// end of the window's painting, on its device context (wParam).
LRESULT on_draw_item(HWND hwnd, WPARAM id, LPARAM lParam)
{
    DRAWCARDOBJECT(hwnd, id, kernel::near_as<DRAWITEMSTRUCT>(static_cast<FarPtr>(lParam)));
    return 1;
}

LRESULT on_paint(HWND hwnd)
{
    PAINTSTRUCT paint {};
    HDC dc = BeginPaint(hwnd, &paint);
    paint_window_entries(hwnd, dc);
    LRESULT ignored = 0;
    dispatch_to_handler(hwnd, WM_PAINT, dc, 0, ignored);
    EndPaint(hwnd, &paint);
    return 0;
}

// A card's child window paints its card's display texts and pictures; the card's instance stands in the
// parent window's chain.
LRESULT on_child_paint(HWND hwnd)
{
    PAINTSTRUCT paint {};
    HDC dc = BeginPaint(hwnd, &paint);
    if (uint8_t* card
        = card_to_show(kernel::near_of(static_cast<FarPtr>(GetWindowLong(hwnd, window_data::kChildCard)))))
        DISPLAYCARD(1, 0, card, 0, GetParent(hwnd), dc);
    EndPaint(hwnd, &paint);
    return 0;
}

// A window that becomes active while its card input runs gives the focus back to the object that had it:
// the one that the event link names with sub-kind 1 (chosen) or 11 (keeps the focus).
LRESULT on_activate(HWND hwnd, HWND card_window, UINT message, WPARAM state, LPARAM lParam)
{
    LRESULT result = DefWindowProc(hwnd, message, state, lParam);
    if (state == WA_INACTIVE || HIWORD(static_cast<uint32_t>(lParam)))
        return result;
    std::span<uint8_t> event = link_at(static_cast<FarPtr>(GetWindowLong(card_window, window_data::kEventLink)));
    if (event.empty()
        || (event[link::kSubKind] != link::kObjectChosen && event[link::kSubKind] != link::kFieldKeepsFocus))
        return result;
    void* card = kernel::near_of(coding::get_u32(event, link::kCard));
    if (card)
        SETCURRENTOBJECT(card_window, card, coding::get_u16(event, link::kNumber));
    return result;
}

// Control colours of card objects: a font binding's colour becomes the text colour (on the white brush),
// and a transparent object that holds no list lets the card show through. Other controls, and objects
// with neither, keep the system's colours.
LRESULT on_control_colour(HWND hwnd, WPARAM dc_word, LPARAM lParam)
{
    auto dc = static_cast<HDC>(dc_word);
    auto control = static_cast<HWND>(LOWORD(static_cast<uint32_t>(lParam)));
    std::optional<ControlObject> found = object_of_control(hwnd, control);
    if (!found)
        return DefWindowProc(hwnd, WM_CTLCOLOR, dc_word, lParam);
    LRESULT result = 0;
    uint16_t options = coding::get_u16(found->object + 2);
    if (options & kFontBoundObject) {
        void* cardfile
            = (found->cardfile == 0 || found->cardfile == 0xFFFFFFFF) ? nullptr : kernel::near_of(found->cardfile);
        const uint8_t* font = object_font_record(found->card, found->object, cardfile);
        if (font && font[kFontColour + 3] != 0xFF) {
            SetTextColor(dc, RGB(font[kFontColour], font[kFontColour + 1], font[kFontColour + 2]));
            result = static_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        }
    }
    if ((options & kTransparentObject) && !(found->object[1] & kListObject)) {
        SetBkMode(dc, TRANSPARENT);
        return static_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    return result ? result : DefWindowProc(hwnd, WM_CTLCOLOR, dc_word, lParam);
}

// Child card windows with a frame (flag 0x20) get their caption drawn by the run time: active when the
// window is the current one and lies in the active window.
LRESULT on_frame_paint(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = DefWindowProc(hwnd, WM_NCPAINT, wParam, lParam);
    if (!(GetWindowWord(hwnd, window_data::kFlags) & window_flags::kFramedChild)
        || !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        return result;
    HWND top = hwnd;
    while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD))
        top = GetParent(top);
    DRAWCHILDWINDOWBORDER(hwnd, hwnd == current_window() && top == GetActiveWindow() ? 1 : 0);
    return result;
}

// Closing a window never destroys it here: the card input ends with sub-kind 9 and the window's
// record, and the flow decides (it may ask first, and closes the window with CLOSE_WINDOW).
LRESULT on_close(HWND hwnd)
{
    std::span<uint8_t> event = event_link_of(hwnd);
    if (!event.empty()) {
        coding::put_u8(event, link::kSubKind, link::kWindowClosed);
        coding::put_u32(event, link::kCard, static_cast<uint32_t>(GetWindowLong(hwnd, window_data::kRecord)));
    }
    end_card_input(hwnd);
    return 0;
}

// Clicks reach only the windows the user works in now; any other click beeps and is discarded.
LRESULT on_mouse_activate(HWND hwnd, LPARAM lParam)
{
    auto hit = static_cast<int16_t>(LOWORD(static_cast<uint32_t>(lParam)));
    if (hit == HTSYSMENU || hit == HTREDUCE || hit == HTZOOM)
        return MA_ACTIVATE;
    WORD flags = GetWindowWord(hwnd, window_data::kFlags);
    WORD takes_clicks = hit == HTMENU ? window_flags::kInformation : window_flags::kTakesClicks;
    if (hwnd == current_window() || (flags & takes_clicks) || (current_window() && GetParent(hwnd) == current_window()))
        return MA_ACTIVATE;
    MessageBeep(0);
    return MA_NOACTIVATEANDEAT;
}

// Windows other than the main window keep the size the application gave them, unless their flags let
// them change it.
LRESULT on_position_changing(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* position = kernel::near_as<WINDOWPOS>(static_cast<FarPtr>(lParam));
    if (position && hwnd != main_window() && !(GetWindowWord(hwnd, window_data::kFlags) & window_flags::kSizes))
        position->flags |= SWP_NOSIZE;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Enter presses the default push button among the focused object's siblings: those of the window, or
// those of the card's own child window that holds the focus.
HWND enter_window(HWND hwnd)
{
    HWND focus = GetFocus();
    HWND holder = focus ? GetParent(focus) : HWND { 0 };
    return holder && holder != hwnd && IsChild(hwnd, holder) ? holder : hwnd;
}

LRESULT on_key_down(HWND hwnd, WPARAM key, LPARAM key_data)
{
    run_key_handlers(hwnd, WM_KEYDOWN, key, key_data);
    if (key == VK_F1) {
        if (main_window())
            PostMessage(main_window(), private_message::kHelp, 0, 0);
        return 0;
    }
    if (key == VK_ESCAPE) {
        std::span<uint8_t> event = event_link_of(hwnd);
        if (!event.empty())
            coding::put_u8(event, link::kSubKind, link::kEscape);
        end_card_input(hwnd);
        return 0;
    }
    // The focus moves between the card's objects.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (key) {
    case VK_TAB: shift ? PROCESSCARDBACKTAB(hwnd) : PROCESSCARDTAB(hwnd); return 0;
    case VK_LEFT: PROCESSCARDBACKTAB(hwnd); return 0;
    case VK_RIGHT: PROCESSCARDTAB(hwnd); return 0;
    case VK_RETURN: PROCESSCARDENTER(enter_window(hwnd)); return 0;
    default: break;
    }
    return DefWindowProc(hwnd, WM_KEYDOWN, key, key_data);
}

LRESULT on_character(HWND hwnd, WPARAM character, LPARAM key_data)
{
    run_key_handlers(hwnd, WM_CHAR, character, key_data);
    key_queue().push(character, scan_code_of(key_data));
    return 0;
}

// Menu items carry the identifiers 0x6000 + 32 × (menu − 1) + (item − 1); choosing one ends the card
// input with sub-kind 2 and the item and menu numbers, both counted from 1.
LRESULT on_command(HWND hwnd, WPARAM id, LPARAM lParam)
{
    if (run_edit_command(id))
        return 0;
    std::span<uint8_t> event = event_link_of(hwnd);
    if (id < kFirstMenuCommand) {
        // A control's notification: the run time's object controls handle it.
        auto notice = static_cast<uint32_t>(lParam);
        return PROCESSCARDOBJECT(hwnd, id, HIWORD(notice), LOWORD(notice), event.empty() ? nullptr : event.data());
    }
    if (!event.empty()) {
        UINT number = id - kFirstMenuCommand;
        coding::put_u8(event, link::kSubKind, link::kMenuItem);
        coding::put_u8(event, link::kNumber, static_cast<uint8_t>(number % kCommandsPerMenu + 1));
        coding::put_u8(event, link::kNumber + 1, static_cast<uint8_t>(number / kCommandsPerMenu + 1));
    }
    end_card_input(hwnd);
    return 0;
}

// A key read that waits takes a double-click as its key: the mouse message, the key state and the
// position on the screen.
LRESULT on_double_click(HWND hwnd, UINT message, WPARAM key_state, LPARAM lParam)
{
    std::span<uint8_t> event = event_link_of(hwnd);
    if (event.empty() || event[link::kSubKind] != link::kWaitingForKey)
        return DefWindowProc(hwnd, message, key_state, lParam);
    POINT at { static_cast<int16_t>(LOWORD(static_cast<uint32_t>(lParam))),
        static_cast<int16_t>(HIWORD(static_cast<uint32_t>(lParam))) };
    ClientToScreen(hwnd, &at);
    coding::put_u8(event, link::kSubKind, link::kKeyRead);
    coding::put_u16(event, link::kNumber, message);
    coding::put_u16(event, link::kHighWord, key_state);
    coding::put_u16(event, link::kPosition, static_cast<uint16_t>(at.x));
    coding::put_u16(event, link::kPosition + 2, static_cast<uint16_t>(at.y));
    coding::put_u8(event, link::kName, 0);
    return 0;
}

LRESULT other_message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (answer_private_message(hwnd, message, wParam, lParam, result))
        return result;
    if (dispatch_to_handler(hwnd, message, wParam, lParam, result))
        return result;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool goes_to_parent(UINT message)
{
    switch (message) {
    case WM_CTLCOLOR: // the card's controls take their colours as in the card window itself
    case WM_DRAWITEM:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: return true;
    default: return message >= private_message::kEndInput;
    }
}

LRESULT on_scroll(HWND hwnd, int16_t bar, WPARAM code, LPARAM lParam)
{
    scroll_card(hwnd, bar, code, static_cast<int16_t>(LOWORD(static_cast<uint32_t>(lParam))));
    follow_scroll_position(hwnd);
    return 0;
}

} // namespace

} // namespace shell

using namespace shell;

// Each procedure only names the handler of a message.
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return on_create(hwnd);
    case WM_DESTROY: return on_destroy(hwnd);
    case WM_PAINT: return on_paint(hwnd);
    case WM_ACTIVATE: return on_activate(hwnd, hwnd, message, wParam, lParam);
    case WM_CTLCOLOR: return on_control_colour(hwnd, wParam, lParam);
    case WM_NCPAINT: return on_frame_paint(hwnd, wParam, lParam);
    case WM_INITMENUPOPUP: set_edit_command_states(static_cast<HMENU>(wParam)); return 0;
    case WM_DRAWITEM: return on_draw_item(hwnd, wParam, lParam);
    case WM_CLOSE: return on_close(hwnd);
    case WM_MOUSEACTIVATE: return on_mouse_activate(hwnd, lParam);
    case WM_WINDOWPOSCHANGING: return on_position_changing(hwnd, message, wParam, lParam);
    case WM_KEYDOWN: return on_key_down(hwnd, wParam, lParam);
    case WM_CHAR: return on_character(hwnd, wParam, lParam);
    case WM_COMMAND: return on_command(hwnd, wParam, lParam);
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: return on_double_click(hwnd, message, wParam, lParam);
    default: return other_message(hwnd, message, wParam, lParam);
    }
}

LRESULT ECSBWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (goes_to_parent(message) && GetParent(hwnd))
        return SendMessage(GetParent(hwnd), message, wParam, lParam);
    switch (message) {
    case WM_CREATE: return on_child_create(hwnd, lParam);
    case WM_PAINT: return on_child_paint(hwnd);
    case WM_ACTIVATE: return on_activate(hwnd, GetParent(hwnd), message, wParam, lParam);
    case WM_HSCROLL: return on_scroll(hwnd, SB_HORZ, wParam, lParam);
    case WM_VSCROLL: return on_scroll(hwnd, SB_VERT, wParam, lParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
