#include "shell/window_entries.h"

#include "platform/coding.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/designs/design_format.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_instance_format.h"
#include "shell/window_data_format.h"

#include <algorithm>
#include <vector>

namespace shell {

namespace {

namespace format = windows::instance_format;
namespace record = cards::design::card_record;

constexpr uint8_t kUnknownObject = 0;
constexpr size_t kDestroyProcedure = 0x0E;
constexpr size_t kCallerData = 0x12;
// A chain longer than this is damaged; the walk stops rather than run in a circle.
constexpr size_t kLongestChain = 4096;

uint16_t word_at(const uint8_t* bytes, size_t offset) { return coding::get_u16(bytes + offset); }

bool is_display_block(const uint8_t* element)
{
    return word_at(element, format::kFirstId) == format::kDisplayBlockMark;
}

uint8_t* card_of(const uint8_t* element) { return kernel::near_as<uint8_t>(coding::get_u32(element + format::kCard)); }

// The elements of the window's chain, first to last.
std::vector<uint8_t*> chain_of(HWND window)
{
    std::vector<uint8_t*> elements;
    auto* element = kernel::near_as<uint8_t>(static_cast<FarPtr>(GetWindowLong(window, window_data::kEntries)));
    while (element && elements.size() < kLongestChain) {
        elements.push_back(element);
        element = kernel::near_as<uint8_t>(coding::get_u32(element + format::kNext));
    }
    return elements;
}

// True when the card stands in a child window of its own.
bool in_own_child_window(const uint8_t* card)
{
    const uint8_t* rec = card + cards::design::kObjectsStart;
    return !(rec[record::kState] & record::kNoChildWindow) && word_at(rec, record::kChildWindow) != 0;
}

void destroy_display_objects(HWND window, uint8_t* block)
{
    uint16_t count = word_at(block, format::kEntryCount);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t* object = block + format::kBlockObjects + format::kDisplayObjectSize * i;
        if (object[0] != kUnknownObject)
            continue;
        if (auto* destroy
            = kernel::proc_of<void(HWND, HDC, void*, uint32_t)>(coding::get_u32(object + kDestroyProcedure)))
            destroy(window, 0, object, coding::get_u32(object + kCallerData));
    }
}

} // namespace

void paint_window_entries(HWND window, HDC dc)
{
    for (uint8_t* element : chain_of(window)) {
        if (is_display_block(element)) {
            DRAWWINDOWOBJECTS(window, element, dc);
            continue;
        }
        uint8_t* card = card_of(element);
        if (card && !in_own_child_window(card))
            DISPLAYCARD(1, 0, card, 0, window, dc);
    }
}

void destroy_window_entries(HWND window)
{
    // The chain told apart before anything goes: DESTROYCARD frees a card's own element, so the
    // display blocks are known by the list made now, never by reading an element a card took with it.
    std::vector<uint8_t*> cards, display_blocks;
    for (uint8_t* element : chain_of(window)) {
        if (is_display_block(element))
            display_blocks.push_back(element);
        else if (uint8_t* card = card_of(element); card && std::find(cards.begin(), cards.end(), card) == cards.end())
            cards.push_back(card);
    }
    // Cards first: DESTROYCARD walks the chain, which must not hold freed blocks yet.
    for (uint8_t* card : cards) {
        uint8_t* rec = card + cards::design::kObjectsStart;
        if (HWND child = word_at(rec, record::kChildWindow); child && IsChild(window, child)) {
            coding::put_u16(rec + record::kChildWindow, 0);
            rec[record::kState] = static_cast<uint8_t>(rec[record::kState] | record::kNoChildWindow);
        }
        DESTROYCARD(card, window);
    }
    for (uint8_t* element : display_blocks) {
        destroy_display_objects(window, element);
        TAVDEALLOC(element);
    }
    SetWindowLong(window, window_data::kEntries, 0);
}

std::optional<ControlObject> object_of_control(HWND window, HWND control)
{
    auto id = static_cast<uint16_t>(GetDlgCtrlID(control));
    for (uint8_t* element : chain_of(window)) {
        if (is_display_block(element))
            continue;
        uint16_t first = word_at(element, format::kFirstId);
        uint16_t count = word_at(element, format::kEntryCount);
        if (id < first || id > first + count - 1)
            continue;
        uint8_t* card = card_of(element);
        for (uint16_t k = 0; card && k < count; ++k) {
            const uint8_t* entry = element + format::kHeaderSize + format::kEntrySize * k;
            if (word_at(entry, format::kEntryWindow) == control)
                return ControlObject { card, card + word_at(entry, format::kEntryObject),
                    coding::get_u32(element + format::kCardfile) };
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace shell
