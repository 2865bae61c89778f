// The card input: the modal loop in which the user works on a shown card until something ends it,
// and the loop that waits for a menu choice. Both lend the caller's event link to the card window and
// the main window (window word 4) and give back what they changed, so that loops may nest.
#include "runtime/windows/card_input.h"
#include "platform/kernel/segments.h"
#include "platform/user/messages.h"
#include "platform/user/user.h"
#include "platform/virtual_keys.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/library_state.h"
#include "runtime/windows/object_events.h"

#include <optional>

using namespace windows;
using namespace cards;

namespace {

constexpr uint16_t kInertFields = 0x0004;
constexpr uint8_t kNoCard = 5;
constexpr uint16_t kMenuLoopRecordBit = 0x4000;
// Event procedures may run further card inputs; beyond this depth an input is refused as if it had
// no card, so that a program that recurses without end meets a clear limit instead of the stack's.
constexpr int kMaxNesting = 32;
int g_nesting = 0;

// Turns the task's messages until 0x1000 arrives for any window (not dispatched) or the task is asked
// to quit (sub-kind 0, the quit message consumed).
void input_loop(uint16_t filter_flags, uint8_t* link)
{
    MSG msg {};
    for (;;) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            link[event_link::kSubKind] = event_link::kEnded;
            return;
        }
        if (msg.message == card_windows::private_message::kEndInput)
            return;
        if (!keyboard_filter(filter_flags, msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// Gives the focus to the object at `offset` of the instance's card; false when it has no control.
bool focus_object(const ChainElement& instance, const CardDesign& card, uint16_t offset)
{
    auto object = card.object_at_offset(offset);
    if (!object)
        return false;
    uint16_t box = 0;
    if (object->kind() == design::kCheckBoxGroup && !(object->flags() & design::kCheckBoxes)) {
        std::span<uint8_t> value = card.variable(*object);
        if (!value.empty() && value[0] >= 1)
            box = value[0];
    }
    HWND control = 0;
    for (size_t k = 0; k < instance.entry_count() && !control; ++k) {
        const uint8_t* e = instance.entry(k);
        if (get_u16(e + instance_format::kEntryObject) != offset)
            continue;
        if (box == 0 || get_u16(e + instance_format::kEntryBox) == box)
            control = get_u16(e + instance_format::kEntryWindow);
    }
    if (!control)
        return false;
    library().current_object = kernel::far_of(object->bytes());
    SetFocus(control);
    select_number_field_text(control);
    return true;
}

// The object that a fresh input starts on: the first with state 0 in design order, or, unless the
// card asks for design order, the top-most and then left-most from it on.
std::optional<ObjectRecord> starting_object(const CardDesign& card)
{
    std::optional<ObjectRecord> chosen;
    for (const ObjectRecord& o : card.objects()) {
        if (o.kind() == design::kCardRecord || (o.flags() & design::kStateMask) != 0)
            continue;
        if (!chosen) {
            chosen = o;
            if (card.flags() & design::kFocusInRecordOrder)
                return chosen;
        } else if (o.y() < chosen->y() || (o.y() == chosen->y() && o.x() < chosen->x())) {
            chosen = o;
        }
    }
    return chosen;
}

void first_focus(HWND window, const ChainElement& instance, const CardDesign& card, uint8_t* link)
{
    if (link[event_link::kSubKind] == event_link::kObjectChosen) {
        void* named = kernel::near_of(get_u32(link + event_link::kCard));
        auto named_instance = named ? find_instance(window, named) : std::nullopt;
        auto named_card = named ? CardDesign::of(named) : std::nullopt;
        if (named_instance && named_card
            && focus_object(*named_instance, *named_card, get_u16(link + event_link::kObject)))
            return;
    }
    link[event_link::kSubKind] = event_link::kEnded;
    if (auto start = starting_object(card))
        focus_object(instance, card, start->design_offset());
}

// The second word of the window record (window word 14), when the window has one.
uint8_t* record_word_of(HWND window)
{
    auto far = static_cast<uint32_t>(GetWindowLong(window, kWindowRecordWord));
    if (!far || kernel::bytes_after(far) < 4)
        return nullptr;
    return kernel::near_as<uint8_t>(far) + 2;
}

} // namespace

extern "C" {

void EDITCARD(HWND window, uint16_t flags, void* card, void*, uint8_t* event_link)
{
    if (!event_link)
        return;
    std::optional<CardDesign> design = card ? card_of(card) : std::nullopt;
    if (!design || !window || g_nesting >= kMaxNesting) {
        event_link[event_link::kSubKind] = kNoCard;
        return;
    }
    uint32_t link_far = kernel::far_of(event_link);
    auto instance = find_instance(window, design->base());
    uint16_t inactivity = 0;
    uint32_t window_word = event_link_word(window);
    if (instance) {
        inactivity = instance->inactivity();
        instance->set_word(instance_format::kInactivity, (flags & kInertFields) ? instance_format::kFieldsInert : 0);
        set_event_link_word(window, link_far);
        SetActiveWindow(window);
        first_focus(window, *instance, *design, event_link);
    }
    HWND main = main_window_of(window);
    uint32_t main_word = event_link_word(main);
    set_event_link_word(main, link_far);
    uint8_t* record_word = record_word_of(window);
    uint16_t saved_record = record_word ? get_u16(record_word) : 0;
    if (record_word) {
        uint16_t bits = saved_record & static_cast<uint16_t>(~kMenuLoopRecordBit);
        put_u16(record_word, (flags & kMenuKeys) ? bits | kMenuLoopRecordBit : bits);
    }

    ++g_nesting;
    input_loop(flags & kMenuKeys, event_link);
    --g_nesting;

    set_event_link_word(main, main_word);
    if (record_word)
        put_u16(record_word, saved_record);
    if (instance) {
        set_event_link_word(window, window_word);
        // The card may have left the window during the input; only an instance still there is restored.
        if (auto still = find_instance(window, design->base()))
            still->set_word(instance_format::kInactivity, inactivity);
    }
}

void GET_MENU_INPUT(HWND window, uint16_t mode, uint8_t* event_link)
{
    if (!event_link)
        return;
    HWND main = main_window_of(window);
    uint32_t link_far = kernel::far_of(event_link);
    set_event_link_word(main, link_far);
    set_event_link_word(window, link_far);
    if (mode != 1)
        PostMessage(main, WM_KEYDOWN, VK_MENU, 0);
    input_loop(kMenuKeys, event_link);
    set_event_link_word(main, 0);
    set_event_link_word(window, 0);
}

} // extern "C"
