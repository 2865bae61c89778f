/*
 * Reads a card window's records to serve an edit control. walk_instances follows the chain of card
 * instances that starts at window word 0 and continues through each record's next pointer. It
 * skips display blocks and records of other cards. It stops when a visitor returns true, when a
 * record is shorter than its head, when the pointer is zero or after 4096 steps.
 * instance_inactivity and card_object_window are built on this walk. The event link comes from
 * window word 4, or from the main window's when that is zero. Matching event bindings are each
 * sent to the card window to run.
 */
#include "runtime/edit/card_services.h"

#include "platform/ascii.h"
#include "platform/coding.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/edit/edit_format.h"

#include <cstring>
#include <string_view>

namespace edit {

using namespace coding;

namespace {

// Card instance in the chain of window word 0 (the card display's layout).
constexpr size_t kNext = 0x04;
constexpr size_t kFirstId = 0x08;
constexpr size_t kEntryCount = 0x0A;
constexpr size_t kInstanceCard = 0x0C;
constexpr size_t kInactivity = 0x16;
constexpr size_t kInstanceHead = 0x20;
constexpr size_t kEntrySize = 10;
constexpr uint16_t kDisplayBlock = 0xFFFF;
// This bound ends the walk even if the chain loops back on itself.
constexpr int kLongestChain = 4096;

template<typename Visit>
void walk_instances(HWND window, const void* card, Visit visit)
{
    FarPtr far = static_cast<FarPtr>(GetWindowLong(window, 0));
    FarPtr card_far = kernel::far_of(card);
    for (int i = 0; far && i < kLongestChain; ++i) {
        uint32_t room = kernel::bytes_after(far);
        if (room < kInstanceHead)
            return;
        auto* p = static_cast<uint8_t*>(kernel::near_of(far));
        // A record whose first id is the display marker belongs to the card display, not to a card
        // instance.
        if (get_u16(p + kFirstId) != kDisplayBlock && get_u32(p + kInstanceCard) == card_far)
            if (visit(p, room))
                return;
        far = get_u32(p + kNext);
    }
}

} // namespace

HWND card_window_of(HWND control)
{
    HWND parent = GetParent(control);
    char name[16] {};
    // Only the first five characters of the zero-filled class name are compared, so any class
    // beginning with "TavEW" qualifies.
    if (parent && GetClassName(parent, name, sizeof name)
        && ascii::equal_ignoring_case(std::string_view(name, 5), "TavEW"))
        return GetParent(parent);
    return parent;
}

uint16_t instance_inactivity(HWND card_window, const void* card)
{
    uint16_t state = 0;
    if (card_window)
        walk_instances(card_window, card, [&](uint8_t* p, uint32_t) {
            state = get_u16(p + kInactivity);
            return true;
        });
    return state;
}

HWND card_object_window(HWND card_window, const void* card, uint16_t object_offset)
{
    HWND found = 0;
    walk_instances(card_window, card, [&](uint8_t* p, uint32_t room) {
        uint32_t count = get_u16(p + kEntryCount);
        // Entries are 10 bytes each and follow the 0x20-byte head. The loop stops at the entry
        // count or at the block's end. A room of 0x48 allows entries 0 to 3, since 0x20 + 4 × 10 =
        // 0x48.
        for (uint32_t k = 0; k < count && kInstanceHead + (k + 1) * kEntrySize <= room; ++k) {
            uint8_t* e = p + kInstanceHead + k * kEntrySize;
            // Word 4 of an entry holds the object's design offset and word 0 holds its control. An
            // entry without a control is skipped.
            if (get_u16(e + 4) == object_offset && get_u16(e)) {
                found = static_cast<HWND>(get_u16(e));
                return true;
            }
        }
        return false;
    });
    return found;
}

uint8_t* event_link_of(HWND card_window)
{
    if (!card_window)
        return nullptr;
    auto far = static_cast<FarPtr>(GetWindowLong(card_window, 4));
    if (!far) {
        auto main = static_cast<HWND>(SendMessage(card_window, format::kMainWindow, 0, 0));
        if (main && IsWindow(main))
            far = static_cast<FarPtr>(GetWindowLong(main, 4));
    }
    // The link must hold all 25 bytes that write_event_link fills in.
    if (!far || kernel::bytes_after(far) < link::kSize)
        return nullptr;
    return static_cast<uint8_t*>(kernel::near_of(far));
}

void write_event_link(
    uint8_t* l, uint8_t sub_kind, const cards::ObjectRecord& object, const cards::CardDesign& card, HWND control)
{
    if (!l)
        return;
    l[link::kSubKind] = sub_kind;
    put_u16(l + link::kObject, object.design_offset());
    put_u32(l + link::kCard, kernel::far_of(card.base()));
    put_u16(l + link::kControl, control);
    // Up to 15 name bytes go into the 16-byte field after it is zeroed, so the name always ends in
    // a zero.
    std::memset(l + link::kName, 0, 16);
    std::string_view name = card.name();
    std::memcpy(l + link::kName, name.data(), std::min<size_t>(name.size(), 15));
}

void run_object_events(uint8_t bits, HWND card_window, const cards::ObjectRecord& object, const cards::CardDesign& card)
{
    namespace d = cards::design;
    for (const cards::Binding& b : card.bindings()) {
        if ((b.type() != d::kEventBinding && b.type() != d::kEventBindingAlt) || b.target() != object.design_offset())
            continue;
        uint8_t flags = b.flags();
        // A focus binding runs only on a focus event, and no other binding runs on one. A binding
        // with any of the bits 0x14 runs when an event bit matches one of them. A binding with
        // none of these runs on every other event. For example, flags 0x04 with kEventChanged
        // runs, and flags 0x04 with kEventFocus does not.
        bool runs = (flags & d::event_binding::kOnFocus) ? (bits & kEventFocus) != 0
            : (bits & kEventFocus)                       ? false
            : (flags & 0x14)                             ? (bits & flags & 0x14) != 0
                                                         : true;
        if (runs)
            SendMessage(
                card_window, format::kRunBinding, b.design_offset(), static_cast<LPARAM>(kernel::far_of(card.base())));
    }
}

void focus_card_object(HWND control)
{
    if (control)
        SetFocus(control);
}

} // namespace edit
