// What the program's card window calls for its object controls: PROCESSCARDOBJECT for their command
// notifications (clicks change variables and run events), DRAWCARDOBJECT for owner-drawn ones, and
// GET_CHOSEN_LINK for the card link that was clicked last.
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/cardfile/handle_format.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/card_display.h"
#include "runtime/windows/library_state.h"
#include "runtime/windows/object_events.h"

#include <cstring>
#include <string>

namespace windows {

using namespace cards;
using namespace instance_format;
namespace lf = tav::list_format;

namespace {

// Uses `given` as the event link only when at least event_link::kSize bytes follow its far
// address; otherwise it falls back to the card window's own link. Returns the link's sub-kind
// byte, or 0 when no link is found.
uint8_t link_or_window(void* given, HWND card_window, uint8_t*& link)
{
    link = given && kernel::bytes_after(kernel::far_of(given)) >= event_link::kSize ? static_cast<uint8_t*>(given)
                                                                                    : event_link_of(card_window);
    return link ? link[event_link::kSubKind] : 0;
}

// Width in bytes of one list item: 2 for kNumber32767, 8 for kDecimal and 4 for every other kind.
// With 4-byte numbers, for example, item 2 starts at byte 8.
size_t item_width(uint8_t kind) { return kind == design::kNumber32767 ? 2 : kind == design::kDecimal ? 8 : 4; }

// The byte offset of item `index` among a list's items.
uint16_t item_offset(const ObjectRecord& o, std::span<uint8_t> list, uint16_t index)
{
    if (o.kind() != design::kText)
        return static_cast<uint16_t>(index * item_width(o.kind()));
    // The caller only calls this once the list holds a full header. Without that, `list.size() -
    // kHeaderSize` would wrap around. `used` is clamped to the bytes actually present.
    size_t used = std::min<size_t>(list.size() - lf::kHeaderSize, get_u16(list.data() + lf::kUsedBytes));
    const uint8_t* items = list.data() + lf::kHeaderSize;
    size_t at = 0;
    // A text item's offset is the byte just after its index-th carriage return. For "ab\rcd\r" and
    // index 1, the CR at byte 2 makes `seen` 1 and the loop returns 3. If the list holds fewer
    // items, `used` is returned.
    for (uint16_t seen = 0; seen < index && at < used; ++at)
        if (items[at] == lf::kCarriageReturn)
            ++seen;
    return static_cast<uint16_t>(at);
}

// An editable combo box's typed text becomes the list's first item, unless an item has that text.
void take_typed_text(HWND combo, const LocatedControl& at)
{
    // Reads at most 255 characters. An empty box changes nothing.
    char text[256] {};
    if (GetWindowText(combo, text, sizeof text) <= 0)
        return;
    // The text is copied into TAVALLOC memory so that its far address can be passed as lParam to
    // the combo messages. Every path after this allocation frees the copy.
    auto* far_text = static_cast<char*>(TAVALLOC(sizeof text));
    if (!far_text)
        return;
    std::memcpy(far_text, text, sizeof text);
    LPARAM far = static_cast<LPARAM>(kernel::far_of(far_text));
    LRESULT found = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), far);
    // An exact match just selects the existing item, and the list is left unchanged.
    if (found != CB_ERR) {
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
        TAVDEALLOC(far_text);
        return;
    }
    std::span<uint8_t> list = list_bytes(at.card, at.object);
    uint8_t kind = at.object.kind();
    // The type word carries the item kind in its low byte and 2 in its high byte.
    auto type_word = static_cast<uint16_t>(kind | (2 << 8));
    uint16_t capacity = kind == design::kText ? at.object.kind_word() : at.object.list_capacity();
    // The typed item is inserted at position 1, the first item, and only if the list has a header
    // and the insert succeeds; otherwise the combo box is left alone too.
    if (list.size() >= lf::kHeaderSize && INSERT_LIST_ITEM(type_word, capacity, list.data(), 1)) {
        uint8_t number[8] {};
        const void* value = far_text;
        if (kind != design::kText) {
            // Number kinds convert the text into an item of `item_width` bytes before it is
            // stored.
            STRING2NUMBER(static_cast<uint16_t>(kind | (item_width(kind) << 8)), number, far_text);
            value = number;
        }
        REPLACE_LIST_VAR(value, type_word, capacity, list.data(), 1);
        SendMessage(combo, CB_INSERTSTRING, 0, far);
        SendMessage(combo, CB_SETCURSEL, 0, 0);
    }
    TAVDEALLOC(far_text);
}

// Notification codes for list boxes and combo boxes. Both use 1 for a selection change and 2 for a
// double-click. Gaining focus is 3 in a combo box and 4 in a list box, and losing focus is 4 and
// 5. Losing focus also takes the selection.
struct ListNote {
    bool combo;
    uint16_t code;
    bool takes_selection() const { return code == 1 || code == 2 || code == (combo ? 4 : 5); }
    bool focus_gained() const { return code == (combo ? 3 : 4); }
    bool lost_focus() const { return code == (combo ? 4 : 5); }
};

