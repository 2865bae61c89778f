/*
 * Filters key-down messages for card windows. A key pressed with Alt is matched against the '&'
 * access keys of the labels in the top-level window's card chain; on a match, it is sent to that
 * window as a button click. Otherwise, when the caller's flags allow it, F1 to F24 and Ctrl+letter
 * are offered to the top window as accelerators through a private message. Smaller helpers follow
 * for number fields in TAVEDIT controls, a window's main window and the event link word.
 */
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window_styles.h"
#include "platform/virtual_keys.h"
#include "runtime/designs/coding.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/card_input.h"

#include <string>

namespace windows {

using namespace cards;

namespace {

// Returns the first window up the chain that is not a child or has no parent, taking at most 64
// steps.
HWND top_window_of(HWND window)
{
    // The walk is bounded, so that a parent chain that loops cannot hang the loop.
    for (int depth = 0; window && depth < 64; ++depth) {
        if (!(static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_CHILD))
            return window;
        HWND parent = GetParent(window);
        if (!parent)
            return window;
        window = parent;
    }
    return window;
}

// The label whose '&' gives an entry its access key; empty when the entry's kind has none.
std::string access_label(const CardDesign& card, const ObjectRecord& object, uint16_t box)
{
    auto entry = card.display_entry_at(object.extra_offset());
    if (!entry)
        return {};
    if (object.kind() == design::kCheckBoxGroup) {
        std::vector<std::string_view> labels = entry->box_labels();
        // Box numbers count from 1, so box 2 takes the second label; 0, or a number past the end,
        // gives no label.
        return box >= 1 && box <= labels.size() ? std::string(labels[box - 1]) : std::string();
    }
    if (object.kind() == design::kCardLink || object.kind() == design::kPushButton) {
        // Links and push buttons shown as a list, or as a detached list, take no access key.
        if (object.options() & (design::kShownAsList | design::kDetachedList))
            return {};
        return std::string(entry->label());
    }
    return {};
}

bool matches_access_key(const std::string& label, WPARAM vk)
{
    size_t amp = label.find('&');
    if (amp == std::string::npos || amp + 1 >= label.size())
        return false;
    // Clearing bit 0x20 upper-cases an ASCII letter to match its virtual-key code: '&g' gives 'G',
    // 0x47.
    auto key = static_cast<uint8_t>(static_cast<uint8_t>(label[amp + 1]) & ~0x20u);
    return key == vk;
}

bool press_access_key(HWND top, WPARAM vk)
{
    for (const ChainElement& element : chain_of(top)) {
        // Display blocks and elements whose buttons are inert take no access keys.
        if (element.is_display_block() || (element.inactivity() & instance_format::kButtonsInert))
            continue;
        auto card = CardDesign::of(element.card());
        if (!card)
            continue;
        for (size_t k = 0; k < element.entry_count(); ++k) {
            const uint8_t* e = element.entry(k);
            auto control = static_cast<HWND>(get_u16(e + instance_format::kEntryWindow));
            auto object = card->object_at_offset(get_u16(e + instance_format::kEntryObject));
            if (!control || !object)
                continue;
            if (!matches_access_key(access_label(*card, *object, get_u16(e + instance_format::kEntryBox)), vk))
                continue;
            // Sent to the top window as the control's own click, with the id in wParam and the
            // control and BN_CLICKED in lParam; only the first match is pressed.
            SendMessage(top, WM_COMMAND, get_u16(e + instance_format::kEntryId),
                static_cast<LPARAM>(MAKELONG(control, BN_CLICKED)));
            return true;
        }
    }
    return false;
}

bool is_menu_key(WPARAM vk)
{
    if (vk >= VK_F1 && vk <= VK_F24)
        return true;
    // The high bit of GetKeyState is set while Ctrl is down.
    return vk >= 'A' && vk <= 'Z' && (GetKeyState(VK_CONTROL) & 0x8000);
}

} // namespace

bool keyboard_filter(uint16_t flags, const MSG& msg)
{
    // Alt alone, and any message that is not a key-down, passes through; true means the message
    // was consumed.
    if ((msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) || msg.wParam == VK_MENU)
        return false;
    HWND top = top_window_of(msg.hwnd);
    if (!top)
        return false;
    // Bit 29 of lParam, the context code, is set while Alt is held.
    if (static_cast<uint32_t>(msg.lParam) & (1u << 29))
        return press_access_key(top, msg.wParam);
    if (!(flags & kMenuKeys) || !is_menu_key(msg.wParam))
        return false;
    auto answer
        = static_cast<uint32_t>(SendMessage(top, card_windows::private_message::kAccelerator, msg.wParam, msg.lParam));
    // A nonzero low word lets the key pass on; otherwise the high word is sent as the command.
    if (LOWORD(answer) != 0)
        return false;
    SendMessage(top, WM_COMMAND, HIWORD(answer), 0);
    return true;
}

void select_number_field_text(HWND control)
{
    if (!control)
        return;
    char name[16] {};
    GetClassName(control, name, sizeof name);
    if (std::string_view(name) != "TAVEDIT")
        return;
    auto at = locate_control(control);
    if (!at)
        return;
    uint8_t kind = at->object.kind();
    // Only TAVEDIT controls whose object is one of these three number kinds get the message.
    if (kind == design::kNumber2Billion || kind == design::kNumber32767 || kind == design::kDecimal)
        SendMessage(control, 0x0401, 0, static_cast<LPARAM>(0xFFFF0000u));
}

HWND main_window_of(HWND window)
{
    return static_cast<HWND>(SendMessage(window, card_windows::private_message::kMainWindow, 0, 0));
}

uint32_t event_link_word(HWND window)
{
    // A null window reads as 0, and set_event_link_word likewise ignores it.
    return window ? static_cast<uint32_t>(GetWindowLong(window, kEventLinkWord)) : 0;
}

void set_event_link_word(HWND window, uint32_t far)
{
    if (window)
        SetWindowLong(window, kEventLinkWord, static_cast<LPARAM>(far));
}

} // namespace windows
