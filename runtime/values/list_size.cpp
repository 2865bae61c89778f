// SET_LIST_SIZE: creating, resizing and freeing the block of a list reference.
#include "runtime/tavlib.h"
#include "runtime/values/lists.h"
#include "runtime/values/memory.h"

#include "platform/kernel/segments.h"

#include <algorithm>
#include <unordered_map>

using namespace tav;
using namespace tav::list_format;

namespace {

// The element size by which a list reference of each type code is sized.
uint16_t element_size(uint8_t type)
{
    static constexpr uint16_t kSizes[16] = { 0, 0, 0, 4, 4, 2, 8, 80, 1, 120, 8, 32, 88, 25, 8, 0 };
    return type < 16 ? kSizes[type] : 0;
}

// The owner of each block that SET_LIST_SIZE allocated: the list reference that sized it, by the block's
// selector. SET_LIST_PARAM can point a reference at another list's block (another reference's, a card's
// detached list, an inline list inside a card); such a block belongs to that list, so sizing the sharing
// reference to 0 must not free it, and resizing it must not resize (or, for an inline list, swallow) the
// block that holds it: the sharing reference gets a block of its own, holding a copy of the list it
// shared. Ownership is the reference's, not the block's, so a reference that merely names a block
// another reference sized never owns it.
std::unordered_map<uint16_t, const uint8_t*>& block_owners()
{
    static std::unordered_map<uint16_t, const uint8_t*> owners;
    return owners;
}

bool owns(const uint8_t* reference, FarPtr far)
{
    if (!far || offset_of(far) != 0 || !kernel::near_of(far))
        return false;
    auto found = block_owners().find(selector_of(far));
    return found != block_owners().end() && found->second == reference;
}

// Sizes the reference's block for n elements and returns the count obtained.
uint16_t size_reference(uint8_t* reference, uint16_t requested, uint8_t mode)
{
    uint8_t type = reference[kReferenceType];
    uint32_t size = element_size(type);
    FarPtr far = get_u32(reference + kReferenceBlock);
    bool owned = owns(reference, far);
    uint16_t old_count = get_u16(reference + kReferenceCount);

    uint8_t* block = nullptr;
    uint32_t n = requested;
    if (n == 0) {
        if (owned) {
            block_owners().erase(selector_of(far));
            TAVDEALLOC(kernel::near_of(far));
        }
    } else {
        uint32_t bytes = n * size + kHeaderSize;
        if (bytes > 0xFFFF) {
            // The header is counted in, so the items stay inside the 64 KB block.
            n = (kMaxBlockBytes - kHeaderSize) / size;
            bytes = n * size + kHeaderSize;
        }
        if (owned) {
            block_owners().erase(selector_of(far));
            block = static_cast<uint8_t*>(TAVREALLOC(kernel::near_of(far), bytes));
            uint32_t got = TAVMEMSIZE(block);
            if (got < bytes && size)
                n = std::min(n, (got - kHeaderSize) / size); // the block could not grow: it keeps its size
        } else {
            block = static_cast<uint8_t*>(TAVALLOC(bytes));
            if (!block && mode == 2) {
                uint16_t paragraphs = 0;
                block = static_cast<uint8_t*>(alloc_var(static_cast<uint16_t>((bytes + 15) / 16), &paragraphs));
                if (block && size)
                    n = std::min(n, (paragraphs * 16u - kHeaderSize) / size);
            }
        }
    }
    if (!block)
        n = 0;

    FarPtr block_far = kernel::far_of(block);
    put_u16(reference + kReferenceCount, static_cast<uint16_t>(n));
    put_u32(reference + kReferenceBlock, block_far);
    if (block) {
        block_owners()[selector_of(block_far)] = reference;
        uint16_t type_word = make_type_word(type, StorageKind::Reference);
        ListView view = list_view_at(type, max_data_bytes(type_word, static_cast<uint16_t>(n)), block);
        if (!owned && far && kernel::near_of(far)) {
            // The list that the reference shared moves into its own block, as far as it fits.
            copy_list_contents(
                view, list_view_at(type, max_data_bytes(type_word, old_count), kernel::near_as<uint8_t>(far)));
        }
        uint32_t capacity = type == type_code::kText ? n * 40 : n;
        put_u16(block + kCapacity, static_cast<uint16_t>(capacity));
        // A block that shrank keeps only the whole items that still fit.
        view.truncate_to(view.max_data());
    }
    return static_cast<uint16_t>(n);
}

} // namespace

extern "C" void SET_LIST_SIZE(void* reference, uint16_t count, uint8_t mode, uint16_t* obtained)
{
    uint16_t n = reference ? size_reference(static_cast<uint8_t*>(reference), count, mode) : 0;
    if (obtained)
        *obtained = n;
}
