/*
 * Turns entries of a module's resource table into 16-bit resource handles and loaded global memory
 * blocks, keeping all state in one static ResourceTable. FindResource gives each (module, index)
 * pair one handle and reuses it on later finds. LoadResource copies the entry's bytes into a block
 * whose loads are counted. LockResource and UnlockResource act only on blocks that LoadResource
 * made. FreeResource frees a block when its count reaches zero, and release_module_resources drops
 * a module's blocks and handles at once.
 */
#include "platform/kernel/resources.h"

#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/modules_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace kernel {
namespace {

// A resource is one entry of a module's resource table.
struct ResourceKey {
    HINSTANCE module = 0;
    size_t index = 0;

    // Ordering by module, then index, lets ResourceKey serve as the key of the std::map members.
    auto operator<=>(const ResourceKey&) const = default;
};

struct Loaded {
    HGLOBAL block = 0;
    // How many LoadResource calls share the block, held at 0xFFFF at most.
    uint16_t loads = 0;
};

struct ResourceTable {
    // found and handle_of map in opposite directions and are changed together, so a handle and its
    // key point at each other.
    std::map<HRSRC, ResourceKey> found;
    std::map<ResourceKey, HRSRC> handle_of;
    std::map<ResourceKey, Loaded> loaded;
    std::unordered_map<HGLOBAL, ResourceKey> loaded_by_block;
    // Handle 0 means failure, so numbering starts at 1.
    HRSRC next = 1;

    // Hands out a resource handle that none has, going round before any is used again.
    HRSRC new_handle()
    {
        // 0x10000 tries visit every value from 1 to 0xFFFF at least once, so 0 comes back only
        // when all of them are in found. After 0xFFFF, the next candidate is 1.
        for (uint32_t tries = 0; tries < 0x10000; ++tries) {
            HRSRC candidate = next;
            next = next == 0xFFFF ? 1 : static_cast<HRSRC>(next + 1);
            if (!found.contains(candidate))
                return candidate;
        }
        return 0;
    }
};

ResourceTable& table()
{
    static ResourceTable instance;
    return instance;
}

// The index of a module's resource of a type and number; the first entry wins when a table names one
// twice (the table checker reports that).
const ResourceEntry* find_entry(const ModuleInfo& info, uint16_t id, uint16_t type, size_t* index)
{
    // Linear search. The index output lets callers key the resource without keeping a pointer into
    // the table.
    for (size_t i = 0; i < info.resource_count; ++i) {
        const ResourceEntry& entry = info.resources[i];
        if (entry.type == type && entry.id == id) {
            if (index)
                *index = i;
            return &entry;
        }
    }
    return nullptr;
}

const ResourceEntry* entry_of(HINSTANCE instance, HRSRC resource, ResourceKey* key)
{
    auto it = table().found.find(resource);
    // A handle is accepted only together with the module it was found in.
    if (it == table().found.end() || it->second.module != instance)
        return nullptr;
    const ModuleInfo* info = module_info(instance);
    // The stored index is checked again against the module's current table before it is used.
    if (!info || it->second.index >= info->resource_count)
        return nullptr;
    if (key)
        *key = it->second;
    return &info->resources[it->second.index];
}

} // namespace

