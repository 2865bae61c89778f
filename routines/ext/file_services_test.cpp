/*
 * Drives the extension library's file routines against a test drive. The fixture's make_file and
 * host place files on drive C, and a copy to D: is read back from m_base plus "/d". The ExtFiles
 * helpers wrap COPY_A_FILE to return its status, read a file's DOS time stamp, stamp a file with a
 * fixed past time and build a repeating byte pattern. Fault file systems installed through
 * ScopedFileSystem count reads or simulate a full disk. Each test checks the status numbers given
 * in extlib.h, and several confirm that files outside the drive map survive.
 */
#include "platform/kernel/dos_date_time.h"
#include "platform/kernel/dos_test_drive.h"
#include "platform/kernel/fault_file_system.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/modules.h"
#include "routines/ext/extlib.h"
#include "routines/std/baslib.h"
#include "runtime/tavlib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class ExtFiles : public DosTestDrive {
protected:
    uint8_t copy(const char* source, const char* target)
    {
        // Starts at 0, which no expected status uses, so a routine that never stored one fails the
        // comparison.
        uint8_t status = 0;
        COPY_A_FILE(source, target, &status, 0);
        return status;
    }

    // The DOS time stamp of a file, as the file routines give it.
    kernel::DosDateTime stamp(const char* name)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        auto file = kernel::dos_open(name, {});
        EXPECT_TRUE(file.ok()) << name;
        auto when = kernel::dos_get_file_date_time(file.value());
        (void)kernel::dos_close(file.value());
        return when.value();
    }

    void set_stamp(const char* name)
    {
        auto file = kernel::dos_open(name, { kernel::DosAccess::ReadWrite });
        ASSERT_TRUE(file.ok());
        // A fixed past time, so a copy that took the current time instead of the source's stamp
        // would not match.
        kernel::CalendarTime old_time { 1995, 1, 5, 12, 34, 56 };
        ASSERT_TRUE(kernel::dos_set_file_date_time(file.value(), kernel::pack_dos_date_time(old_time)).ok());
        (void)kernel::dos_close(file.value());
    }

    static std::string pattern(size_t size)
    {
        std::string s(size, 0);
        // The byte at i is 'a' + i % 23, e.g. i = 23 gives 'a' again; 23 divides neither 65535 nor
        // 65536, so a block copied at a wrong offset would change the contents.
        for (size_t i = 0; i < size; ++i)
            s[i] = static_cast<char>('a' + i % 23);
        return s;
    }
};

} // namespace

TEST_F(ExtFiles, CopyKeepsContentsAndTimeStamp)
{
    // Sizes around the read boundary: empty, one byte, exactly one full read, one byte more, and
    // two full reads plus 10.
    const size_t sizes[] = { 0, 1, 65535, 65536, 2 * 65535 + 10 };
    for (size_t size : sizes) {
        make_file("src.dat", pattern(size));
        set_stamp("C:\\SRC.DAT");
        // A fresh counter for each size, so read_calls covers only this copy; it is checked before
        // stamp() opens files through the same file system.
        kernel::FaultFileSystem counting;
        kernel::ScopedFileSystem installed(counting);
        EXPECT_EQ(copy("C:\\SRC.DAT", "D:\\COPY.DAT"), 1) << size;
        // Reads of 65535 bytes until one returns fewer: a file of exactly 65535 bytes takes a second,
        // empty read after the full one.
        if (size == 65535) {
            EXPECT_EQ(counting.read_calls(), 2u);
        }
        // Binary mode, so the host hands back the copied bytes untranslated.
        std::ifstream in(m_base + "/d/COPY.DAT", std::ios::binary);
        std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(copied, pattern(size)) << size;
        EXPECT_EQ(stamp("D:\\COPY.DAT"), stamp("C:\\SRC.DAT")) << size;
    }
}

