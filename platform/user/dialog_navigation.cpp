// The dialog's keyboard: Tab and Shift+Tab over the tab stops, the arrow keys within a group, Enter to
// the focused or default push button, Escape to Cancel, and access keys (the letter after "&" in an
// item's text) with Alt or, when the focused item takes no characters, alone.
#include "platform/ascii.h"
#include "platform/user/access_key.h"
#include "platform/user/controls_internal.h"
#include "platform/user/dialog_internal.h"

#include <cctype>
#include <vector>

using namespace dialog;
using user::access_key;

namespace {

std::vector<HWND> items_of(HWND dlg)
{
    std::vector<HWND> out;
    for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        out.push_back(h);
    return out;
}

bool usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// Given a message, the item gets it along with WM_GETDLGCODE, so its answer can depend on the key;
// without one, a plain WM_GETDLGCODE is sent.
LRESULT dialog_code(HWND hwnd, const MSG* msg)
{
    if (!hwnd)
        return 0;
    if (!msg)
        return SendMessage(hwnd, WM_GETDLGCODE, 0, 0);
    return controls::send_with_record(hwnd, WM_GETDLGCODE, 0, msg, sizeof(MSG));
}

// The dialog's own item that holds a window (a combo box's edit part belongs to the combo box).
HWND item_holding(HWND dlg, HWND hwnd)
{
    // Climbs the parents until it reaches a window whose parent is the dialog.
    while (hwnd && GetParent(hwnd) != dlg)
        hwnd = GetParent(hwnd);
    return hwnd;
}

// Presses a button through its Space key handling, so the button acts as if it were clicked by the
// keyboard.
void press_button(HWND button)
{
    SendMessage(button, WM_KEYDOWN, VK_SPACE, 0);
    SendMessage(button, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u));
}

void choose_default(HWND dlg, HWND focus)
{
    // A focused push button is chosen itself; otherwise DM_GETDEFID is asked, and its low word is
    // used only when the high word is DC_HASDEFID, else IDOK.
    LRESULT code = dialog_code(focus, nullptr);
    uint16_t id = static_cast<uint16_t>(IDOK);
    HWND button = 0;
    if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        button = focus;
        id = static_cast<uint16_t>(GetDlgCtrlID(focus));
    } else {
        uint32_t def = static_cast<uint32_t>(SendMessage(dlg, DM_GETDEFID, 0, 0));
        if (HIWORD(def) == DC_HASDEFID)
            id = LOWORD(def);
        button = GetDlgItem(dlg, static_cast<int16_t>(id));
    }
    // A disabled button beeps and sends nothing; a missing button still sends the command, with a
    // zero window in the low word.
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dlg, WM_COMMAND, id, static_cast<LPARAM>(MAKELONG(button, BN_CLICKED)));
}

void cancel(HWND dlg)
{
    HWND button = GetDlgItem(dlg, IDCANCEL);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    // IDCANCEL is sent even when the dialog has no Cancel item.
    SendMessage(dlg, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), static_cast<LPARAM>(MAKELONG(button, BN_CLICKED)));
}

