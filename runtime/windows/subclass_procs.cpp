// The eight subclass procedures: each sees its control's messages before (and some after) the
// standard control, so keys that move between objects reach the card window, clicks of inert objects
// go to the card window instead, and focus changes are written into the event link.
#include "runtime/windows/subclass_procs.h"

#include "platform/ascii.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "runtime/designs/coding.h"
#include "runtime/edit/edit_control.h"
#include "runtime/edit/field.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/library_state.h"
#include "runtime/windows/object_events.h"

#include <array>
#include <cstring>

namespace windows {

using namespace cards;

namespace {

// The standard procedure of each control class, kept once for the library.
std::array<FarPtr, 3> g_previous {};

enum class Enter : uint8_t { Normal, AsSpace, AsDoubleClick, DropDown };
enum class Erase : uint8_t { None, Object, List };

struct Steps {
    ControlClass cls;
    bool arrows_go_on = false; // lists: the arrow keys move the selection
    Enter enter = Enter::Normal;
    Erase erase = Erase::None;
    uint16_t mouse_gate = 0; // inactivity bit that sends clicks to the card window (0: no gate)
    bool press_gate = false;
    bool list_notice = false;
};

LRESULT call_previous(ControlClass cls, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    FarPtr previous = g_previous[static_cast<size_t>(cls)];
    return previous ? CallWindowProc(previous, hwnd, message, wParam, lParam)
                    : DefWindowProc(hwnd, message, wParam, lParam);
}

bool is_navigation_key(WPARAM key, bool arrows_go_on)
{
    bool arrow = key >= VK_LEFT && key <= VK_DOWN;
    return (arrow && !arrows_go_on) || key == VK_ESCAPE || (key >= VK_F1 && key <= VK_F24);
}

// [keys]: true when the key went to the card window instead.
bool navigation_key(const LocatedControl& at, WPARAM key, bool arrows_go_on)
{
    if (key == VK_TAB) {
        bool shift = GetKeyState(VK_SHIFT) & 0x8000;
        SendMessage(at.card_window, WM_KEYDOWN, shift ? VK_LEFT : VK_RIGHT, 0);
        return true;
    }
    if (!is_navigation_key(key, arrows_go_on))
        return false;
    SendMessage(at.card_window, WM_KEYDOWN, key, 0);
    return true;
}

void enter_key(const LocatedControl& at, HWND hwnd, Enter enter)
{
    auto id = static_cast<WPARAM>(GetDlgCtrlID(hwnd));
    bool ends = at.object.options() & design::kEnterEnds;
    switch (enter) {
    case Enter::AsSpace:
        SendMessage(hwnd, WM_KEYDOWN, VK_SPACE, 0);
        SendMessage(hwnd, WM_KEYUP, VK_SPACE, 0);
        SendMessage(hwnd, WM_CHAR, ' ', 0);
        break;
    case Enter::AsDoubleClick:
        if (ends)
            SendMessage(at.card_window, WM_COMMAND, id, static_cast<LPARAM>(MAKELONG(hwnd, LBN_DBLCLK)));
        break;
    case Enter::DropDown:
        if (ends)
            SendMessage(at.card_window, WM_COMMAND, id, static_cast<LPARAM>(MAKELONG(hwnd, CBN_DBLCLK)));
        else
            SendMessage(hwnd, CB_SHOWDROPDOWN, SendMessage(hwnd, CB_GETDROPPEDSTATE, 0, 0) ? 0 : 1, 0);
        break;
    case Enter::Normal: break;
    }
}

// Only what has the focus shows a selection: every field of the card beside the control hides its
// selection highlight (it comes back when the field takes the focus again), and the caret goes.
void hide_field_selections(HWND hwnd)
{
    for (HWND s = GetWindow(GetParent(hwnd), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) {
        char name[16] {};
        GetClassName(s, name, sizeof name);
        if (s == hwnd || std::strcmp(name, edit::kClassName) != 0)
            continue;
        std::optional<edit::Field> field = edit::Field::of(s);
        if (!field || field->has_mode(edit::format::kSelectionHidden))
            continue;
        field->set_mode(edit::format::kSelectionHidden, true);
        if (field->has_selection())
            InvalidateRect(s, nullptr, 1);
    }
    DestroyCaret();
}

// [focus]: true when the control does not take notice of the focus.
bool focus_gained(const LocatedControl& at, HWND hwnd, HWND lost)
{
    uint8_t* link = event_link_of(at.card_window);
    if (!link)
        return false;
    if (lost && lost != hwnd) {
        if (link[event_link::kSubKind] == event_link::kIgnoreFocus)
            return true;
        HWND holder = get_u16(link + event_link::kControl);
        if (link[event_link::kSubKind] == event_link::kFieldKeepsFocus && holder != hwnd) {
            SetFocus(holder);
            return true;
        }
    }
    write_event_link(link, event_link::kObjectChosen, at.object, at.card, hwnd);
    hide_field_selections(hwnd);
    return false;
}

void font_clean_up(HWND hwnd)
{
    LibraryState& lib = library();
    auto font = static_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (!font || font == lib.system_font)
        return;
    SendMessage(hwnd, WM_SETFONT, lib.system_font, 0);
    if (font != lib.large_system_font)
        DeleteObject(font);
}

bool is_click(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return true;
    default: return false;
    }
}

bool wants_list_notice(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_VSCROLL:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_KEYDOWN: return true;
    case WM_MOUSEMOVE: return wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    default: return false;
    }
}

bool erase_skipped(const LocatedControl& at)
{
    uint8_t kind = at.object.kind();
    if (kind == design::kPicture)
        return at.object.flags() & design::kCheckBoxes;
    return at.object.options() & design::kDetachedList;
}

// The steps before the standard control; true with `result` when one of them ends the message.
bool before(
    const Steps& s, const LocatedControl& at, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            enter_key(at, hwnd, s.enter);
            return false;
        }
        return navigation_key(at, wParam, s.arrows_go_on);
    case WM_SETFOCUS: return focus_gained(at, hwnd, static_cast<HWND>(wParam));
    case WM_ERASEBKGND:
        if (s.erase == Erase::List && (at.object.options() & design::kTransparent))
            return result = 1, true;
        return s.erase == Erase::Object && erase_skipped(at);
    case WM_DESTROY: font_clean_up(hwnd); return false;
    case BM_SETSTATE:
        // A press by click or space bar comes as this message too; while a field keeps the focus
        // (sub-kind 11) the button is not pressed, so no click follows.
        if (s.press_gate && wParam) {
            uint8_t* link = event_link_of(at.card_window);
            return link && link[event_link::kSubKind] == event_link::kFieldKeepsFocus;
        }
        return false;
    default: break;
    }
    if (s.mouse_gate && is_click(message)
        && ((at.object.flags() & design::kStateMask) || (at.instance.inactivity() & s.mouse_gate))) {
        SendMessage(at.card_window, message, wParam, lParam);
        return result = 1, true;
    }
    return false;
}