TEST_F(ExtFiles, FailedCopiesLeaveNoPartialTarget)
{
    // 200000 bytes, twice the disk-full limit set below, so that copy fails part-way through.
    make_file("src.dat", pattern(200000));
    make_file("keep.dat", "keep");
    // 2 and 3 here are the DOS codes for file not found and path not found, passed through as
    // statuses.
    EXPECT_EQ(copy("C:\\NONE.DAT", "C:\\KEEP.DAT"), 2);
    EXPECT_EQ(file_text("keep.dat"), "keep"); // a source that cannot be opened leaves the target alone
    EXPECT_EQ(copy("C:\\NO\\NONE.DAT", "C:\\X.DAT"), 3);
    EXPECT_EQ(copy("C:\\SRC.DAT", "C:\\NO\\X.DAT"), 3);
    // With only owner read, the existing target cannot be written, giving 7, target access denied.
    std::filesystem::permissions(host("keep.dat"), std::filesystem::perms::owner_read);
    EXPECT_EQ(copy("C:\\SRC.DAT", "C:\\KEEP.DAT"), 7);
    {
        kernel::FaultFileSystem full;
        kernel::FaultPlan plan;
        // The first 100000 bytes are written, then the disk reports full, so the copy cannot
        // finish and must give 9.
        plan.disk_full_after_bytes = 100000;
        full.set_plan(plan);
        kernel::ScopedFileSystem installed(full);
        EXPECT_EQ(copy("C:\\SRC.DAT", "C:\\PART.DAT"), 9);
    }
    // The partial target made before the disk filled must have been removed.
    EXPECT_FALSE(std::filesystem::exists(host("PART.DAT")));
}

TEST_F(ExtFiles, CopyOntoItselfKeepsTheFile)
{
    make_file("same.dat", "contents");
    // The target differs from the source only in case; the copy must not truncate the one file by
    // opening it as the target.
    EXPECT_EQ(copy("C:\\SAME.DAT", "C:\\same.dat"), 1);
    EXPECT_EQ(file_text("same.dat"), "contents");
}

TEST_F(ExtFiles, CopiesStayInsideTheDriveMap)
{
    std::filesystem::create_directories(m_base + "/outside");
    std::ofstream(m_base + "/outside/secret.dat") << "secret";
    // A directory link on drive C leads to a host directory outside the drive map.
    std::filesystem::create_directory_symlink(m_base + "/outside", host("out"));
    make_file("src.dat", "data");
    // Reading through the link gives 6 and writing through it 7; neither copy may create or change
    // a file.
    EXPECT_EQ(copy("C:\\OUT\\SECRET.DAT", "C:\\STOLEN.DAT"), 6);
    EXPECT_EQ(copy("C:\\SRC.DAT", "C:\\OUT\\SECRET.DAT"), 7);
    EXPECT_FALSE(std::filesystem::exists(host("STOLEN.DAT")));
    std::ifstream in(m_base + "/outside/secret.dat");
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "secret");
}

TEST_F(ExtFiles, DeleteDirectoryTree)
{
    make_file("tree/a.dat", "a");
    make_file("tree/sub/b.dat", "b");
    make_file("tree/sub/deeper/c.dat", "c");
    make_file("tree/other/d.dat", "d");
    // Links inside the tree to a directory and a file outside it.
    std::filesystem::create_directories(m_base + "/outside");
    std::ofstream(m_base + "/outside/keep.dat") << "keep";
    // Deleting the tree must remove these links as entries and leave their targets in place.
    std::filesystem::create_directory_symlink(m_base + "/outside", host("tree/sub/link"));
    std::filesystem::create_symlink(m_base + "/outside/keep.dat", host("tree/filelink.dat"));
    uint8_t status = 0;
    DELETE_DIRECTORY_TREE("C:\\TREE", &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists(host("tree")));
    EXPECT_TRUE(std::filesystem::exists(m_base + "/outside/keep.dat"));
    // Starts as "#" so a routine that wrote nothing would fail; the root of C reads back as an
    // empty text.
    char directory[20] = "#";
    GET_CURRENT_DIRECTORY("C", sizeof directory, directory, &status, 0);
    EXPECT_STREQ(directory, ""); // the tree's parent

    // Status 3 when no backslash is followed by something other than the end or a blank; 2 when
    // the full path fails, lies outside the drive map or is itself a link.
    const struct {
        const char* path;
        uint8_t status;
    } refused[] = {
        { "C:\\", 3 },                           // a drive's root
        { "C:", 3 }, { "C:\\ X", 3 },            // a blank after the backslash
        { "C:\\NONE", 2 }, { "C:\\OUTLINK", 2 }, // the tree itself is a link: not entered
    };
    // Made after the table so C:\OUTLINK exists as a link when it is tried.
    std::filesystem::create_directory_symlink(m_base + "/outside", host("OUTLINK"));
    for (const auto& r : refused) {
        DELETE_DIRECTORY_TREE(r.path, &status, 0);
        EXPECT_EQ(status, r.status) << r.path;
    }
    EXPECT_TRUE(std::filesystem::exists(m_base + "/outside/keep.dat"));

    // A read-only file stops the deletion of its directory; the rest goes.
    make_file("ro/x/locked.dat", "l");
    make_file("ro/y/free.dat", "f");
    std::filesystem::permissions(host("ro/x/locked.dat"), std::filesystem::perms::owner_read);
    DELETE_DIRECTORY_TREE("C:\\RO", &status, 0);
    // Directory x cannot be emptied, so removing it fails and the routine stops with 2; whether y
    // is already gone depends on which subdirectory the search finds first.
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(std::filesystem::exists(host("ro/x/locked.dat")));
}

