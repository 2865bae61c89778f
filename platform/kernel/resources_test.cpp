#include "platform/kernel/resources.h"

#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The BASLIB double carries RCDATA 9 (16 bytes), RCDATA 8192 (6 bytes: 1 2 3 4 0x10 0), string 1
// "Can't Load Module" stored without its zero and string 17 "Can't Find" stored with it.
class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        kernel::set_program_directory(DRAVIK_TEST_MODULE_DIR);
        m_module = LoadLibrary("BASLIB.DLL");
        ASSERT_GE(m_module, 32);
    }
    void TearDown() override
    {
        if (m_module >= 32)
            FreeLibrary(m_module);
        kernel::set_program_directory("");
    }

    HINSTANCE m_module = 0;
};

TEST_F(Resources, FoundByTypeAndNumberAndLoadedIntoASegment)
{
    HRSRC found = FindResource(m_module, MAKEINTRESOURCE(8192), kernel::RT_RCDATA);
    ASSERT_NE(found, 0);
    EXPECT_EQ(FindResource(m_module, 8192, kernel::RT_RCDATA), found) << "finding again gives the same handle";
    EXPECT_EQ(SizeofResource(m_module, found), 6u);

    HGLOBAL loaded = LoadResource(m_module, found);
    ASSERT_NE(loaded, 0);
    auto* bytes = static_cast<uint8_t*>(LockResource(loaded));
    ASSERT_NE(bytes, nullptr);
    const uint8_t expected[] = { 1, 2, 3, 4, 0x10, 0 };
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);

    // Far pointers into a loaded resource work, and its bytes may be written (a design used in place
    // keeps its card variables there).
    FarPtr far = kernel::far_of(bytes + 4);
    ASSERT_NE(far, 0u);
    EXPECT_EQ(kernel::near_of(far), bytes + 4);
    bytes[0] = 0x55;
    EXPECT_EQ(*kernel::near_as<uint8_t>(kernel::far_of(bytes)), 0x55);
    EXPECT_NE(FindResource(m_module, 9, kernel::RT_RCDATA), found) << "another number is another resource";
    UnlockResource(loaded);
}

// A resource opened as a file: its bytes read from the start, end of file after them, no writing, and
// the handle freed by closing it; no handle for a resource the module does not have.
TEST_F(Resources, AccessResourceReadsTheBytesAsAFile)
{
    HRSRC found = FindResource(m_module, 8192, kernel::RT_RCDATA);
    ASSERT_NE(found, 0);
    int before = kernel::open_file_count();
    HFILE file = AccessResource(m_module, found);
    ASSERT_GE(file, kernel::kFirstFileHandle);
    uint8_t bytes[16] {};
    auto got = kernel::dos_read(file, bytes, sizeof bytes);
    ASSERT_TRUE(got);
    ASSERT_EQ(got.value(), 6u);
    const uint8_t expected[] = { 1, 2, 3, 4, 0x10, 0 };
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    EXPECT_EQ(kernel::dos_read(file, bytes, 1).value(), 0u) << "end of the resource";
    EXPECT_FALSE(kernel::dos_write(file, bytes, 1)) << "read only";
    EXPECT_TRUE(kernel::dos_close(file));
    EXPECT_EQ(kernel::open_file_count(), before);
    EXPECT_EQ(AccessResource(m_module, 0x7777), -1);
}

TEST_F(Resources, LoadsAreCountedAndTheLastFreeReleasesTheBlock)
{
    HRSRC found = FindResource(m_module, 9, kernel::RT_RCDATA);
    HGLOBAL loaded = LoadResource(m_module, found);
    ASSERT_NE(loaded, 0);
    EXPECT_EQ(LoadResource(m_module, found), loaded);
    EXPECT_EQ(FreeResource(loaded), 0);
    EXPECT_NE(GlobalSize(loaded), 0u) << "one load is still out";
    EXPECT_EQ(FreeResource(loaded), 0);
    EXPECT_EQ(GlobalSize(loaded), 0u);
    EXPECT_NE(FreeResource(loaded), 0) << "a freed resource is not freed twice";
    EXPECT_EQ(LockResource(loaded), nullptr);
}

TEST_F(Resources, MissingResourcesGiveZero)
{
    struct Case {
        HINSTANCE module;
        uint16_t id;
        uint16_t type;
    } cases[] = {
        { m_module, 9, kernel::RT_BITMAP },  // number exists, type does not
        { m_module, 10, kernel::RT_RCDATA }, // type exists, number does not
        { m_module, 1, kernel::RT_RCDATA },  // a string's number is not a data resource
        { 0, 9, kernel::RT_RCDATA },
        { 31, 9, kernel::RT_RCDATA },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindResource(c.module, c.id, c.type), 0) << c.module << " " << c.id << " " << c.type;

    HRSRC found = FindResource(m_module, 9, kernel::RT_RCDATA);
    EXPECT_EQ(LoadResource(0, found), 0) << "a resource belongs to its module";
    EXPECT_EQ(LoadResource(m_module, 0), 0);
    EXPECT_EQ(SizeofResource(m_module, 0), 0u);
    EXPECT_EQ(LockResource(0), nullptr);
    EXPECT_NE(FreeResource(0), 0);
}

TEST_F(Resources, StringsByNumber)
{
    char text[64];
    EXPECT_EQ(LoadString(m_module, 1, text, sizeof text), 17);
    EXPECT_STREQ(text, "Can't Load Module");
    EXPECT_EQ(LoadString(m_module, 17, text, sizeof text), 10);
    EXPECT_STREQ(text, "Can't Find");

    char small[6];
    EXPECT_EQ(LoadString(m_module, 1, small, sizeof small), 5);
    EXPECT_STREQ(small, "Can't");

    std::strcpy(text, "old");
    EXPECT_EQ(LoadString(m_module, 2, text, sizeof text), 0);
    EXPECT_STREQ(text, "") << "a missing string is an empty text";
    std::strcpy(text, "old");
    EXPECT_EQ(LoadString(0, 1, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(LoadString(m_module, 1, text, 0), 0);
}

TEST_F(Resources, UnloadingTheModuleFreesItsLoadedResources)
{
    HRSRC found = FindResource(m_module, 9, kernel::RT_RCDATA);
    HGLOBAL loaded = LoadResource(m_module, found);
    ASSERT_NE(LockResource(loaded), nullptr);
    FreeLibrary(m_module);
    EXPECT_EQ(GlobalSize(loaded), 0u);
    EXPECT_EQ(LoadResource(m_module, found), 0) << "the resource went with its module";

    // Loaded again, the module gets fresh resource handles that work.
    m_module = LoadLibrary("BASLIB.DLL");
    ASSERT_GE(m_module, 32);
    HRSRC again = FindResource(m_module, 9, kernel::RT_RCDATA);
    ASSERT_NE(again, 0);
    EXPECT_EQ(SizeofResource(m_module, again), 16u);
}

} // namespace
