// The segment table: every block of memory whose address a record may keep (memory blocks, module data
// segments, loaded resources) is registered here under a selector, so that 32-bit far pointers can be
// stored in fixed-size records and turned back into real addresses.
//
// A segment of up to 64 KB has one selector; a larger one takes consecutive selectors, the k-th covering
// bytes k * 65536 to k * 65536 + 65535 of the block. Selector 0 is null and 0xFFFF is never handed out,
// because records use it as a "skip this entry" marker.
//
// One thread: the table is used from the program's thread only, like everything in the platform.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace kernel {

constexpr uint32_t kSegmentSpan = 0x10000; // bytes covered by one selector
constexpr uint16_t kSkipSelector = 0xFFFF; // records mark an entry to skip with this selector

enum class SegmentKind : uint8_t { Data, Code };

// Registers [base, base + size) and returns its first selector, or 0 when no run of free selectors is
// long enough. A size of 0 still takes one selector (the segment then holds no addressable byte).
uint16_t add_segment(void* base, uint32_t size, SegmentKind kind = SegmentKind::Data);

// Forgets the segment whose first selector is given. Unknown selectors are ignored.
void remove_segment(uint16_t first_selector);

// Points a registered segment at a new base and size (after a resize that moved or grew the block).
// The first selector stays when the run of selectors it needs is free; otherwise the segment moves to
// a new run. Returns the first selector after the change, or 0 (segment unchanged) when none is free.
uint16_t move_segment(uint16_t first_selector, void* new_base, uint32_t new_size);

struct SegmentInfo {
    uint16_t first_selector = 0;
    void* base = nullptr;
    uint32_t size = 0;
    SegmentKind kind = SegmentKind::Data;
};

// The segment that holds a selector (any of its selectors), or an empty info (first_selector 0).
SegmentInfo segment_of_selector(uint16_t selector);
// The segment whose bytes hold an address, or an empty info.
SegmentInfo segment_of_address(const void* address);

// Far pointer of an address inside a registered segment; 0 for null or an address no segment holds.
FarPtr far_of(const void* address);
// Real address of a far pointer; null for 0, an unknown selector or an offset beyond the segment.
void* near_of(FarPtr far);

template<typename T>
T* near_as(FarPtr far)
{
    return static_cast<T*>(near_of(far));
}

// The number of bytes from a far pointer to the end of its segment (0 when it names nothing), so that
// readers of records that hold far pointers can bound what they read.
uint32_t bytes_after(FarPtr far);

// Far procedures: procedures whose addresses are kept in records (event bindings, message handlers,
// window procedures of subclassed controls) are registered once and named by a far pointer into a
// code segment. Registering the same procedure again gives the same far pointer.
using RawProc = void (*)();
FarPtr far_proc_raw(RawProc proc);
RawProc proc_raw_of(FarPtr far);

template<typename Fn>
FarPtr far_proc(Fn* proc)
{
    return far_proc_raw(reinterpret_cast<RawProc>(proc));
}

// The procedure named by a far pointer, or null when the pointer names no registered procedure.
template<typename Fn>
Fn* proc_of(FarPtr far)
{
    return reinterpret_cast<Fn*>(proc_raw_of(far));
}

// Number of selectors in use (for tests of leaks).
size_t segment_count();

} // namespace kernel
