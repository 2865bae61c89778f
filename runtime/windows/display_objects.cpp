// Adding and removing display objects: each new object removes the older ones it covers, and goes
// into the last element of the window's chain when that is a display-object block, so that it is
// painted over what was shown before it.
#include "runtime/windows/display_objects.h"

#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/library_state.h"

#include <cstring>
#include <type_traits>

namespace windows {

using namespace cards;
using namespace instance_format;
namespace dobj = display_object;

namespace {

// Object k starts after the block's fixed header: kBlockObjects bytes, plus kDisplayObjectSize
// bytes for each earlier object. Nothing here checks k, so callers keep it below object_count.
uint8_t* object_at(const ChainElement& block, size_t k)
{
    return block.bytes() + kBlockObjects + kDisplayObjectSize * k;
}

// Objects the block holds (never more than its block has room for).
uint16_t object_count(const ChainElement& block)
{
    // The stored count is capped by how many whole objects fit after the header in the memory
    // reported for the block's far address. For example, 544 bytes with a 32-byte header and
    // 32-byte objects fit (544 − 32) / 32 = 16 objects, so a larger count word still yields 16.
    uint32_t room = kernel::bytes_after(block.far());
    uint32_t fits = room > kBlockObjects ? static_cast<uint32_t>((room - kBlockObjects) / kDisplayObjectSize) : 0;
    uint16_t n = block.word(kEntryCount);
    return static_cast<uint16_t>(n < fits ? n : fits);
}

std::optional<ChainElement> make_block(HWND window)
{
    // A new block has room for kBlockStartCapacity objects. When TAVALLOC fails, nullopt is
    // returned and nothing is linked into the chain.
    auto* bytes = static_cast<uint8_t*>(TAVALLOC(kBlockObjects + kDisplayObjectSize * kBlockStartCapacity));
    if (!bytes)
        return std::nullopt;
    ChainElement block(bytes);
    // The mark word plus kNoCard in the card field make this a free-standing display block, which
    // is the kind the searches in this file look for.
    block.set_word(kFirstId, kDisplayBlockMark);
    block.set_dword(kCard, kNoCard);
    block.set_word(kBlockCapacity, kBlockStartCapacity);
    append_element(window, block);
    return block;
}

int16_t coordinate(const uint8_t* object, size_t at) { return static_cast<int16_t>(get_u16(object + at)); }

// A fresh object with cover level 0 removes only an object whose 8 rectangle bytes are identical,
// whatever that object's level. Otherwise it removes an object of equal or lower level whose
// rectangle lies within or on its own, compared as signed 16-bit values.
bool covers(const uint8_t* fresh, const uint8_t* old)
{
    if (fresh[dobj::kCover] == 0)
        return std::memcmp(fresh + dobj::kLeft, old + dobj::kLeft, 8) == 0;
    return old[dobj::kCover] <= fresh[dobj::kCover] && coordinate(old, dobj::kLeft) >= coordinate(fresh, dobj::kLeft)
        && coordinate(old, dobj::kTop) >= coordinate(fresh, dobj::kTop)
        && coordinate(old, dobj::kRight) <= coordinate(fresh, dobj::kRight)
        && coordinate(old, dobj::kBottom) <= coordinate(fresh, dobj::kBottom);
}

// Moves the objects after slot k down one slot, zeroes the freed last slot and lowers the count by
// one. k must be below a non-zero count.
void remove_object(const ChainElement& block, size_t k)
{
    uint16_t n = object_count(block);
    std::memmove(object_at(block, k), object_at(block, k + 1), kDisplayObjectSize * (n - k - 1));
    std::memset(object_at(block, n - 1u), 0, kDisplayObjectSize);
    block.set_word(kEntryCount, static_cast<uint16_t>(n - 1));
}

// A destroy procedure is called only for objects of unknown type. It receives a zero device
// context, the object and the object's data dword, and it is skipped when proc_of yields nothing.
void call_destroy(HWND window, uint8_t* object)
{
    if (object[dobj::kType] != dobj::kUnknown)
        return;
    if (auto destroy = kernel::proc_of<std::remove_pointer_t<DisplayObjectProc>>(get_u32(object + dobj::kDestroyProc)))
        destroy(window, 0, object, get_u32(object + dobj::kData));
}

void remove_covered(HWND window, const uint8_t* fresh)
{
    for (const ChainElement& e : chain_of(window)) {
        if (!e.is_display_block() || e.card_far() != kNoCard)
            continue;
        // k advances only when nothing was removed, because a removal moves the next object into
        // slot k.
        for (size_t k = 0; k < object_count(e);) {
            if (covers(fresh, object_at(e, k))) {
                call_destroy(window, object_at(e, k));
                remove_object(e, k);
            } else {
                ++k;
            }
        }
    }
}

// Makes room in a full block: it grows by 16 objects up to 2030, else its older half goes.
ChainElement make_room(HWND window, ChainElement block)
{
    uint16_t n = object_count(block);
    uint16_t capacity = block.word(kBlockCapacity);
    if (n < capacity)
        return block;
    // Below kMaxObjects the block is reallocated with room for 16 more objects than it holds. A
    // full block of 16 asks for kBlockObjects + kDisplayObjectSize × 32 bytes.
    if (n < dobj::kMaxObjects) {
        auto wanted = static_cast<uint32_t>(kBlockObjects + kDisplayObjectSize * (n + 16u));
        auto* grown = static_cast<uint8_t*>(TAVREALLOC(block.bytes(), wanted));
        if (grown && TAVMEMSIZE(grown) >= wanted) {
            ChainElement moved(grown);
            // If the memory moved, the chain's link is updated so later walks of the chain reach
            // the new address.
            if (grown != block.bytes())
                relink_element(window, moved);
            // Capacity is recomputed from the size actually granted. For example, 1056 bytes gives
            // (1056 − 32) / 32 = 32.
            moved.set_word(kBlockCapacity, static_cast<uint16_t>((TAVMEMSIZE(grown) - 32) / 32));
            return moved;
        }
    }
    // When growth is refused or fails, the oldest half is dropped. With 2030 objects, the first
    // 1015 go, the newer 1015 move to the front and the freed tail is zeroed.
    uint16_t gone = static_cast<uint16_t>(n / 2);
    std::memmove(object_at(block, 0), object_at(block, gone), kDisplayObjectSize * (n - gone));
    std::memset(object_at(block, n - gone), 0, kDisplayObjectSize * gone);
    block.set_word(kEntryCount, static_cast<uint16_t>(n - gone));
    return block;
}

} // namespace

void* add_display_object(HWND window, const uint8_t* fresh)
{
    library();
    if (!IsWindow(window))
        return nullptr;
    // At least one free-standing display block must exist. One is made when none does, and a
    // failed allocation returns null.
    bool has_block = false;
    for (const ChainElement& e : chain_of(window))
        has_block = has_block || (e.is_display_block() && e.card_far() == kNoCard);
    if (!has_block && !make_block(window))
        return nullptr;
    remove_covered(window, fresh);
    std::vector<ChainElement> chain = chain_of(window);
    std::optional<ChainElement> last;
    // The object goes into the chain's last element only when that element is a display block.
    // When a card is last, a new block is appended, so the object paints over the card.
    if (!chain.empty() && chain.back().is_display_block())
        last = chain.back();
    else
        last = make_block(window);
    if (!last)
        return nullptr;
    ChainElement block = make_room(window, *last);
    uint16_t n = object_count(block);
    // If no slot is free after make_room, nothing is stored.
    if (n >= block.word(kBlockCapacity))
        return nullptr;
    std::memcpy(object_at(block, n), fresh, kDisplayObjectSize);
    block.set_word(kEntryCount, static_cast<uint16_t>(n + 1));
    // The returned pointer points into the block, so a later reallocation or shift of objects
    // moves what it addresses.
    return object_at(block, n);
}

// Matches on the dword at kPaintProc without looking at the type byte. Only the first match that
// the test accepts (or any match when there is no test) is removed.
bool remove_unknown_object(HWND window, uint32_t key, uint32_t value, DisplayObjectTestProc test)
{
    library();
    for (const ChainElement& e : chain_of(window)) {
        if (!e.is_display_block() || e.card_far() != kNoCard)
            continue;
        for (size_t k = 0; k < object_count(e); ++k) {
            uint8_t* object = object_at(e, k);
            if (get_u32(object + dobj::kPaintProc) != key)
                continue;
            if (test && !test(window, object, get_u32(object + dobj::kData), value))
                continue;
            remove_object(e, k);
            return true;
        }
    }
    return false;
}

std::vector<uint8_t*> display_objects_of(void* block_address)
{
    std::vector<uint8_t*> out;
    // The address is turned into a far pointer. Anything that is not a display block yields an
    // empty list.
    auto block = ChainElement::at(kernel::far_of(block_address));
    if (!block || !block->is_display_block())
        return out;
    for (size_t k = 0; k < object_count(*block); ++k)
        out.push_back(object_at(*block, k));
    return out;
}

} // namespace windows
