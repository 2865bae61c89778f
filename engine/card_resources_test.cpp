/*
 * Tests the card resource routines and the text stack against TestProgram's module. The resource
 * tests cover copying a design, following an unknown card's target, a missing resource, and
 * falling back to the locked resource when no block can be allocated. Each test builds its own
 * TestProgram. Its constructor sets the program context these routines read, and its destructor
 * frees the card design.
 */
#include "engine/card_resources.h"
#include "engine/text_stack.h"

#include "engine/engine_test_program.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using engine::testing::TestProgram;
namespace rec = engine::card_resource;

TEST(CardResources, CopyingTwiceGivesTheSameWorkingCopy)
{
    TestProgram program;
    uint8_t* record = program.data() + TestProgram::kCardRecord;
    auto* copy = static_cast<uint8_t*>(COPY_CARD_DESIGN(record));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tav::get_u16(record + rec::kHandle), 0) << "copied: the resource is released";
    EXPECT_EQ(kernel::near_of(tav::get_u32(record + rec::kAddress)), copy);
    EXPECT_EQ(LOAD_CARD_DESIGN(record), copy) << "the copy is the design from now on";
    const auto& design = TestProgram::module().design;
    EXPECT_EQ(std::memcmp(copy, design.data(), design.size()), 0);

    // Writing a variable before the second copy shows that the call hands back the existing block
    // rather than copying the resource again, which would lose the 42.
    copy[TestProgram::variable(TestProgram::module().card_int16)] = 42;
    EXPECT_EQ(COPY_CARD_DESIGN(record), copy) << "a second call copies nothing";
    EXPECT_EQ(copy[TestProgram::variable(TestProgram::module().card_int16)], 42);
    EXPECT_EQ(CURRENT_DESIGN(record), copy) << "a design without the unknown-card flag is its own current design";
}

TEST(CardResources, UnknownCardNamesTheCardToUse)
{
    TestProgram program;
    uint8_t* record = program.data() + TestProgram::kCardRecord;
    auto* copy = static_cast<uint8_t*>(COPY_CARD_DESIGN(record));
    ASSERT_NE(copy, nullptr);
    // The target is a separate block. The copy stores only its far address, and CURRENT_DESIGN
    // turns that address back into a pointer with near_of.
    void* other = TAVALLOC(64);
    tav::put_u16(
        copy + cards::design::kFlags, tav::get_u16(copy + cards::design::kFlags) | cards::design::kUnknownCard);
    EXPECT_EQ(CURRENT_DESIGN(record), copy) << "a null pointer leaves the design itself";
    tav::put_u32(copy + cards::design::kUnknownTarget, kernel::far_of(other));
    EXPECT_EQ(CURRENT_DESIGN(record), other);
    TAVDEALLOC(other);
}

TEST(CardResources, MissingDesignGivesNullAndReleasingALoadedDesignFreesTheResource)
{
    TestProgram program;
    uint8_t* missing = program.data() + TestProgram::kMissingRecord;
    EXPECT_EQ(LOAD_CARD_DESIGN(missing), nullptr);
    EXPECT_EQ(COPY_CARD_DESIGN(missing), nullptr);
    EXPECT_EQ(CURRENT_DESIGN(missing), nullptr);

    uint8_t* record = program.data() + TestProgram::kCardRecord;
    // Loading locks the resource as one new segment, so the segment count shows that
    // FREE_CARD_DESIGN really released it instead of treating the address as a working copy.
    size_t before = kernel::segment_count();
    ASSERT_NE(LOAD_CARD_DESIGN(record), nullptr);
    EXPECT_EQ(kernel::segment_count(), before + 1);
    FREE_CARD_DESIGN(record); // still the locked resource: released, not freed as a copy
    EXPECT_EQ(kernel::segment_count(), before);
    EXPECT_EQ(tav::get_u16(record + rec::kHandle), 0);
    EXPECT_EQ(tav::get_u32(record + rec::kAddress), 0u);
}

TEST(CardResources, WithoutMemoryForACopyTheResourceIsUsedInPlace)
{
    TestProgram program;
    uint8_t* record = program.data() + TestProgram::kCardRecord;
    kernel::set_allocation_fault(1); // loading the resource succeeds, the copy's block does not
    void* design = COPY_CARD_DESIGN(record);
    kernel::clear_allocation_fault();
    ASSERT_NE(design, nullptr);
    EXPECT_NE(tav::get_u16(record + rec::kHandle), 0) << "the locked resource stays the design's memory";
    // The record now holds the locked resource's address. So a second call returns that address at
    // once and does not try the allocation again.
    EXPECT_EQ(COPY_CARD_DESIGN(record), design);
}

TEST(TextStack, TextsComeFromTheStringTable)
{
    TestProgram program;
    char* text = LOAD_TEXT(162);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Hello, world");
    char* missing = LOAD_TEXT(999);
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing, "") << "a string that does not exist gives an empty text";
    // Each LOAD_TEXT pushes one entry, so the word at kTextStack counts both loads, including the
    // empty text given for the missing string.
    EXPECT_EQ(tav::get_u16(program.data() + TestProgram::kTextStack), 2);
    RELEASE_TEXTS(2);
    EXPECT_EQ(tav::get_u16(program.data() + TestProgram::kTextStack), 0);
}

TEST(TextStack, ThirtyThreeTextsReleaseExactlyTheThirtyTwoTracked)
{
    TestProgram program;
    size_t before = kernel::segment_count();
    for (int i = 0; i < 33; ++i)
        ASSERT_NE(LOAD_TEXT(7), nullptr);
    EXPECT_EQ(kernel::segment_count(), before + 33);
    EXPECT_EQ(tav::get_u16(program.data() + TestProgram::kTextStack), 33);
    // Every load takes a block, but the stack tracks only 32 of them. Releasing 33 therefore
    // leaves the untracked block allocated, while the counter still falls to zero.
    RELEASE_TEXTS(33);
    EXPECT_EQ(kernel::segment_count(), before + 1) << "the untracked 33rd text is not freed";
    EXPECT_EQ(tav::get_u16(program.data() + TestProgram::kTextStack), 0);
    RELEASE_TEXTS(1);
    EXPECT_EQ(tav::get_u16(program.data() + TestProgram::kTextStack), 0) << "an empty stack stays empty";
}

} // namespace
