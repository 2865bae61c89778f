// SET_LIST_PARAM: copying one list into another, or pointing a list reference at another list's block.
#include "runtime/tavlib.h"
#include "runtime/values/lists.h"

#include "platform/kernel/segments.h"

#include <cstring>

using namespace tav;
using namespace tav::list_format;

namespace tav {

void copy_list_contents(const ListView& to, const ListView& from)
{
    if (to.is_placeholder() || to.header() == from.header())
        return;
    uint16_t capacity = to.capacity_word();
    uint32_t bytes = from.used();
    uint16_t items = from.count();
    bool cut = bytes > to.max_data();
    if (cut) {
        // Only whole items are taken, so the target stays a well-formed list with the right count.
        bytes = from.fitting_prefix(to.max_data(), &items);
    }
    std::memmove(to.header(), from.header(), kHeaderSize);
    std::memmove(to.data(), from.data(), bytes);
    if (cut && to.is_text() && items > 0)
        to.data()[bytes++] = 0;
    put_u16(to.header() + kCapacity, capacity);
    put_u16(to.header() + kUsedBytes, static_cast<uint16_t>(bytes));
    put_u16(to.header() + kCount, items);
    to.settle_positions();
}

} // namespace tav

extern "C" void SET_LIST_PARAM(uint16_t target_type, uint16_t target_capacity, void* target, uint16_t source_type,
    uint16_t source_capacity, void* source)
{
    if (type_of(target_type) != type_of(source_type))
        return;

    if (storage_kind_of(target_type) == StorageKind::Reference) {
        if (!target)
            return;
        // The reference shares the source's block; it does not own it.
        auto* src = static_cast<uint8_t*>(source);
        FarPtr block = 0;
        if (src) {
            switch (storage_kind_of(source_type)) {
            case StorageKind::Reference: block = get_u32(src + kReferenceBlock); break;
            case StorageKind::Cell: block = get_u32(src + kCellBlock); break;
            case StorageKind::Header: block = kernel::far_of(src); break;
            }
        }
        auto* ref = static_cast<uint8_t*>(target);
        put_u16(ref + kReferenceCount, source_capacity);
        put_u32(ref + kReferenceBlock, block);
        return;
    }

    ListView to = resolve_list(target_type, target_capacity, target);
    ListView from = resolve_list(source_type, source_capacity, source, CellUse::Read);
    if (to.is_placeholder() || to.header() == from.header())
        return;

    copy_list_contents(to, from);
}
