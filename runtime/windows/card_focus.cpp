// Moving the focus between the objects of a card: Tab and Shift+Tab by position (or in design order
// for cards that ask for it), Enter to the default button, and finding an object's control.
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/user.h"
#include "platform/user/window_styles.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/card_input.h"

#include <cctype>
#include <optional>
#include <string_view>

using namespace windows;

namespace {

// These direction values are passed on to PROCESSCARDORDER and also choose the direction of the
// search by position.
constexpr uint16_t kNextInOrder = 2;
constexpr uint16_t kPreviousInOrder = 3;

// The class name must be exactly six characters and match BUTTON in any letter case.
bool is_button_class(HWND window)
{
    char name[16] {};
    GetClassName(window, name, sizeof name);
    std::string_view n(name);
    if (n.size() != 6)
        return false;
    for (size_t k = 0; k < n.size(); ++k) {
        if (std::toupper(static_cast<unsigned char>(n[k])) != "BUTTON"[k])
            return false;
    }
    return true;
}

// The low word of the style holds the button type, where 0 is a plain push button.
uint16_t style_low(HWND window) { return LOWORD(static_cast<uint32_t>(GetWindowLong(window, GWL_STYLE))); }

// The candidate after (Tab) or before (back-tab) the start by position: rows are told apart by their
// exact tops only, and the focus never wraps around.
HWND by_position(HWND start, bool forward)
{
    // Only visible, enabled siblings are candidates. A candidate on the same row must lie strictly
    // past the start's left edge, and the smallest vertical distance wins, then the nearest left.
    // For example, going forward from top 10, left 50, a window at (10,80) beats one at (40,0).
    RECT from {};
    GetWindowRect(start, &from);
    HWND chosen = 0;
    int32_t best_dy = 0;
    int32_t best_left = 0;
    HWND parent = GetParent(start);
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == start || !IsWindowVisible(w) || !IsWindowEnabled(w))
            continue;
        RECT r {};
        GetWindowRect(w, &r);
        int32_t dy = forward ? r.top - from.top : from.top - r.top;
        if (dy < 0 || (dy == 0 && (forward ? r.left <= from.left : r.left >= from.left)))
            continue;
        bool better = !chosen || dy < best_dy || (dy == best_dy && (forward ? r.left < best_left : r.left > best_left));
        if (better) {
            chosen = w;
            best_dy = dy;
            best_left = r.left;
        }
    }
    return chosen;
}

void process_tab(HWND card_window, uint16_t direction)
{
    HWND start = GetFocus();
    // When nothing has the focus, or the card window itself has it, the search starts from the
    // card's first child.
    if (!start || start == card_window)
        start = GetWindow(card_window, GW_CHILD);
    if (!start)
        return;
    // Cards that ask for design order are handled by PROCESSCARDORDER; any other card falls
    // through to the search by position.
    if (PROCESSCARDORDER(card_window, start, direction))
        return;
    HWND chosen = by_position(start, direction == kNextInOrder);
    if (!chosen)
        return;
    SETCARDOBJECTFOCUS(chosen);
    select_number_field_text(chosen);
}

} // namespace

extern "C" {

void PROCESSCARDTAB(HWND card_window) { process_tab(card_window, kNextInOrder); }

void PROCESSCARDBACKTAB(HWND card_window) { process_tab(card_window, kPreviousInOrder); }

int16_t PROCESSCARDORDER(HWND card_window, HWND control, uint16_t direction)
{
    auto id = static_cast<uint16_t>(GetDlgCtrlID(control));
    // An identifier of 0, one that no instance owns, or a card without the design-order flag
    // returns 0, so the caller falls back to position order.
    if (!id)
        return 0;
    auto at = locate_identifier(card_window, id);
    if (!at || !(at->card.flags() & cards::design::kFocusInRecordOrder))
        return 0;
    HWND next = 0;
    // Unlike the search by position, design order wraps around from the last sibling to the first
    // and back.
    if (direction == kNextInOrder) {
        next = GetWindow(control, GW_HWNDNEXT);
        if (!next)
            next = GetWindow(control, GW_HWNDFIRST);
    } else {
        next = GetWindow(control, GW_HWNDPREV);
        if (!next)
            next = GetWindow(control, GW_HWNDLAST);
    }
    SETCARDOBJECTFOCUS(next);
    select_number_field_text(next);
    return 1;
}

LRESULT PROCESSCARDENTER(HWND card_window)
{
    for (HWND w = GetWindow(card_window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        // The first child whose style has bit 0x0001 set receives a space key down, key up and
        // character, as though pressed. The result of the character message is returned.
        if (!(static_cast<uint32_t>(GetWindowLong(w, GWL_STYLE)) & 0x0001))
            continue;
        SetFocus(w);
        SendMessage(w, WM_KEYDOWN, ' ', 0);
        SendMessage(w, WM_KEYUP, ' ', 0);
        return SendMessage(w, WM_CHAR, ' ', 0);
    }
    return 0;
}

void SETCARDOBJECTFOCUS(HWND control)
{
    if (!control)
        return;
    SetFocus(control);
    // Only a plain push button takes over as the default button; any other control just receives
    // the focus.
    if (!is_button_class(control) || style_low(control) != 0)
        return;
    // A plain push button that takes the focus becomes the card's default push button.
    for (HWND w = GetWindow(control, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
        // The first default push button found among the siblings loses that style and is redrawn,
        // unless it is the control itself.
        if (is_button_class(w) && style_low(w) == BS_DEFPUSHBUTTON) {
            if (w != control)
                SendMessage(w, BM_SETSTYLE, 0, 1);
            break;
        }
    }
    SendMessage(control, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    InvalidateRect(control, nullptr, 1);
}

HWND GETCARDOBJECTHANDLE(HWND card_window, void* card, uint16_t object)
{
    // Display blocks and other cards' instances are skipped. The window of the first entry whose
    // object offset matches is returned, or 0 if none matches.
    for (const ChainElement& element : chain_of(card_window)) {
        if (element.is_display_block() || element.card() != card)
            continue;
        for (size_t k = 0; k < element.entry_count(); ++k) {
            const uint8_t* e = element.entry(k);
            if (cards::get_u16(e + instance_format::kEntryObject) == object)
                return cards::get_u16(e + instance_format::kEntryWindow);
        }
    }
    return 0;
}

void SETCURRENTOBJECT(HWND card_window, void* card, uint16_t object)
{
    // When no handle is found, SETCARDOBJECTFOCUS receives 0 and does nothing.
    SETCARDOBJECTFOCUS(GETCARDOBJECTHANDLE(card_window, card, object));
}

} // extern "C"
