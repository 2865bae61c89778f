// Taking cards down: instances removed, controls destroyed or switched off, and cards made inert or
// active again; with the library's small routines for its main and current windows.
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/card_display.h"
#include "runtime/windows/library_state.h"

namespace windows {

using namespace cards;
using namespace instance_format;

namespace {

// A card without a design record 0, or one flagged with kNoChildWindow, has no child window and
// gives 0.
HWND own_child_window(const CardDesign& card)
{
    auto record = card.object(0);
    if (!record || (record->flags() & design::card_record::kNoChildWindow))
        return 0;
    return get_u16(record->bytes() + design::card_record::kChildWindow);
}

// Only framed objects count: a check box group by its box 1, a card link, or a push button.
bool has_frame(const ObjectRecord& o, uint16_t box)
{
    uint8_t kind = o.kind();
    return (o.flags() & design::kFramed)
        && ((kind == design::kCheckBoxGroup && box == 1) || kind == design::kCardLink || kind == design::kPushButton);
}

// With destroy set, the card's child window and its controls are destroyed; otherwise they are
// only disabled and stay in place.
void switch_off_controls(const ChainElement& instance, bool destroy)
{
    auto card = CardDesign::of(instance.card());
    if (card) {
        if (HWND own = own_child_window(*card); own && IsWindow(own))
            destroy ? (void)DestroyWindow(own) : (void)EnableWindow(own, 0);
    }
    for (size_t k = 0; k < instance.entry_count(); ++k) {
        uint8_t* entry = instance.entry(k);
        HWND control = get_u16(entry + kEntryWindow);
        if (!control || !IsWindow(control))
            continue;
        if (!destroy) {
            EnableWindow(control, 0);
            continue;
        }
        auto object = card ? card->object_at_offset(get_u16(entry + kEntryObject)) : std::nullopt;
        // The sibling just before a framed control is destroyed with it, but only when its control
        // ID reads as -1, that is 0xFFFF as a signed 16-bit value.
        if (object && has_frame(*object, get_u16(entry + kEntryBox))) {
            HWND previous = GetWindow(control, GW_HWNDPREV);
            if (previous && GetDlgCtrlID(previous) == static_cast<int16_t>(0xFFFF))
                DestroyWindow(previous);
        }
        DestroyWindow(control);
    }
}

void erase_card_area(HWND window, const ChainElement& instance)
{
    // The area is read from the instance's stored words as signed values, so an origin left or
    // above the window stays negative; InvalidateRect erases it with the background.
    RECT r { static_cast<int16_t>(instance.word(kOriginX)), static_cast<int16_t>(instance.word(kOriginY)),
        static_cast<int16_t>(instance.word(kRight)), static_cast<int16_t>(instance.word(kBottom)) };
    InvalidateRect(window, &r, 1);
}

} // namespace

} // namespace windows

extern "C" {

void DESTROYCARD(void* card, HWND window)
{
    windows::library();
    if (auto instance = windows::find_instance(window, card))
        windows::unlink_element(window, *instance);
}

// Mode 1 destroys the controls and removes the instance; any other mode disables them and erases
// the area but keeps the instance. The result is 1 when the card has an instance, 0 otherwise.
int16_t DEACTIVATECARD(uint16_t mode, void* card, HWND window)
{
    using namespace windows;
    library();
    auto instance = find_instance(window, card);
    if (!instance)
        return 0;
    switch_off_controls(*instance, mode == 1);
    erase_card_area(window, *instance);
    if (mode == 1)
        unlink_element(window, *instance);
    return 1;
}

void DEACTIVATEALLCARDS(uint16_t mode, HWND window)
{
    using namespace windows;
    library();
    // The loop runs over a snapshot of the chain, so unlinking and freeing one element in mode 1
    // does not disturb the walk to the others.
    for (const ChainElement& element : chain_of(window))
        if (!element.is_display_block())
            DEACTIVATECARD(mode, element.card(), window);
}

void ACTIVATECARD(HWND window, uint16_t mode, void* card)
{
    using namespace windows;
    library();
    auto design = card_of(card);
    if (!design || design->is_unknown() || !window)
        return;
    // The instance is looked up by the design's base, not by the card argument, so a card that
    // card_of followed is matched by what it resolved to.
    auto instance = find_instance(window, design->base());
    if (!instance)
        return;
    // Mode 2 makes the fields inert, mode 3 sets kActivatedMode3, and any other mode clears the
    // word to 0.
    instance->set_word(kInactivity, mode == 2 ? kFieldsInert : mode == 3 ? kActivatedMode3 : 0);
}

void* LC_LOCATE_WINDOW_CARD(void* card, HWND window)
{
    windows::library();
    auto instance = windows::find_instance(window, card);
    return instance ? instance->bytes() : nullptr;
}

// A new main window also becomes the current window.
HWND SET_TAVLIB_MAIN(HWND window)
{
    windows::LibraryState& lib = windows::library();
    lib.main_window = window;
    lib.current_window = window;
    return window;
}

HWND SET_TAVLIB_CURRENT(HWND window)
{
    windows::library().current_window = window;
    return window;
}

uint32_t SET_INTERNAL_FLAG(uint16_t index, uint16_t value)
{
    if (index == 0)
        windows::library().internal_flag0 = static_cast<uint8_t>(value & 0xFF);
    // The result packs the index in the low word and the value in the high word: for example,
    // index 0 with value 0x0105 gives 0x01050000. Only index 0 stores anything, and only the low
    // byte of the value.
    return static_cast<uint32_t>(index) | (static_cast<uint32_t>(value) << 16);
}

// Does nothing, and its argument is ignored.
void INITCARDPROCS(uint16_t) { }

} // extern "C"
