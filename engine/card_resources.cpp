#include "engine/card_resources.h"

#include "engine/card_design_cache.h"
#include "engine/program_context.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/segments.h"
#include "runtime/designs/design_format.h"
#include "runtime/tavlib.h"
#include "runtime/values/value_types.h"

#include <cstring>

namespace {

using namespace engine;

uint8_t* bytes_of(void* record) { return static_cast<uint8_t*>(record); }

uint16_t number_of(void* record) { return tav::get_u16(bytes_of(record) + card_resource::kNumber); }
HGLOBAL handle_of(void* record) { return tav::get_u16(bytes_of(record) + card_resource::kHandle); }
FarPtr address_of(void* record) { return tav::get_u32(bytes_of(record) + card_resource::kAddress); }
void set_handle(void* record, HGLOBAL handle) { tav::put_u16(bytes_of(record) + card_resource::kHandle, handle); }
void set_address(void* record, FarPtr address) { tav::put_u32(bytes_of(record) + card_resource::kAddress, address); }

// Loads and locks the record's resource of the given type on first use; later calls return the address
// they stored.
void* load_resource(void* record, uint16_t type)
{
    if (!record)
        return nullptr;
    if (FarPtr address = address_of(record))
        return kernel::near_of(address);
    HINSTANCE instance = program_context().instance;
    if (handle_of(record) == 0) {
        HRSRC found = FindResource(instance, number_of(record), type);
        if (found == 0)
            return nullptr;
        set_handle(record, LoadResource(instance, found));
        if (handle_of(record) == 0)
            return nullptr;
    }
    void* bytes = LockResource(handle_of(record));
    set_address(record, kernel::far_of(bytes));
    return bytes;
}

} // namespace

void* LOAD_CARD_DESIGN(void* record) { return load_resource(record, kernel::RT_RCDATA); }

void* LOAD_BITMAP_RESOURCE(void* record) { return load_resource(record, kernel::RT_BITMAP); }

int16_t RELEASE_RESOURCE(void* record)
{
    if (!record)
        return 0;
    forget_card_designs(); // the resource's memory goes away
    int16_t result = 0;
    if (address_of(record) != 0) {
        UnlockResource(handle_of(record));
        set_address(record, 0);
    }
    if (HGLOBAL handle = handle_of(record))
        result = FreeResource(handle);
    set_handle(record, 0);
    return result;
}

void* COPY_CARD_DESIGN(void* record)
{
    if (!record)
        return nullptr;
    if (FarPtr address = address_of(record))
        return kernel::near_of(address);
    auto* design = static_cast<uint8_t*>(LOAD_CARD_DESIGN(record));
    if (!design)
        return nullptr;
    // The resource may be shorter than its total-size word says (a damaged design); the copy then
    // holds what there is and the rest of the block stays zero.
    uint16_t total = tav::get_u16(design + cards::design::kTotalSize);
    uint32_t available = kernel::bytes_after(kernel::far_of(design));
    void* copy = TAVALLOC(total);
    if (!copy)
        return design; // no memory: the locked resource stays the design's memory
    std::memcpy(copy, design, std::min<uint32_t>(total, available));
    forget_card_designs(); // the resource's memory goes away
    set_address(record, kernel::far_of(copy));
    UnlockResource(handle_of(record));
    FreeResource(handle_of(record));
    set_handle(record, 0);
    return copy;
}

void FREE_CARD_DESIGN(void* record)
{
    if (!record)
        return;
    if (address_of(record) == 0 || handle_of(record) != 0) {
        RELEASE_RESOURCE(record);
        return;
    }
    forget_card_designs(); // the record keeps the address of the copy it no longer has
    TAVDEALLOC(kernel::near_of(address_of(record)));
}

void* CURRENT_DESIGN(void* record)
{
    auto* design = static_cast<uint8_t*>(LOAD_CARD_DESIGN(record));
    if (!design)
        return nullptr;
    uint16_t flags = tav::get_u16(design + cards::design::kFlags);
    if ((flags & cards::design::kUnknownCard) != 0
        && kernel::bytes_after(kernel::far_of(design)) >= cards::design::kUnknownCardSize) {
        if (FarPtr target = tav::get_u32(design + cards::design::kUnknownTarget))
            return kernel::near_of(target);
    }
    return design;
}
