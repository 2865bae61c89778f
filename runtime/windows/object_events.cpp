#include "runtime/windows/object_events.h"

#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/library_state.h"

#include <cstring>

namespace windows {

using namespace cards;

uint8_t* event_link_of(HWND card_window)
{
    auto far = static_cast<uint32_t>(GetWindowLong(card_window, 4));
    if (!far || kernel::bytes_after(far) < event_link::kSize)
        return nullptr;
    return kernel::near_as<uint8_t>(far);
}

void write_event_link(uint8_t* link, uint8_t sub_kind, const ObjectRecord& object, const CardDesign& card, HWND control)
{
    if (!link)
        return;
    link[event_link::kSubKind] = sub_kind;
    put_u16(link + event_link::kObject, object.design_offset());
    put_u32(link + event_link::kCard, kernel::far_of(card.base()));
    put_u16(link + event_link::kControl, control);
    std::string_view name = card.name();
    std::memset(link + event_link::kName, 0, design::kNameSize);
    std::memcpy(link + event_link::kName, name.data(), std::min<size_t>(name.size(), design::kNameSize - 1));
}

namespace {

bool binding_answers(uint8_t flags, uint8_t bits)
{
    namespace eb = design::event_binding;
    if (flags & eb::kOnFocus)
        return bits & kGotFocus;
    if (bits & kGotFocus)
        return false;
    if (flags & (eb::kOnChange | eb::kOnDoubleClick))
        return bits & flags & (eb::kOnChange | eb::kOnDoubleClick);
    return true;
}

} // namespace

void run_object_events(
    uint8_t bits, HWND card_window, uint32_t cardfile, const ObjectRecord& object, const CardDesign& card)
{
    uintptr_t handle = cardfile == 0xFFFFFFFF ? UINTPTR_MAX : reinterpret_cast<uintptr_t>(kernel::near_of(cardfile));
    for (const Binding& binding : card.bindings()) {
        if (binding.type() != design::kEventBinding && binding.type() != design::kEventBindingAlt)
            continue;
        if (binding.target() != object.design_offset() || !binding_answers(binding.flags(), bits))
            continue;
        SendMessage(
            card_window, kRunBinding, binding.design_offset(), static_cast<LPARAM>(kernel::far_of(card.base())));
        uint8_t redisplay = binding.flags() & design::event_binding::kRedisplayMask;
        if (redisplay == 2) {
            auto address = static_cast<uint16_t>(kernel::far_of(object.bytes()) & 0xFFFF);
            DISPLAYCARDDESC(address, 2, 0, card.base(), handle, card_window, 0);
        } else if (redisplay == 3) {
            LibraryState& lib = library();
            DISPLAYCARD(lib.internal_flag0 ? 0 : 2, 0, card.base(), handle, card_window, 0);
            lib.internal_flag0 = 0;
        }
    }
}

} // namespace windows
