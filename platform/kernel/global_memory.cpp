/*
 * Implements the global heap on calloc and realloc. Each block is registered as a segment, and the
 * selector it gets is both the returned handle and the block's key in the heap map. The one heap
 * is created on first use and tracks bytes in use against an optional limit and an optional fault
 * counter. GlobalAlloc and any growing GlobalReAlloc consult both before memory is touched. Lock
 * counts limit only the growth of a locked block that is not GMEM_MOVEABLE.
 */
#include "platform/kernel/global_memory.h"

#include "platform/kernel/segments.h"

#include <sys/sysinfo.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace kernel {
namespace {

constexpr uint32_t kParagraph = 16;
// Blocks larger than this are refused, as the system's heap refused blocks near 16 MB.
constexpr uint64_t kLargestBlock = 0xFF0000;

struct Block {
    uint8_t* base = nullptr;
    uint32_t size = 0; // rounded to paragraphs
    uint16_t locks = 0;
};

struct Heap {
    std::unordered_map<uint16_t, Block> blocks; // by first selector
    uint64_t in_use = 0;
    // 0 means no limit.
    uint64_t limit = 0;
    // Set once the environment has been read, or by set_global_limit, so an explicit limit is
    // never replaced by the environment.
    bool limit_read = false;
    std::optional<uint32_t> fault_after;

    uint64_t current_limit()
    {
        if (!limit_read) {
            limit_read = true;
            // Text that is not a number parses as 0, which leaves the heap unlimited.
            if (const char* env = std::getenv("DRAVIK_GLOBAL_LIMIT"))
                limit = std::strtoull(env, nullptr, 10);
        }
        return limit;
    }

    // Whether the fault hook lets one more allocation through.
    bool fault_allows()
    {
        if (!fault_after)
            return true;
        // set_allocation_fault(2) lets two requests through and fails the third and every later
        // one until cleared.
        if (*fault_after == 0)
            return false;
        --*fault_after;
        return true;
    }

    bool fits(uint64_t extra)
    {
        uint64_t lim = current_limit();
        // With a limit of 64 and 48 bytes in use, 16 more fits and 32 does not.
        return lim == 0 || in_use + extra <= lim;
    }
};

Heap& heap()
{
    // Never freed, so the heap stays valid for calls made during static destruction.
    static Heap* h = new Heap;
    return *h;
}

uint32_t round_up(DWORD bytes)
{
    // Rounds up in 64 bits so the addition cannot wrap: 1 byte gives 16 and 17 gives 32.
    return static_cast<uint32_t>((static_cast<uint64_t>(bytes) + kParagraph - 1) / kParagraph * kParagraph);
}

} // namespace

void set_global_limit(uint64_t bytes)
{
    heap().limit_read = true;
    heap().limit = bytes;
}

uint64_t global_limit() { return heap().current_limit(); }
uint64_t global_bytes_in_use() { return heap().in_use; }

void set_allocation_fault(uint32_t successes) { heap().fault_after = successes; }
void clear_allocation_fault() { heap().fault_after.reset(); }

} // namespace kernel

using kernel::heap;

