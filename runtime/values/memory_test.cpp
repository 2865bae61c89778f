/*
 * Tests the run time's global-memory routines against the kernel's global heap. Each test
 * allocates through TAVALLOC or alloc_var, checks size and zero fill with TAVMEMSIZE and all_zero,
 * and frees the block again. MemoryLimit caps the heap at the bytes in use plus a margin for one
 * scope, so that allocations can be made to fail on demand. Its destructor restores the earlier
 * cap, so a limit never reaches a later test. An injected allocation fault is cleared before the
 * checks, so it cannot leak into other tests either.
 */
#include "runtime/tavlib.h"
#include "runtime/values/memory.h"

#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts a limit on global memory for one test and takes it away again.
class MemoryLimit {
public:
    // The current limit is saved before the new one is set, so the destructor restores whatever
    // was there, including an enclosing limit.
    explicit MemoryLimit(uint64_t bytes) : m_old(kernel::global_limit()) { kernel::set_global_limit(bytes); }
    ~MemoryLimit() { kernel::set_global_limit(m_old); }

private:
    uint64_t m_old;
};

bool all_zero(const void* p, size_t n)
{
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

} // namespace

TEST(MemoryRoutines, AllocGivesZeroFilledBlockThatFarPointersReach)
{
    auto* p = static_cast<uint8_t*>(TAVALLOC(100));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(all_zero(p, 100));
    EXPECT_GE(TAVMEMSIZE(p), 100u);
    EXPECT_EQ(offset_of(kernel::far_of(p)), 0) << "a block starts at offset 0 of its selector";
    // block_of finds the block through the segment of any address, so an inner pointer names the
    // same block, and freeing at p + 10 releases all of it.
    EXPECT_EQ(TAVMEMSIZE(p + 50), TAVMEMSIZE(p)) << "any address inside names the block";
    TAVDEALLOC(p + 10);
    // After the free, block_of finds no handle, and the test expects a size of 0.
    EXPECT_EQ(TAVMEMSIZE(p), 0u);
}

TEST(MemoryRoutines, AllocOfZeroBytesGivesNoBlock) { EXPECT_EQ(TAVALLOC(0), nullptr); }

TEST(MemoryRoutines, FreeIgnoresNullUnknownAndFreedBlocks)
{
    size_t before = kernel::segment_count();
    TAVDEALLOC(nullptr);
    int local = 0;
    TAVDEALLOC(&local);
    void* p = TAVALLOC(32);
    TAVDEALLOC(p);
    TAVDEALLOC(p);
    // The second free of p and the frees of null and of a stack address must release nothing, so
    // the segment count is unchanged.
    EXPECT_EQ(kernel::segment_count(), before);
}

TEST(MemoryRoutines, ReallocGrowsWithZeroesAndKeepsContents)
{
    auto* p = static_cast<uint8_t*>(TAVALLOC(40));
    std::memset(p, 0xAB, 40);
    auto* q = static_cast<uint8_t*>(TAVREALLOC(p, 70000));
    ASSERT_NE(q, nullptr);
    EXPECT_GE(TAVMEMSIZE(q), 70000u);
    EXPECT_EQ(q[39], 0xAB);
    EXPECT_TRUE(all_zero(q + 48, 70000 - 48));
    // Shrink, then grow again: the bytes that came back are zero, not the old 0xAB.
    q = static_cast<uint8_t*>(TAVREALLOC(q, 16));
    q = static_cast<uint8_t*>(TAVREALLOC(q, 64));
    EXPECT_EQ(q[15], 0xAB);
    EXPECT_TRUE(all_zero(q + 16, 48));
    TAVDEALLOC(q);
}

TEST(MemoryRoutines, FailedReallocKeepsTheOldBlock)
{
    auto* p = static_cast<uint8_t*>(TAVALLOC(64));
    p[63] = 9;
    {
        // With only 32 spare bytes the growth to 4096 bytes fails; TAVREALLOC then locks the old
        // handle again and returns the same pointer with its size and contents.
        MemoryLimit limit(kernel::global_bytes_in_use() + 32);
        void* q = TAVREALLOC(p, 4096);
        EXPECT_EQ(q, p);
        EXPECT_EQ(TAVMEMSIZE(q), 64u);
        EXPECT_EQ(p[63], 9);
    }
    int local = 0;
    EXPECT_EQ(TAVREALLOC(&local, 100), &local) << "a pointer that names no block comes back unchanged";
    TAVDEALLOC(p);
}

TEST(MemoryRoutines, AllocFailsUnderTheLimitAndReportsNothing)
{
    MemoryLimit limit(kernel::global_bytes_in_use() + 1024);
    EXPECT_EQ(TAVALLOC(2048), nullptr);
    void* p = TAVALLOC(1024);
    EXPECT_NE(p, nullptr);
    TAVDEALLOC(p);
}

TEST(MemoryRoutines, AllocVarIsCappedAt64K)
{
    uint16_t got = 0;
    void* p = tav::alloc_var(5000, &got);
    ASSERT_NE(p, nullptr);
    // 5000 paragraphs are capped at kMaxParagraphs, 4096, and 4096 * 16 = 65536 bytes.
    EXPECT_EQ(got, 4096);
    EXPECT_EQ(TAVMEMSIZE(p), 65536u);
    TAVDEALLOC(p);
}

// Under pressure TAVALLOCVAR takes what the system reports free, in whole paragraphs k, leaving 256
// paragraphs to the system when k is 512 or more.
TEST(MemoryRoutines, AllocVarUnderPressureFollowsTheLargestFreeBlock)
{
    struct Case {
        uint32_t free_paragraphs;
        uint16_t expected;
    };
    // Traced through alloc_var: 4096 paragraphs never fit, so it falls back to the compacted free
    // size; 3000 is at least 512, giving 3000 - 256 = 2744; 512 gives 256; 511 is below the
    // threshold and is taken whole; 0 gives null.
    for (Case c : { Case { 3000, 2744 }, Case { 512, 256 }, Case { 511, 511 }, Case { 1, 1 }, Case { 0, 0 } }) {
        // The extra 8 bytes are less than a paragraph and are lost to the division by 16 in
        // alloc_var.
        MemoryLimit limit(kernel::global_bytes_in_use() + c.free_paragraphs * 16u + 8);
        // got starts at 99 to show that alloc_var clears it to 0 even when it returns null.
        uint16_t got = 99;
        void* p = tav::alloc_var(4096, &got);
        EXPECT_EQ(got, c.expected) << c.free_paragraphs << " paragraphs free";
        EXPECT_EQ(p == nullptr, c.expected == 0);
        if (p) {
            EXPECT_EQ(TAVMEMSIZE(p), c.expected * 16u);
            EXPECT_TRUE(all_zero(p, c.expected * 16u));
        }
        TAVDEALLOC(p);
    }
}

TEST(MemoryRoutines, InjectedAllocationFaultGivesNull)
{
    // By the expectations below, the fault lets the first allocation through and fails the next
    // one.
    kernel::set_allocation_fault(1);
    void* a = TAVALLOC(16);
    void* b = TAVALLOC(16);
    kernel::clear_allocation_fault();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    TAVDEALLOC(a);
}
