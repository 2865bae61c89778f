// Global memory: moveable blocks with a lock count, each registered as a segment so that far pointers
// into it work. Our blocks never move while locked, and the run time keeps its blocks locked for life.
//
// The heap can be given a limit on the total bytes handed out (environment DRAVIK_GLOBAL_LIMIT, in
// bytes, read on first use; or set_global_limit) so that memory pressure can be tested: allocations
// beyond the limit fail and GlobalCompact reports the largest block that would still fit.
#pragma once

#include "platform/types.h"

#include <cstdint>

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block's handle is its first selector. Blocks are always zero-filled; sizes are rounded up to whole
// paragraphs of 16 bytes, and a request of 0 bytes gives no block (0), as a discarded block would.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Resizes a block; growth is zero-filled. The block may move (and change selector) unless it is locked
// and GMEM_MOVEABLE is not given. On failure returns 0 and the block is untouched.
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
// Returns 0 on success, the handle when it names no block.
HGLOBAL GlobalFree(HGLOBAL block);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block); // non-zero while the block stays locked
DWORD GlobalSize(HGLOBAL block);  // 0 for no block
// The block that holds a selector (any selector of a block larger than 64 KB), or 0.
HGLOBAL GlobalHandle(uint16_t selector);
// Our memory never fragments: this reports the largest block that an allocation could get now.
DWORD GlobalCompact(DWORD min_free);

namespace kernel {

// Limit on the total of all global blocks in bytes; 0 removes the limit.
void set_global_limit(uint64_t bytes);
uint64_t global_limit();
uint64_t global_bytes_in_use();

// Test hook: the next `successes` allocations and resizes succeed, every one after them fails, until
// cleared with clear_allocation_fault(). Lets tests show that a failed allocation loses nothing.
void set_allocation_fault(uint32_t successes);
void clear_allocation_fault();

} // namespace kernel