TEST_F(ExtFiles, CreateNewDataFile)
{
    make_file("old.dat", "old");
    // New name 1, existing 3, missing directory 2, as CREATE_NEW_DATA_FILE maps created, exists
    // and path not found.
    const struct {
        const char* name;
        uint8_t status;
    } cases[] = { { "C:\\NEW.DAT", 1 }, { "C:\\OLD.DAT", 3 }, { "C:\\NO\\X.DAT", 2 } };
    for (const auto& c : cases) {
        int16_t handle = 0;
        uint8_t status = 0;
        CREATE_NEW_DATA_FILE(c.name, 0, &handle, &status, 0);
        EXPECT_EQ(status, c.status) << c.name;
    }
    // The refused create must not have truncated the existing file.
    EXPECT_EQ(file_text("old.dat"), "old");
}

TEST_F(ExtFiles, AttributesAndDiskSpace)
{
    make_file("a.dat", "a");
    uint8_t status = 0;
    SET_FILE_ATTRIBUTES("C:\\A.DAT", 0x09, &status, 0); // 0x08 stands for the archive bit
    EXPECT_EQ(status, 1);
    int16_t attributes = -1;
    GET_FILE_ATTRIBUTES("C:\\A.DAT", &attributes, &status, 0);
    EXPECT_EQ(status, 1);
    // 0x09 has 0x08 replaced by the archive bit 0x20, leaving read-only 0x01, so 0x21 reads back.
    EXPECT_EQ(attributes, 0x21);
    GET_FILE_ATTRIBUTES("C:\\NONE.DAT", &attributes, &status, 0);
    // File not found is code 2, passed through since system_code raises only codes below 2; the
    // attributes are cleared to 0.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(attributes, 0);
    SET_FILE_ATTRIBUTES("C:\\A.DAT", 0x10, &status, 0);
    // Setting 0x10, the DOS directory bit, on a plain file is refused as access denied.
    EXPECT_EQ(status, 4);

    int32_t total = 0, free_bytes = 0;
    GET_DISK_SPACE_AVAILABLE("c", &total, &free_bytes, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_GT(total, 0);
    EXPECT_GE(total, free_bytes);
    // Neither "9" nor "q" names a drive that can be read here; both give 2.
    GET_DISK_SPACE_AVAILABLE("9", &total, &free_bytes, &status, 0);
    EXPECT_EQ(status, 2);
    GET_DISK_SPACE_AVAILABLE("q", &total, &free_bytes, &status, 0);
    EXPECT_EQ(status, 2);
}

TEST_F(ExtFiles, VariablesByType)
{
    int16_t handle = 0;
    uint8_t status = 0;
    CREATE_DATA_FILE("C:\\VARS.DAT", 0, &handle, &status, 0);
    double decimal = 12.5;
    int32_t billion = 123456789;
    uint8_t link[88];
    // Filled with a nonzero byte so a read that left part of l at zero would fail the comparison.
    memset(link, 0x5A, sizeof link);
    WRITE_FILE_VARIABLE(&handle, 6, &decimal, &status, 0);
    EXPECT_EQ(status, 1);
    WRITE_FILE_VARIABLE(&handle, 0x0104, &billion, &status, 0); // only the low byte is the type
    EXPECT_EQ(status, 1);
    WRITE_FILE_VARIABLE(&handle, 12, link, &status, 0);
    EXPECT_EQ(status, 1);
    WRITE_FILE_VARIABLE(&handle, 7, link, &status, 0);
    // Status 5, unknown type; the end of file met by the final read shows this call added nothing.
    EXPECT_EQ(status, 5);
    int32_t position = 0;
    // Back to the first byte before the values are read in the order written.
    MOVE_FILE_POSITION(&handle, 0, 1, &position, &status, 0);
    double d = 0;
    int32_t b = 0;
    uint8_t l[88] = {};
    READ_FILE_VARIABLE(&handle, 6, &d, &status, 0);
    EXPECT_EQ(d, 12.5);
    READ_FILE_VARIABLE(&handle, 4, &b, &status, 0);
    EXPECT_EQ(b, 123456789);
    READ_FILE_VARIABLE(&handle, 12, l, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(memcmp(l, link, sizeof l), 0);
    int32_t more = -1;
    READ_FILE_VARIABLE(&handle, 4, &more, &status, 0);
    EXPECT_EQ(status, 2); // the file ended first: the first word is cleared
    // more began as -1, all bits set; only its first 16-bit word is zeroed, which on a
    // little-endian host is the low half, leaving 0xFFFF0000.
    EXPECT_EQ(more, static_cast<int32_t>(0xFFFF0000));
    int16_t none = 0;
    READ_FILE_VARIABLE(&none, 4, &b, &status, 0);
    // Handle 0 names no open data file: 4, invalid handle.
    EXPECT_EQ(status, 4);
}

TEST_F(ExtFiles, DataFileLocks)
{
    make_file("shared.dat", std::string(100, 'x'));
    int16_t first = 0, second = 0;
    uint8_t status = 0;
    OPEN_DATA_FILE("C:\\SHARED.DAT", &first, 3, &status, 0);
    OPEN_DATA_FILE("C:\\SHARED.DAT", &second, 3, &status, 0);
    // Ranges of 10 bytes at 20 to 29, 25 to 34 and 40 to 49: the second overlaps the first lock,
    // the third overlaps neither.
    const int32_t length = 10, start = 20, other_start = 25, free_start = 40;
    LOCK_A_DATA_FILE(&first, &length, &start, &status, 0);
    EXPECT_EQ(status, 1);
    LOCK_A_DATA_FILE(&second, &length, &other_start, &status, 0);
    EXPECT_EQ(status, 2); // locked by another user
    LOCK_A_DATA_FILE(&second, &length, &free_start, &status, 0);
    EXPECT_EQ(status, 1);
    UNLOCK_A_DATA_FILE(&first, &length, &other_start, &status, 0);
    EXPECT_EQ(status, 2); // not a range this handle locked
    UNLOCK_A_DATA_FILE(&first, &length, &start, &status, 0);
    EXPECT_EQ(status, 1);
    int16_t none = 0;
    LOCK_A_DATA_FILE(&none, &length, &start, &status, 0);
    EXPECT_EQ(status, 3);
    UNLOCK_A_DATA_FILE(&none, &length, &start, &status, 0);
    EXPECT_EQ(status, 3);
}

TEST_F(ExtFiles, HomeDirectory)
{
    std::filesystem::create_directories(host("prog"));
    // GET_HOME_DIRECTORY is GET_FULL_PATH_NAME of an empty name, so it gives this directory as a
    // DOS path with a trailing backslash.
    kernel::set_program_directory(host("prog"));
    char home[40] = "#";
    GET_HOME_DIRECTORY(sizeof home, home, 0);
    EXPECT_STREQ(home, "C:\\prog\\");
    // Cleared so later tests do not see this program directory.
    kernel::set_program_directory("");
}

TEST(CardfileLockRetry, RetriesCountAfterTheFirstAttempt)
{
    int16_t previous = 0;
    // SET_LOCK_RETRY_COUNT returns the attempt count it replaces, so each restore to 8192 also
    // reads back what the previous call stored.
    SET_CARDFILE_LOCK_RETRY(0, &previous, 0);
    EXPECT_EQ(previous, 8191);                // the default 8192 attempts read back as retries
    EXPECT_EQ(SET_LOCK_RETRY_COUNT(8192), 1); // 0 retries: a single attempt
    SET_CARDFILE_LOCK_RETRY(-1, &previous, 0);
    EXPECT_EQ(SET_LOCK_RETRY_COUNT(8192), 1); // never fewer than one attempt
    SET_CARDFILE_LOCK_RETRY(4, &previous, 0);
    // 4 retries stored 5 attempts, read back here as 5 - 1 = 4; 8191 retries store 8192 attempts,
    // the default again.
    SET_CARDFILE_LOCK_RETRY(8191, &previous, 0);
    EXPECT_EQ(previous, 4);
}