int16_t process_list(const LocatedControl& at, HWND control, uint16_t code, uint8_t* link)
{
    ListNote note { static_cast<bool>(at.object.options() & design::kDropDown), code };
    // Inert fields ignore every notification and return 0.
    if (at.instance.inactivity() & kFieldsInert)
        return 0;
    if (note.focus_gained()) {
        run_object_events(kGotFocus, at.card_window, at.instance.cardfile(), at.object, at.card);
        return 0;
    }
    if (!note.takes_selection())
        return 0;
    bool editable = note.combo && !(at.object.options() & design::kShownAsList);
    // The typed text is taken in before the current selection is read, so that CB_GETCURSEL
    // already sees the item inserted at 0.
    if (editable && note.lost_focus())
        take_typed_text(control, at);
    LRESULT current = SendMessage(control, note.combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // No selection (a negative result) is recorded as index 0. A combo box has no top index, so it
    // uses the current index for both.
    auto cur = static_cast<uint16_t>(current < 0 ? 0 : current);
    auto top = note.combo ? cur : static_cast<uint16_t>(SendMessage(control, LB_GETTOPINDEX, 0, 0));
    std::span<uint8_t> list = list_bytes(at.card, at.object);
    bool changed = false;
    if (list.size() >= lf::kHeaderSize) {
        // Whether the current index moved decides whether the events get kChanged.
        changed = get_u16(list.data() + lf::kCurrentIndex) != cur;
        put_u16(list.data() + lf::kCurrentIndex, cur);
        put_u16(list.data() + lf::kTopIndex, top);
        put_u16(list.data() + lf::kCurrentOffset, item_offset(at.object, list, cur));
        put_u16(list.data() + lf::kTopOffset, item_offset(at.object, list, top));
    }
    // A double-click ends the editing only when the object has kEnterEnds. The end is posted, so
    // it runs after these events.
    if (code == 2 && (at.object.options() & design::kEnterEnds)) {
        write_event_link(link, event_link::kObjectChosen, at.object, at.card, 0);
        PostMessage(at.card_window, card_windows::private_message::kEndInput, 0, 0);
    }
    uint8_t bits
        = note.lost_focus() ? 0 : static_cast<uint8_t>((changed ? kChanged : 0) | (code == 2 ? kDoubleClick : 0));
    run_object_events(bits, at.card_window, at.instance.cardfile(), at.object, at.card);
    // While a field keeps the focus, a selection change hands the focus back to the control whose
    // handle is stored in the link.
    if (link && link[event_link::kSubKind] == event_link::kFieldKeepsFocus && code == 1)
        SetFocus(get_u16(link + event_link::kControl));
    return 1;
}

HWND box_window(const LocatedControl& at, uint16_t box)
{
    for (size_t k = 0; k < at.instance.entry_count(); ++k) {
        const uint8_t* e = at.instance.entry(k);
        if (get_u16(e + kEntryObject) == at.object.design_offset() && get_u16(e + kEntryBox) == box)
            return get_u16(e + kEntryWindow);
    }
    return 0;
}

void set_box(const LocatedControl& at, uint16_t box, bool checked)
{
    HWND control = box_window(at, box);
    if (!control)
        return;
    // For transparent boxes, the box's screen rectangle is mapped into the parent's client
    // coordinates, and that area of the parent is invalidated without erasing, before the check
    // state changes.
    if (at.object.options() & design::kTransparent) {
        RECT r {};
        GetWindowRect(control, &r);
        POINT corners[2] { { r.left, r.top }, { r.right, r.bottom } };
        MapWindowPoints(0, GetParent(control), corners, 2);
        RECT area { corners[0].x, corners[0].y, corners[1].x, corners[1].y };
        InvalidateRect(GetParent(control), &area, 0);
    }
    SendMessage(control, BM_SETCHECK, checked ? 1 : 0, 0);
}

int16_t process_check_box(const LocatedControl& at, uint16_t code)
{
    // An inert group returns 1 and changes neither its variable nor its boxes.
    if (at.instance.inactivity() & kFieldsInert)
        return 1;
    if (code != BN_CLICKED)
        return 0;
    std::span<uint8_t> value = at.card.variable(at.object);
    uint16_t k = at.box;
    bool radio = !(at.object.flags() & design::kCheckBoxes);
    LibraryState& lib = library();
    // Box numbers start at 1, so box 0, like an empty variable, is handled without effect.
    if (value.empty() || k == 0)
        return 1;
    // Resetting current_object means only the first such click is dropped; later clicks on the
    // same group count.
    if (radio && value[0] == 0 && lib.current_object == kernel::far_of(at.object.bytes())) {
        // The click the system sends when the focus reaches a radio button.
        lib.current_object = 0xFFFFFFFF;
        return 1;
    }
    if (!radio) {
        // Check boxes use one bit per box: box k is bit (k-1) % 8 of byte (k-1) / 8. Box 9, for
        // example, is bit 0 of byte 1.
        size_t byte = (k - 1u) / 8;
        if (byte < value.size()) {
            value[byte] = static_cast<uint8_t>(value[byte] ^ (1u << ((k - 1u) % 8)));
            set_box(at, k, value[byte] >> ((k - 1u) % 8) & 1);
        }
    } else if (value[0] == k) {
        if (at.object.flags() & design::kFlag08) {
            value[0] = 0;
            set_box(at, k, false);
        }
    } else {
        // The previous choice is unchecked only when it is a valid box of this group.
        if (value[0] >= 1 && value[0] <= at.object.boxes_in_group())
            set_box(at, value[0], false);
        value[0] = static_cast<uint8_t>(k);
        set_box(at, k, true);
    }
    // The events run after every counted click, including a repeat click that left a radio group
    // unchanged.
    run_object_events(kChanged, at.card_window, at.instance.cardfile(), at.object, at.card);
    return 1;
}

int16_t process_button(const LocatedControl& at, uint8_t* link)
{
    bool is_link = at.object.kind() == design::kCardLink;
    if (at.instance.inactivity() & (is_link ? kLinksInert : kButtonsInert))
        return 1;
    // A push button whose variable offset has 1 in its low byte ends the editing as kEnded,
    // without an object.
    bool closes = !is_link && (at.object.variable_offset() & 0xFF) == 1;
    if (is_link) {
        std::span<uint8_t> value = at.card.variable(at.object);
        LibraryState& lib = library();
        // The chosen link is cleared first, so a shorter link value leaves zeros after it.
        lib.chosen_link.fill(0);
        if (!value.empty())
            std::memcpy(lib.chosen_link.data(), value.data(), std::min(value.size(), lib.chosen_link.size()));
    }
    write_event_link(link, closes ? event_link::kEnded : event_link::kObjectChosen, at.object, at.card, 0);
    run_object_events(kChanged, at.card_window, at.instance.cardfile(), at.object, at.card);
    // Without kInitialValue, the end of the editing is posted after the events run. With it, the
    // editing goes on.
    if (!(at.object.flags() & design::kInitialValue))
        PostMessage(at.card_window, card_windows::private_message::kEndInput, 0, 0);
    return 1;
}

bool cardfile_is_open(const ChainElement& instance)
{
    auto* handle = static_cast<uint8_t*>(cardfile_pointer(instance.cardfile()));
    // A cardfile counts as open when its handle has at least 4 bytes and neither of its first two
    // words is 0xFFFF.
    return handle && kernel::bytes_after(kernel::far_of(handle)) >= 4 && get_u16(handle) != 0xFFFF
        && get_u16(handle + 2) != 0xFFFF;
}

} // namespace

} // namespace windows

