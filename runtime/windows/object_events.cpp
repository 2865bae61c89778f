/*
 * Gives the card windows the redraw that runs after an object's event bindings.
 * install_binding_redisplay registers redisplay_after_binding, which redraws either the object or
 * the whole card, depending on the binding's mode.
 */
#include "runtime/windows/object_events.h"

#include "platform/kernel/segments.h"
#include "runtime/tavlib.h"
#include "runtime/windows/library_state.h"

namespace windows {

using namespace cards;

namespace {

void redisplay_after_binding(
    uint8_t how, HWND card_window, uint32_t cardfile, const ObjectRecord& object, const CardDesign& card)
{
    uintptr_t handle = cardfile == 0xFFFFFFFF ? UINTPTR_MAX : reinterpret_cast<uintptr_t>(kernel::near_of(cardfile));
    if (how == 2) {
        auto address = static_cast<uint16_t>(kernel::far_of(object.bytes()) & 0xFFFF);
        DISPLAYCARDDESC(address, 2, 0, card.base(), handle, card_window, 0);
    } else if (how == 3) {
        LibraryState& lib = library();
        // A set internal_flag0 changes the first display argument from 2 to 0. It is cleared
        // afterwards, so only the next whole-card redisplay sees it.
        DISPLAYCARD(lib.internal_flag0 ? 0 : 2, 0, card.base(), handle, card_window, 0);
        lib.internal_flag0 = 0;
    }
}

} // namespace

void install_binding_redisplay() { card_windows::set_redisplay(redisplay_after_binding); }

} // namespace windows