// Chooses the item whose access key is `ch`, searching from the item after the focus; true when one
// was found.
bool choose_by_access_key(HWND dlg, HWND focus, char ch)
{
    ch = ascii::to_upper(ch);
    std::vector<HWND> items = items_of(dlg);
    if (items.empty())
        return false;
    size_t start = 0;
    // With the focus not among the items, the search starts at the first item.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == focus)
            start = i + 1;
    for (size_t n = 0; n < items.size(); ++n) {
        size_t i = (start + n) % items.size();
        HWND h = items[i];
        // Unusable items are skipped, except labels: a hidden or disabled label still passes its
        // key on.
        if (!usable(h) && !(dialog_code(h, nullptr) & DLGC_STATIC))
            continue;
        if (access_key(controls::window_text(h)) != ch)
            continue;
        LRESULT code = dialog_code(h, nullptr);
        if (code & DLGC_STATIC) {
            // A label chooses the item that follows it.
            for (size_t k = i + 1; k < items.size(); ++k) {
                if (usable(items[k]) && !(dialog_code(items[k], nullptr) & DLGC_STATIC)) {
                    focus_item(dlg, items[k]);
                    return true;
                }
            }
            return false;
        }
        focus_item(dlg, h);
        if (code & DLGC_BUTTON)
            press_button(h);
        return true;
    }
    return false;
}

} // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> items = items_of(dialog);
    if (items.empty())
        return 0;
    control = item_holding(dialog, control);
    size_t n = items.size();
    size_t at = n;
    for (size_t i = 0; i < n; ++i)
        if (items[i] == control)
            at = i;
    // A control not found among the items starts the search at the first item, going forward, or
    // at the last, going back. Example: with 3 items, the control at 1, and previous set, step 1
    // gives (1+3-1)%3 = 0.
    for (size_t step = 1; step <= n; ++step) {
        size_t i = 0;
        if (at == n)
            i = previous ? n - step : step - 1;
        else
            i = previous ? (at + n - step) % n : (at + step) % n;
        HWND h = items[i];
        if (usable(h) && (controls::window_style(h) & WS_TABSTOP))
            return h;
    }
    // With no usable tab stop, the starting item comes back, which is 0 when there was none.
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> items = items_of(dialog);
    control = item_holding(dialog, control);
    size_t n = items.size();
    size_t at = n;
    for (size_t i = 0; i < n; ++i)
        if (items[i] == control)
            at = i;
    if (at == n)
        return control;
    // The group: from the item with WS_GROUP at or before the control up to the next one.
    size_t first = at;
    // Index 0 starts a group even without WS_GROUP.
    while (first > 0 && !(controls::window_style(items[first]) & WS_GROUP))
        --first;
    size_t last = at;
    while (last + 1 < n && !(controls::window_style(items[last + 1]) & WS_GROUP))
        ++last;
    size_t size = last - first + 1;
    for (size_t step = 1; step < size; ++step) {
        // Wraps within the group. Example: A with WS_GROUP, then B and C, then D with WS_GROUP,
        // and the control at B: first=0, size=3, so forward gives C and back gives A.
        size_t i = first + (previous ? (at - first + size - step) % size : (at - first + step) % size);
        if (usable(items[i]))
            return items[i];
    }
    return control;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!msg || !dialog || !IsWindow(dialog))
        return 0;
    // A message for a window outside the dialog is left to the caller.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return 0;
    HWND focus = GetFocus();
    // A focus outside the dialog counts as no focus.
    if (focus && !IsChild(dialog, focus))
        focus = 0;
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = dialog_code(msg->hwnd, msg);
        if (code & DLGC_WANTALLKEYS)
            break;
        uint8_t vk = static_cast<uint8_t>(msg->wParam);
        switch (vk) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            focus_item(dialog, GetNextDlgTabItem(dialog, focus, (GetKeyState(VK_SHIFT) & 0x8000) != 0));
            return 1;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            HWND next = GetNextDlgGroupItem(dialog, focus, vk == VK_LEFT || vk == VK_UP);
            // Staying on the same item still uses up the key.
            if (next && next != item_holding(dialog, focus)) {
                focus_item(dialog, next);
                // Moving onto a radio button chooses it.
                if (dialog_code(next, nullptr) & DLGC_RADIOBUTTON)
                    press_button(next);
            }
            return 1;
        }
        // Given the dialog's own item, so the edit part of a combo box counts as the combo box.
        case VK_RETURN: choose_default(dialog, item_holding(dialog, focus)); return 1;
        case VK_ESCAPE: cancel(dialog); return 1;
        default: break;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = dialog_code(msg->hwnd, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))
            break;
        char ch = static_cast<char>(msg->wParam);
        // Only a printable character other than a space is taken as a bare access key.
        if (ch != ' ' && std::isgraph(static_cast<unsigned char>(ch)) && choose_by_access_key(dialog, focus, ch))
            return 1;
        break;
    }
    case WM_SYSCHAR:
        if (choose_by_access_key(dialog, focus, static_cast<char>(msg->wParam)))
            return 1;
        break;
    default: break;
    }
    // Every other message of the dialog is translated and dispatched here, so TRUE means it was
    // handled either way.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return 1;
}