extern "C" {

int16_t PROCESSCARDOBJECT(HWND card_window, uint16_t id, uint16_t code, HWND control, void* event_link)
{
    using namespace windows;
    library();
    // Unknown control identifiers return 0.
    auto at = locate_identifier(card_window, id);
    if (!at)
        return 0;
    uint8_t* link = nullptr;
    link_or_window(event_link, card_window, link);
    uint8_t kind = at->object.kind();
    if (kind == design::kPicture) {
        // A picture only takes a new image when its state bits are clear, its cardfile is open and
        // its fields are not inert. It returns 1 in every case.
        if ((at->object.flags() & design::kStateMask) == 0 && cardfile_is_open(at->instance)
            && !(at->instance.inactivity() & kFieldsInert)) {
            std::span<uint8_t> value = at->card.variable(at->object);
            uint32_t number = value.size() >= 4 ? get_u32(value.data()) : 0;
            // The stored image number is passed in and receives the new number. It is written back
            // and the control repainted only when ADD_CARD_IMAGE succeeds.
            if (value.size() >= 4
                && ADD_CARD_IMAGE(card_window, at->card.base(), at->object.bytes(), &number,
                    cardfile_pointer(at->instance.cardfile()))) {
                put_u32(value.data(), number);
                // A control handle of 0 falls back to the window recorded in the instance entry.
                InvalidateRect(control ? control : get_u16(at->entry + kEntryWindow), nullptr, 1);
            }
        }
        return 1;
    }
    // Only lists shown as a drop-down or as a list box take the list path. Other kinds return 0.
    if (kind >= design::kNumber2Billion && kind <= design::kText && at->object.is_list()
        && (at->object.options() & (design::kDropDown | design::kShownAsList)))
        return process_list(*at, control ? control : get_u16(at->entry + kEntryWindow), code, link);
    if (kind == design::kCheckBoxGroup)
        return process_check_box(*at, code);
    if (kind == design::kCardLink || kind == design::kPushButton)
        return process_button(*at, link);
    return 0;
}

// The chosen link holds an 8-byte card id followed by its text. Either pointer may be null.
void GET_CHOSEN_LINK(uint8_t* card_id, char* text)
{
    const auto& link = windows::library().chosen_link;
    if (card_id)
        std::memcpy(card_id, link.data(), 8);
    if (text) {
        size_t n = 0;
        // At most 79 characters are copied and then terminated, so `text` needs room for 80 bytes.
        while (n < 79 && link[8 + n])
            ++n;
        std::memcpy(text, link.data() + 8, n);
        text[n] = 0;
    }
}

} // extern "C"
