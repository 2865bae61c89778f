/*
 * Connects the controls of a card to the card window that shows them. Each card window keeps an
 * event link in far memory through window word 4, and controls fill it with write_event_link,
 * falling back to the main window's link that the card window names on request. run_object_events
 * walks the card's event bindings for one object and asks the card window, by message, to run each
 * matching procedure. It then calls the redisplay hook installed by set_redisplay, if any.
 * card_window_of climbs past a card's own child window so that events reach the card window
 * itself.
 */
#include "runtime/card_windows/card_events.h"

#include "platform/ascii.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"

#include <cstring>
#include <string_view>

namespace card_windows {

using namespace cards;

namespace {

Redisplay g_redisplay = nullptr;

} // namespace

uint8_t* event_link_of(HWND card_window)
{
    if (!card_window)
        return nullptr;
    // Window word 4 holds a far pointer, and it counts only when at least the 25 link bytes lie
    // after it in its segment; a zero word means no link.
    auto far = static_cast<uint32_t>(GetWindowLong(card_window, 4));
    if (!far || kernel::bytes_after(far) < event_link::kSize)
        return nullptr;
    return kernel::near_as<uint8_t>(far);
}

uint8_t* event_link_or_main(HWND card_window)
{
    if (uint8_t* link = event_link_of(card_window))
        return link;
    if (!card_window)
        return nullptr;
    auto main = static_cast<HWND>(SendMessage(card_window, card_windows::private_message::kMainWindow, 0, 0));
    return main && IsWindow(main) ? event_link_of(main) : nullptr;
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
    // The name field is zero-filled first and gets at most kNameSize - 1 bytes, so a long card
    // name is cut and the field always ends with a zero.
    std::memcpy(link + event_link::kName, name.data(), std::min<size_t>(name.size(), design::kNameSize - 1));
}

HWND card_window_of(HWND control)
{
    HWND parent = GetParent(control);
    char name[16] {};
    // Only the first five characters of the class name are compared, ignoring case; the buffer
    // starts zeroed, so a shorter class name compares its zeros and fails.
    if (parent && GetClassName(parent, name, sizeof name)
        && ascii::equal_ignoring_case(std::string_view(name, 5), "TavEW"))
        return GetParent(parent);
    return parent;
}

bool binding_answers(uint8_t flags, uint8_t bits)
{
    namespace eb = design::event_binding;
    // A focus binding answers only focus events, and every other binding ignores them; change or
    // double-click bindings need one of their own bits in `bits`; a binding with none of these
    // flags answers every non-focus event.
    if (flags & eb::kOnFocus)
        return bits & kGotFocus;
    if (bits & kGotFocus)
        return false;
    if (flags & (eb::kOnChange | eb::kOnDoubleClick))
        return bits & flags & (eb::kOnChange | eb::kOnDoubleClick);
    return true;
}

void run_object_events(
    uint8_t bits, HWND card_window, uint32_t cardfile, const ObjectRecord& object, const CardDesign& card)
{
    for (const Binding& binding : card.bindings()) {
        if (binding.type() != design::kEventBinding && binding.type() != design::kEventBindingAlt)
            continue;
        if (binding.target() != object.design_offset() || !binding_answers(binding.flags(), bits))
            continue;
        SendMessage(card_window, card_windows::private_message::kRunProcedure, binding.design_offset(),
            static_cast<LPARAM>(kernel::far_of(card.base())));
        uint8_t redisplay = binding.flags() & design::event_binding::kRedisplayMask;
        if (redisplay && g_redisplay)
            g_redisplay(redisplay, card_window, cardfile, object, card);
    }
}

void set_redisplay(Redisplay redisplay) { g_redisplay = redisplay; }

} // namespace card_windows
