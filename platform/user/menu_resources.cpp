// Menu templates and accelerator tables from a module's resources.
#include "platform/kernel/resources.h"

#include "platform/kernel/global_memory.h"

#include <cstring>

namespace menus {

// The bytes of a resource of the module, copied into a global block that the caller frees; 0 when
// there is none.
HGLOBAL resource_copy(HINSTANCE instance, UINT id, uint16_t type)
{
    HRSRC found = FindResource(instance, static_cast<uint16_t>(id), type);
    if (!found)
        return 0;
    DWORD size = SizeofResource(instance, found);
    HGLOBAL loaded = LoadResource(instance, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    HGLOBAL copy = bytes ? GlobalAlloc(GMEM_MOVEABLE, size) : 0;
    if (copy) {
        std::memcpy(GlobalLock(copy), bytes, size);
        GlobalUnlock(copy);
    }
    if (loaded) {
        UnlockResource(loaded);
        FreeResource(loaded);
    }
    return copy;
}

HGLOBAL menu_resource(HINSTANCE instance, UINT id) { return resource_copy(instance, id, kernel::RT_MENU); }
HGLOBAL accelerator_resource(HINSTANCE instance, UINT id)
{
    return resource_copy(instance, id, kernel::RT_ACCELERATOR);
}

} // namespace menus