HGLOBAL GlobalAlloc(UINT, DWORD bytes)
{
    if (bytes == 0 || bytes > kernel::kLargestBlock)
        return 0;
    uint32_t size = kernel::round_up(bytes);
    auto& h = heap();
    // The limit is checked first, so a request refused by the limit does not use up a fault-hook
    // success.
    if (!h.fits(size) || !h.fault_allows())
        return 0;
    auto* base = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!base)
        return 0;
    uint16_t sel = kernel::add_segment(base, size);
    // If segment registration fails, the memory is freed and no entry or byte count is recorded.
    if (sel == 0) {
        std::free(base);
        return 0;
    }
    h.blocks[sel] = kernel::Block { base, size, 0 };
    h.in_use += size;
    return sel;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags)
{
    auto& h = heap();
    auto it = h.blocks.find(block);
    if (it == h.blocks.end() || bytes == 0 || bytes > kernel::kLargestBlock)
        return 0;
    // A copy, because the map entry is erased further down.
    kernel::Block b = it->second;
    uint32_t size = kernel::round_up(bytes);
    // The same rounded size keeps the block as it is: asking for 20 bytes of a 32-byte block
    // returns the same handle.
    if (size == b.size)
        return block;
    // Only growth is checked against the limit and the hook; shrinking always goes ahead.
    if (size > b.size && (!h.fits(size - b.size) || !h.fault_allows()))
        return 0;
    if (size > b.size && b.locks > 0 && !(flags & GMEM_MOVEABLE))
        return 0;
    auto* base = static_cast<uint8_t*>(std::realloc(b.base, size));
    if (!base)
        return 0;
    if (size > b.size)
        std::memset(base + b.size, 0, size - b.size);
    // The block's selector may change with its new base and size.
    uint16_t sel = kernel::move_segment(block, base, size);
    if (sel == 0) {
        // No run of selectors for the larger block: give the bytes back so the old block stays whole.
        auto* back = static_cast<uint8_t*>(std::realloc(base, b.size));
        base = back ? back : base;
        kernel::move_segment(block, base, b.size);
        // The two reallocs may have moved the bytes, so the entry takes the final base; in_use
        // stays at the old size.
        it->second.base = base;
        return 0;
    }
    // The entry is re-keyed because the selector may have changed, and the lock count carries
    // over.
    h.in_use = h.in_use - b.size + size;
    h.blocks.erase(it);
    h.blocks[sel] = kernel::Block { base, size, b.locks };
    return sel;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    auto& h = heap();
    auto it = h.blocks.find(block);
    // An unknown handle is returned unchanged, which callers read as failure.
    if (it == h.blocks.end())
        return block;
    kernel::remove_segment(block);
    std::free(it->second.base);
    h.in_use -= it->second.size;
    h.blocks.erase(it);
    return 0;
}

void* GlobalLock(HGLOBAL block)
{
    auto& h = heap();
    auto it = h.blocks.find(block);
    if (it == h.blocks.end())
        return nullptr;
    ++it->second.locks;
    return it->second.base;
}

BOOL GlobalUnlock(HGLOBAL block)
{
    auto& h = heap();
    auto it = h.blocks.find(block);
    if (it == h.blocks.end() || it->second.locks == 0)
        return 0;
    // Unlocking a block that is not locked returns 0 and changes nothing.
    return static_cast<BOOL>(--it->second.locks != 0);
}

DWORD GlobalSize(HGLOBAL block)
{
    auto& h = heap();
    auto it = h.blocks.find(block);
    return it == h.blocks.end() ? 0 : it->second.size;
}

HGLOBAL GlobalHandle(uint16_t selector)
{
    kernel::SegmentInfo info = kernel::segment_of_selector(selector);
    if (info.first_selector == 0)
        return 0;
    // Maps any selector to its block's first selector, then answers only if that selector is a
    // block of this heap.
    return heap().blocks.count(info.first_selector) ? info.first_selector : 0;
}

DWORD GlobalCompact(DWORD)
{
    auto& h = heap();
    uint64_t largest;
    // With a limit, the answer is the remaining headroom; without one, it is free RAM, or
    // kLargestBlock if sysinfo fails.
    if (uint64_t lim = h.current_limit(); lim != 0) {
        largest = lim > h.in_use ? lim - h.in_use : 0;
    } else {
        struct sysinfo si { };
        largest = sysinfo(&si) == 0 ? static_cast<uint64_t>(si.freeram) * si.mem_unit : kernel::kLargestBlock;
    }
    if (largest > kernel::kLargestBlock)
        largest = kernel::kLargestBlock;
    // Clamped to kLargestBlock and rounded down to whole paragraphs, so an allocation of the
    // reported size passes the size check.
    return static_cast<DWORD>(largest / kernel::kParagraph * kernel::kParagraph);
}