void release_module_resources(HINSTANCE instance)
{
    ResourceTable& resources = table();
    // Blocks are freed whatever their load count. The reverse map entry goes first, while the
    // block is still known.
    for (auto it = resources.loaded.begin(); it != resources.loaded.end();) {
        if (it->first.module == instance) {
            resources.loaded_by_block.erase(it->second.block);
            GlobalFree(it->second.block);
            it = resources.loaded.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = resources.found.begin(); it != resources.found.end();) {
        if (it->second.module == instance) {
            // Forgetting the handles means a later FindResource on the same instance gets a new
            // handle.
            resources.handle_of.erase(it->second);
            it = resources.found.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace kernel

HRSRC FindResource(HINSTANCE instance, uint16_t id, uint16_t type)
{
    const kernel::ModuleInfo* info = kernel::module_info(instance);
    size_t index = 0;
    if (!info || !kernel::find_entry(*info, id, type, &index))
        return 0;
    kernel::ResourceTable& resources = kernel::table();
    kernel::ResourceKey key { instance, index };
    // A resource found again gets the same handle, so found never holds two handles for one entry.
    if (auto it = resources.handle_of.find(key); it != resources.handle_of.end())
        return it->second;
    HRSRC handle = resources.new_handle();
    // Every handle is taken, so nothing is recorded.
    if (handle == 0)
        return 0;
    resources.found.emplace(handle, key);
    resources.handle_of.emplace(key, handle);
    return handle;
}

HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource)
{
    kernel::ResourceKey key;
    const kernel::ResourceEntry* entry = kernel::entry_of(instance, resource, &key);
    if (!entry)
        return 0;
    kernel::ResourceTable& resources = kernel::table();
    if (auto it = resources.loaded.find(key); it != resources.loaded.end()) {
        // A repeated load returns the same block and counts one more load.
        if (it->second.loads < 0xFFFF)
            ++it->second.loads;
        return it->second.block;
    }
    // An empty resource still gets a block, so that loading it succeeds as it did there.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<DWORD>(entry->size, 1));
    if (block == 0)
        return 0;
    if (entry->size > 0) {
        void* bytes = GlobalLock(block);
        // The block was just allocated as moveable, so it is locked only for the copy.
        std::memcpy(bytes, entry->data, entry->size);
        GlobalUnlock(block);
    }
    resources.loaded.emplace(key, kernel::Loaded { block, 1 });
    resources.loaded_by_block.emplace(block, key);
    return block;
}

void* LockResource(HGLOBAL loaded)
{
    // Blocks that did not come from LoadResource are refused rather than locked.
    if (!kernel::table().loaded_by_block.contains(loaded))
        return nullptr;
    return GlobalLock(loaded);
}

BOOL UnlockResource(HGLOBAL loaded)
{
    if (!kernel::table().loaded_by_block.contains(loaded))
        return 0;
    return GlobalUnlock(loaded);
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource)
{
    const kernel::ResourceEntry* entry = kernel::entry_of(instance, resource, nullptr);
    return entry ? entry->size : 0;
}

HFILE AccessResource(HINSTANCE instance, HRSRC resource)
{
    const kernel::ResourceEntry* entry = kernel::entry_of(instance, resource, nullptr);
    if (!entry)
        return -1;
    // Opens the resource's bytes as a DOS file handle. A failed open gives -1, as a missing
    // resource does.
    auto opened = kernel::dos_open_bytes(entry->data, entry->size, "resource");
    return opened ? opened.value() : static_cast<HFILE>(-1);
}

BOOL FreeResource(HGLOBAL loaded)
{
    kernel::ResourceTable& resources = kernel::table();
    auto by_block = resources.loaded_by_block.find(loaded);
    if (by_block == resources.loaded_by_block.end())
        return 1;
    auto it = resources.loaded.find(by_block->second);
    // Only the free that brings the count to zero releases the block and both map entries.
    if (--it->second.loads == 0) {
        GlobalFree(it->second.block);
        resources.loaded.erase(it);
        resources.loaded_by_block.erase(by_block);
    }
    return 0;
}

int16_t LoadString(HINSTANCE instance, UINT id, char* buffer, int16_t size)
{
    if (!buffer || size <= 0)
        return 0;
    const kernel::ModuleInfo* info = kernel::module_info(instance);
    const kernel::ResourceEntry* entry = info ? kernel::find_entry(*info, id, kernel::RT_STRING, nullptr) : nullptr;
    size_t n = 0;
    if (entry) {
        const auto* text = reinterpret_cast<const char*>(entry->data);
        // A stored string may or may not carry its terminating zero; it ends at the first zero.
        size_t length = entry->data ? strnlen(text, entry->size) : 0;
        // One byte is kept for the zero: with size 4, "hello" copies "hel" and returns 3.
        n = std::min(length, static_cast<size_t>(size - 1));
        std::memcpy(buffer, text, n);
    }
    // The buffer always ends in a zero, even when the string is missing.
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}
