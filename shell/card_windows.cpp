#include "shell/card_windows.h"

#include "platform/coding.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/designs/design_format.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_instance_format.h"
#include "shell/card_scrolling.h"
#include "shell/event_link_format.h"
#include "shell/program_values.h"
#include "shell/window_classes.h"
#include "shell/window_data_format.h"
#include "shell/window_stack.h"

#include <algorithm>

namespace shell {

namespace {

namespace design = cards::design;
namespace record = cards::design::card_record;
namespace instance = windows::instance_format;

// Display options of the run time's card display that SHOW_CARD's flags ask for.
constexpr uint16_t kDisplayShowEmptyLinks = 0x0001;
constexpr uint16_t kDisplayHideButtons = 0x0020;

// EDITCARD flags that RUN_CARD makes.
constexpr uint16_t kInputFromOption2 = 0x0001;
constexpr uint16_t kInputFromOption4 = 0x0008;
constexpr uint16_t kInputFromFlag2 = 0x0400;
constexpr uint16_t kInputMenuKeys = 0x0800;

constexpr size_t kCardWithRecord = design::kObjectsStart + design::kObjectSize;

uint8_t* card_record_of(uint8_t* card) { return card + design::kObjectsStart; }

uint16_t word_at(const uint8_t* bytes, size_t offset) { return coding::get_u16(bytes + offset); }
void set_word(uint8_t* bytes, size_t offset, int value)
{
    coding::put_u16(bytes + offset, static_cast<uint16_t>(value));
}

struct CardSize {
    int16_t width = 0;
    int16_t height = 0;
};

// The card's size in pixels; a card in line units has its height divided by the scaling divisor.
CardSize card_size(uint8_t* card)
{
    uint8_t* rec = card_record_of(card);
    auto width = static_cast<int16_t>(word_at(rec, record::kWidth));
    auto height = static_cast<int16_t>(word_at(rec, record::kHeight));
    if (card[0] & design::kLineUnits)
        height = static_cast<int16_t>(height / std::max<uint16_t>(program_values().display.scaling_divisor, 1));
    return { width, height };
}

void set_origin(uint8_t* card, int x, int y)
{
    set_word(card, design::kOriginX, x);
    set_word(card, design::kOriginY, y);
}

// The child window the card has in the current window, or 0.
HWND own_child_of(uint8_t* card, HWND window)
{
    uint8_t* rec = card_record_of(card);
    HWND child = word_at(rec, record::kChildWindow);
    if ((rec[record::kState] & record::kNoChildWindow) || !child || !IsWindow(child) || GetParent(child) != window)
        return 0;
    return child;
}

HWND create_child(uint8_t* card, void* object_link, HWND window, int16_t left, int16_t top, CardSize size, bool border)
{
    // The child keeps its card and object link from the creation record.
    auto* create = static_cast<uint8_t*>(TAVALLOC(8));
    if (!create)
        return 0;
    coding::put_u32(create, kernel::far_of(card));
    coding::put_u32(create + 4, object_link ? kernel::far_of(object_link) : 0);
    // The child paints the card window's background itself rather than showing the window through: the
    // look is the same, and the card's controls inside it stay out of the window's painting.
    DWORD style = WS_CHILD | WS_VISIBLE | (border ? WS_BORDER : 0);
    HWND child = CreateWindow(
        kVariantClass, "", style, left, top, size.width, size.height, window, 0, program_values().instance, create);
    TAVDEALLOC(create);
    return child;
}

// Step 3 of showing: the card's own child window, placed, sized and given the scroll bars it needs. The
// card stands at the child's top left, moved by the scroll positions.
HWND place_in_own_window(uint8_t* card, int16_t flags, void* object_link, HWND window, const RECT& asked)
{
    bool border = card[0] & design::kOwnChildWindow;
    CardSize card_pixels = card_size(card);
    CardSize window_size = card_pixels;
    if (flags & show_flags::kOwnWindow) {
        window_size
            = { static_cast<int16_t>(asked.right - asked.left), static_cast<int16_t>(asked.bottom - asked.top) };
    } else if (border) {
        // Sized to the card, the border comes on top, so that a card that fits needs no scroll bars.
        window_size.width = static_cast<int16_t>(window_size.width + 2 * GetSystemMetrics(SM_CXBORDER));
        window_size.height = static_cast<int16_t>(window_size.height + 2 * GetSystemMetrics(SM_CYBORDER));
    }
    HWND child = own_child_of(card, window);
    if (child) {
        MoveWindow(child, asked.left, asked.top, window_size.width, window_size.height, 1);
    } else {
        // A card shown in the window itself before has its controls there; they are made again in the
        // child window.
        if (LC_LOCATE_WINDOW_CARD(card, window))
            DEACTIVATECARD(1, card, window);
        child = create_child(card, object_link, window, asked.left, asked.top, window_size, border);
    }
    if (!child)
        return 0;
    uint8_t* rec = card_record_of(card);
    set_word(rec, record::kChildWindow, child);
    rec[record::kState] = static_cast<uint8_t>(rec[record::kState] & ~record::kNoChildWindow);
    set_word(rec, record::kScrollWidth, card_pixels.width);
    set_word(rec, record::kScrollHeight, card_pixels.height);
    fit_scroll_bars(
        child, card_pixels.width, card_pixels.height, flags < 0 ? ScrollPositions::Keep : ScrollPositions::Restart);
    int16_t x = GetScrollPos(child, SB_HORZ);
    int16_t y = GetScrollPos(child, SB_VERT);
    RECT client {};
    GetClientRect(child, &client);
    set_word(rec, record::kScrollX, x);
    set_word(rec, record::kScrollY, y);
    set_word(rec, record::kVisibleWidth, client.right);
    set_word(rec, record::kVisibleHeight, client.bottom);
    set_origin(card, -x, -y);
    return child;
}

// Step 4: the card drawn into the window itself; a child window it had is removed with its controls.
void place_in_window(uint8_t* card, HWND window, const RECT& asked)
{
    uint8_t* rec = card_record_of(card);
    if (word_at(rec, record::kChildWindow) && !(rec[record::kState] & record::kNoChildWindow)) {
        DEACTIVATECARD(1, card, window);
        if (HWND child = word_at(rec, record::kChildWindow); IsWindow(child) && GetParent(child) == window)
            DestroyWindow(child);
    }
    set_word(rec, record::kChildWindow, 0);
    rec[record::kState] = static_cast<uint8_t>(rec[record::kState] | record::kNoChildWindow);
    CardSize size = card_size(card);
    set_word(rec, record::kScrollX, 0);
    set_word(rec, record::kScrollY, 0);
    set_word(rec, record::kVisibleWidth, size.width);
    set_word(rec, record::kVisibleHeight, size.height);
    set_origin(card, asked.left, asked.top);
}

uint16_t display_options(int16_t flags)
{
    uint16_t options = 0;
    if (flags & show_flags::kHideButtons)
        options |= kDisplayHideButtons;
    if (flags & show_flags::kShowEmptyLinks)
        options |= kDisplayShowEmptyLinks;
    return options;
}

uint16_t input_flags(uint16_t flags, uint16_t options)
{
    auto input = static_cast<uint16_t>(options & ~(0x04 | 0x02));
    input |= (options & 0x04) ? kInputFromOption4 : 0;
    input |= (options & 0x02) ? kInputFromOption2 : 0;
    input |= (flags & 0x02) ? kInputFromFlag2 : 0;
    input |= (flags & 0x04) ? kInputMenuKeys : 0;
    return input;
}

} // namespace

uint8_t* card_to_show(void* card)
{
    // A card lies in registered memory (a block of the run time, a loaded resource, the program's data),
    // which bounds what may be read of it.
    auto room = [](const uint8_t* bytes) { return bytes ? kernel::bytes_after(kernel::far_of(bytes)) : 0; };
    auto* bytes = static_cast<uint8_t*>(card);
    if (room(bytes) >= design::kUnknownCardSize && (word_at(bytes, design::kFlags) & design::kUnknownCard))
        bytes = kernel::near_as<uint8_t>(coding::get_u32(bytes + design::kUnknownTarget));
    if (room(bytes) < kCardWithRecord || (word_at(bytes, design::kFlags) & design::kUnknownCard))
        return nullptr;
    return bytes;
}

void follow_scroll_position(HWND child)
{
    auto* card = kernel::near_as<uint8_t>(static_cast<FarPtr>(GetWindowLong(child, window_data::kChildCard)));
    card = card_to_show(card);
    if (!card)
        return;
    int16_t x = GetScrollPos(child, SB_HORZ);
    int16_t y = GetScrollPos(child, SB_VERT);
    uint8_t* rec = card_record_of(card);
    set_word(rec, record::kScrollX, x);
    set_word(rec, record::kScrollY, y);
    set_origin(card, -x, -y);
    // The controls moved with the window's contents; the card's instance learns where they stand now.
    if (auto* shown = static_cast<uint8_t*>(LC_LOCATE_WINDOW_CARD(card, GetParent(child)))) {
        set_word(shown, instance::kOriginX, -x);
        set_word(shown, instance::kOriginY, -y);
        set_word(shown, instance::kRight, -x + word_at(rec, record::kVisibleWidth));
        set_word(shown, instance::kBottom, -y + word_at(rec, record::kVisibleHeight));
    }
}

} // namespace shell

