#include "runtime/designs/design_reader.h"
#include "runtime/tavlib.h"

extern "C" void* LC_GET_DESC_BOUND(uint16_t types, void* card, void* object)
{
    std::optional<cards::CardDesign> design = cards::CardDesign::resolve(card);
    if (!design || !object)
        return nullptr;
    // Bindings name what they are bound to by its offset in the design, so the object or display
    // entry must be one of this design's own.
    auto at = reinterpret_cast<uintptr_t>(object);
    auto base = reinterpret_cast<uintptr_t>(design->base());
    if (at < base || at - base >= design->design_end())
        return nullptr;
    auto offset = static_cast<uint16_t>(at - base);
    std::optional<cards::Binding> found
        = design->find_binding(static_cast<uint8_t>(types & 0xFF), static_cast<uint8_t>(types >> 8), offset);
    return found ? found->bytes() : nullptr;
}