// The messages that one of the steps looks at; the others go straight to the standard control.
bool has_steps(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SETFOCUS:
    case WM_ERASEBKGND:
    case WM_DESTROY:
    case BM_SETSTATE:
    case WM_VSCROLL:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: return true;
    default: return is_click(message);
    }
}

LRESULT run_steps(const Steps& s, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!has_steps(message))
        return call_previous(s.cls, hwnd, message, wParam, lParam);
    auto at = locate_control(hwnd);
    if (!at)
        return call_previous(s.cls, hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (before(s, *at, hwnd, message, wParam, lParam, result))
        return result;
    HWND card_window = at->card_window;
    result = call_previous(s.cls, hwnd, message, wParam, lParam);
    if (s.list_notice && wants_list_notice(message, wParam))
        PostMessage(card_window, card_windows::private_message::kListNotice, hwnd, 0);
    if (message == WM_KEYDOWN || message == WM_CHAR)
        SendMessage(card_window, message, wParam, lParam);
    return result;
}

constexpr Steps kImage { .cls = ControlClass::Button, .enter = Enter::AsSpace, .erase = Erase::Object };
constexpr Steps kNumberList {
    .cls = ControlClass::ListBox, .arrows_go_on = true, .erase = Erase::List, .list_notice = true
};
constexpr Steps kTextList { .cls = ControlClass::ListBox,
    .arrows_go_on = true,
    .enter = Enter::AsDoubleClick,
    .erase = Erase::List,
    .list_notice = true };
constexpr Steps kDrop {
    .cls = ControlClass::ComboBox, .arrows_go_on = true, .enter = Enter::DropDown, .erase = Erase::List
};
constexpr Steps kCheck { .cls = ControlClass::Button, .enter = Enter::AsSpace, .mouse_gate = 0x0008 };
constexpr Steps kLink { .cls = ControlClass::Button,
    .enter = Enter::AsSpace,
    .erase = Erase::Object,
    .mouse_gate = 0x0010,
    .press_gate = true };
constexpr Steps kButton { .cls = ControlClass::Button,
    .enter = Enter::AsSpace,
    .erase = Erase::Object,
    .mouse_gate = 0x0020,
    .press_gate = true };

} // namespace

void subclass_control(HWND control, ControlClass cls, WNDPROC proc)
{
    auto previous
        = static_cast<FarPtr>(SetWindowLong(control, GWL_WNDPROC, static_cast<LPARAM>(kernel::far_proc(proc))));
    FarPtr& kept = g_previous[static_cast<size_t>(cls)];
    if (!kept)
        kept = previous;
}

} // namespace windows

extern "C" {

LRESULT IMAGESUBCLASSPROC(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return windows::run_steps(windows::kImage, h, m, w, l);
}
LRESULT NUMBERLISTSUBCLASSPROC(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return windows::run_steps(windows::kNumberList, h, m, w, l);
}
LRESULT TEXTLISTSUBCLASSPROC(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return windows::run_steps(windows::kTextList, h, m, w, l);
}
LRESULT NUMBERDROPSUBCLASSPROC(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return windows::run_steps(windows::kDrop, h, m, w, l);
}
LRESULT TEXTDROPSUBCLASSPROC(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return windows::run_steps(windows::kDrop, h, m, w, l);
}
LRESULT CHECKSUBCLASSPROC(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return windows::run_steps(windows::kCheck, h, m, w, l);
}
LRESULT LINKSUBCLASSPROC(HWND h, UINT m, WPARAM w, LPARAM l) { return windows::run_steps(windows::kLink, h, m, w, l); }
LRESULT BUTTONSUBCLASSPROC(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return windows::run_steps(windows::kButton, h, m, w, l);
}

} // extern "C"
