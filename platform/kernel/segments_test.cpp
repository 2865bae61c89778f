/*
 * Checks the segment table through its public functions: round trips between addresses and far
 * pointers, null results for anything outside a registered block, blocks that span several
 * selectors, moving a block, and registering far procedures. Each test removes the segments it
 * adds, so the shared table is left as it found it; the registered procedures stay for the life of
 * the process.
 */
#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kernel;

TEST(Segments, FarPointersRoundTripInsideASegment)
{
    std::vector<uint8_t> bytes(1000);
    uint16_t sel = add_segment(bytes.data(), 1000);
    ASSERT_NE(sel, 0);
    for (size_t off : { size_t(0), size_t(1), size_t(999) }) {
        FarPtr far = far_of(bytes.data() + off);
        EXPECT_EQ(selector_of(far), sel);
        EXPECT_EQ(offset_of(far), off);
        EXPECT_EQ(near_of(far), bytes.data() + off);
    }
    // 990 of the 1000 bytes lie before the pointer, leaving 10.
    EXPECT_EQ(bytes_after(make_far(sel, 990)), 10u);
    remove_segment(sel);
    EXPECT_EQ(far_of(bytes.data()), 0u);
    EXPECT_EQ(near_of(make_far(sel, 0)), nullptr);
}

TEST(Segments, WhatNoSegmentHoldsGivesNull)
{
    std::vector<uint8_t> bytes(16);
    uint16_t sel = add_segment(bytes.data(), 16);
    uint8_t outside = 0;
    EXPECT_EQ(far_of(nullptr), 0u);
    EXPECT_EQ(far_of(&outside), 0u);
    EXPECT_EQ(near_of(0), nullptr);
    // Offset 16 of a 16-byte segment is one past its last byte.
    EXPECT_EQ(near_of(make_far(sel, 16)), nullptr) << "offset one past the end";
    // A 16-byte block takes a single selector, so sel + 1 is not part of it.
    EXPECT_EQ(near_of(make_far(static_cast<uint16_t>(sel + 1), 0)), nullptr) << "selector of nobody";
    EXPECT_EQ(near_of(make_far(0xFFFF, 0)), nullptr);
    EXPECT_EQ(bytes_after(make_far(sel, 16)), 0u);
    remove_segment(sel);
}

TEST(Segments, LargeBlocksTakeConsecutiveSelectors)
{
    // Four selectors: three full spans and 100 bytes in the fourth.
    const uint32_t size = 3 * kSegmentSpan + 100;
    auto bytes = std::make_unique<uint8_t[]>(size);
    uint16_t sel = add_segment(bytes.get(), size);
    ASSERT_NE(sel, 0);
    FarPtr far = far_of(bytes.get() + 2 * kSegmentSpan + 7);
    EXPECT_EQ(far, make_far(static_cast<uint16_t>(sel + 2), 7));
    EXPECT_EQ(near_of(make_far(static_cast<uint16_t>(sel + 3), 99)), bytes.get() + 3 * kSegmentSpan + 99);
    // The fourth selector covers only bytes 0 to 99.
    EXPECT_EQ(near_of(make_far(static_cast<uint16_t>(sel + 3), 100)), nullptr);
    EXPECT_EQ(segment_of_selector(static_cast<uint16_t>(sel + 1)).first_selector, sel);
    remove_segment(sel);
    // Removal frees every selector of the run, not only the first.
    EXPECT_EQ(segment_of_selector(static_cast<uint16_t>(sel + 2)).first_selector, 0);
}

TEST(Segments, MovingASegmentKeepsItsSelectorWhenTheRunIsFree)
{
    std::vector<uint8_t> a(100), b(200);
    uint16_t sel = add_segment(a.data(), 100);
    // 200 bytes still need one selector, so the first selector stays.
    EXPECT_EQ(move_segment(sel, b.data(), 200), sel);
    EXPECT_EQ(near_of(make_far(sel, 150)), b.data() + 150);
    // The old base left the address index when the segment moved.
    EXPECT_EQ(far_of(a.data()), 0u);
    remove_segment(sel);
}

namespace {
int seven() { return 7; }
int eight() { return 8; }
} // namespace

TEST(Segments, FarProceduresAreRegisteredOnce)
{
    FarPtr p7 = far_proc(&seven);
    FarPtr p8 = far_proc(&eight);
    EXPECT_NE(p7, 0u);
    EXPECT_NE(p7, p8);
    EXPECT_EQ(far_proc(&seven), p7);
    EXPECT_EQ(proc_of<int()>(p7)(), 7);
    EXPECT_EQ(proc_of<int()>(p8)(), 8);
    // The same offset under the skip selector names no procedure.
    EXPECT_EQ(proc_of<int()>(make_far(kSkipSelector, offset_of(p7))), nullptr);
    EXPECT_EQ(near_of(p7), nullptr) << "a code segment holds no data";
}