using namespace shell;

void SHOW_CARD(void* card, int16_t flags, void* object_link, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    uint8_t* shown = card_to_show(card);
    HWND window = current_window();
    if (!shown || !window)
        return;
    RECT asked { left, top, right, bottom };
    HWND drawn_in = window;
    if ((flags & show_flags::kOwnWindow) || (shown[0] & design::kOwnChildWindow)) {
        drawn_in = place_in_own_window(shown, flags, object_link, window, asked);
        if (!drawn_in)
            return;
    } else {
        place_in_window(shown, window, asked);
    }
    uintptr_t cardfile = (flags & show_flags::kWithObjectLink) ? reinterpret_cast<uintptr_t>(object_link) : 0;
    DISPLAYCARD(0, display_options(flags), shown, cardfile, window, 0);
    if (drawn_in != window) {
        InvalidateRect(drawn_in, nullptr, 1);
        return;
    }
    CardSize size = card_size(shown);
    RECT area { left, top, static_cast<int16_t>(left + size.width), static_cast<int16_t>(top + size.height) };
    InvalidateRect(window, &area, 1);
}

void ACTIVATE_CARD(void* card, uint16_t activation, uint16_t show, int16_t display_flags, void* object_link,
    int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (show & 0x01)
        SHOW_CARD(card, display_flags, object_link, left, top, right, bottom);
    uint8_t* shown = card_to_show(card);
    if (shown && current_window())
        ACTIVATECARD(current_window(), activation, shown);
}

void RUN_CARD(void* card, uint16_t show, uint16_t flags, uint16_t options, void* object_link, uint8_t* event_link,
    int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (!event_link)
        return;
    uint8_t* shown = card_to_show(card);
    HWND window = current_window();
    if (shown && window) {
        if (show & 0x01)
            SHOW_CARD(shown, static_cast<int16_t>((options & ~0x04) | show_flags::kWithObjectLink), object_link, left,
                top, right, bottom);
        else
            object_link = nullptr;
    }
    if (!shown || !window || !LC_LOCATE_WINDOW_CARD(shown, window)) {
        event_link[event_link::kSubKind] = event_link::kNoCard;
        return;
    }
    EDITCARD(window, input_flags(flags, options), shown, object_link, event_link);
}
