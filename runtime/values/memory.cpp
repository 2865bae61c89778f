#include "runtime/values/memory.h"

#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"
#include "runtime/tavlib.h"

namespace {

constexpr uint16_t kMaxParagraphs = 4096; // 64 KB
constexpr uint16_t kKeepForSystem = 256;  // paragraphs left to the system under pressure (4 KB)

// The block that holds an address: its handle, or 0.
HGLOBAL block_of(const void* ptr)
{
    kernel::SegmentInfo seg = kernel::segment_of_address(ptr);
    return seg.first_selector ? GlobalHandle(seg.first_selector) : 0;
}

} // namespace

namespace tav {

void* alloc_var(uint16_t paragraphs, uint16_t* obtained)
{
    if (obtained)
        *obtained = 0;
    uint32_t wanted = paragraphs > kMaxParagraphs ? kMaxParagraphs : paragraphs;
    if (void* p = TAVALLOC(wanted * 16u)) {
        if (obtained)
            *obtained = static_cast<uint16_t>(wanted);
        return p;
    }
    uint32_t k = GlobalCompact(wanted * 16u) / 16u;
    if (k == 0)
        return nullptr;
    uint32_t take = k >= 512 ? k - kKeepForSystem : k;
    if (take > kMaxParagraphs)
        take = kMaxParagraphs;
    void* p = TAVALLOC(take * 16u);
    if (p && obtained)
        *obtained = static_cast<uint16_t>(take);
    return p;
}

} // namespace tav

extern "C" {

void* TAVALLOC(uint32_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h)
        return nullptr;
    void* p = GlobalLock(h);
    if (!p)
        GlobalFree(h);
    return p;
}

void TAVDEALLOC(void* ptr)
{
    HGLOBAL h = block_of(ptr);
    if (!h)
        return;
    GlobalUnlock(h);
    GlobalFree(h);
}

void* TAVALLOCVAR(uint16_t paragraphs) { return tav::alloc_var(paragraphs, nullptr); }

void* TAVREALLOC(void* ptr, uint32_t size)
{
    HGLOBAL h = block_of(ptr);
    if (!h)
        return ptr;
    GlobalUnlock(h);
    HGLOBAL moved = GlobalReAlloc(h, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
    // On failure the block is locked again as it was and the caller keeps it.
    return GlobalLock(moved ? moved : h);
}

uint32_t TAVMEMSIZE(void* ptr) { return GlobalSize(block_of(ptr)); }

} // extern "C"
