/*
 * Runs the file, disk, directory, command-line and pathed-open routines against a DosTestDrive
 * fixture, whose drive C: stands on a host directory, and checks the status number each routine
 * stores for success and for each kind of failure. Files are made through the fixture and
 * inspected through their host paths, so every result is checked on the real file system as well.
 * The tests that change PATH, the command tail or the program directory put PATH back and clear
 * the other two before they end.
 */
#include "platform/kernel/command_line.h"
#include "platform/kernel/dos_test_drive.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/modules.h"
#include "routines/std/baslib.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

using Files = DosTestDrive;

// Calls a routine of the name, status and window shape with a zeroed status and window 0, and
// returns the status it stored.
uint8_t status_of(void (*routine)(const char*, uint8_t*, HWND), const char* name)
{
    uint8_t status = 0;
    routine(name, &status, 0);
    return status;
}

} // namespace

TEST_F(Files, DeleteAndRename)
{
    make_file("a.dat", "a");
    make_file("b.dat", "b");
    // B.DAT is made read-only for its owner so that its delete reports access denied, status 4.
    std::filesystem::permissions(host("b.dat"), std::filesystem::perms::owner_read);
    const struct {
        const char* name;
        uint8_t status;
    } deletes[] = { { "C:\\A.DAT", 1 }, { "C:\\A.DAT", 2 }, { "C:\\NO\\A.DAT", 3 }, { "C:\\B.DAT", 4 } };
    for (const auto& d : deletes)
        EXPECT_EQ(status_of(DELETE_A_FILE, d.name), d.status) << d.name;

    make_file("old.dat", "o");
    make_file("taken.dat", "t");
    // Once OLD.DAT has been renamed, renaming it again gives 2. Renaming onto the existing
    // TAKEN.DAT gives 4, and a move to drive D: falls to the catch-all status 5.
    const struct {
        const char* from;
        const char* to;
        uint8_t status;
    } renames[] = {
        { "C:\\OLD.DAT", "C:\\NEW.DAT", 1 },
        { "C:\\OLD.DAT", "C:\\NEW2.DAT", 2 },
        { "C:\\NO\\OLD.DAT", "C:\\NEW2.DAT", 3 },
        { "C:\\NEW.DAT", "C:\\TAKEN.DAT", 4 },
        { "C:\\NEW.DAT", "D:\\NEW.DAT", 5 },
    };
    for (const auto& r : renames) {
        uint8_t status = 0;
        RENAME_A_FILE(0, 0, r.from, r.to, &status, 0);
        EXPECT_EQ(status, r.status) << r.from << " -> " << r.to;
    }
    // The contents of the renamed file show that the first rename moved OLD.DAT itself.
    EXPECT_EQ(file_text("NEW.DAT"), "o");
}

TEST_F(Files, DeletingNeverLeavesTheDriveMap)
{
    // A link inside the drive to a file outside it: deleting the link removes the link only, and a
    // name that reaches outside through a linked directory is refused.
    std::filesystem::create_directories(m_base + "/outside");
    std::ofstream(m_base + "/outside/keep.dat") << "keep";
    std::filesystem::create_directory_symlink(m_base + "/outside", host("out"));
    std::filesystem::create_symlink(m_base + "/outside/keep.dat", host("link.dat"));
    // KEEP.DAT reached through the linked directory lies outside the drive, so the delete is
    // refused with 4.
    EXPECT_EQ(status_of(DELETE_A_FILE, "C:\\OUT\\KEEP.DAT"), 4);
    // Deleting the link succeeds and removes only the link; the next two checks show the link gone
    // and its target kept.
    EXPECT_EQ(status_of(DELETE_A_FILE, "C:\\LINK.DAT"), 1);
    EXPECT_FALSE(std::filesystem::is_symlink(host("link.dat")));
    EXPECT_TRUE(std::filesystem::exists(m_base + "/outside/keep.dat"));
}

TEST_F(Files, FileTimeAndDate)
{
    make_file("t.dat", "t");
    int16_t handle = 0;
    uint8_t status = 0;
    // The open must succeed, because the time routines work on the handle it stores.
    OPEN_DATA_FILE("C:\\T.DAT", &handle, 3, &status, 0);
    ASSERT_EQ(status, 1);
    // SET keeps only the low byte of 0x117, doubles it to 46 seconds for storage, and GET reports
    // the stored 23.
    const int16_t seconds = 0x117, minutes = 34, hours = 12, day = 5, month = 1, year = 1995; // seconds: low byte 23
    SET_FILE_TIME_AND_DATE(&handle, &seconds, &minutes, &hours, &day, &month, &year, &status, 0);
    EXPECT_EQ(status, 1);
    int16_t s = 0, mi = 0, h = 0, d = 0, mo = 0, y = 0;
    GET_FILE_TIME_AND_DATE(&handle, &s, &mi, &h, &d, &mo, &y, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(s, 23); // units of two seconds
    EXPECT_EQ(mi, 34);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(mo, 1);
    EXPECT_EQ(y, 1995);
    // 1979 lies below the 1980 lower bound, so nothing is written and the status is 2.
    const int16_t bad_year = 1979;
    SET_FILE_TIME_AND_DATE(&handle, &seconds, &minutes, &hours, &day, &month, &bad_year, &status, 0);
    EXPECT_EQ(status, 2);
    // Handle 0 names no open file, so reading the time fails with 2.
    int16_t none = 0;
    GET_FILE_TIME_AND_DATE(&none, &s, &mi, &h, &d, &mo, &y, &status, 0);
    EXPECT_EQ(status, 2);
}

TEST_F(Files, FindFirstAndNext)
{
    make_file("games/one.crd", "1");
    make_file("games/two.crd", "2");
    std::filesystem::create_directories(host("games/sub"));
    // Collects names from one first search and its follow-ups until the status stops being 1. It
    // expects that end to be 2.
    auto names = [&](int16_t mask) {
        std::set<std::string> found;
        char name[13];
        uint8_t attributes = 0, status = 0;
        FIND_FIRST_FILE("C:\\GAMES\\*.*", mask, sizeof name, name, &attributes, &status, 0);
        while (status == 1) {
            found.insert(name);
            FIND_NEXT_FILE(sizeof name, name, &attributes, &status, 0);
        }
        EXPECT_EQ(status, 2);
        return found;
    };
    // Mask 0 lists only plain files. Mask 8 becomes the directory bit and adds ".", ".." and the
    // subdirectory.
    EXPECT_EQ(names(0), (std::set<std::string> { "one.crd", "two.crd" }));
    EXPECT_EQ(names(8), (std::set<std::string> { ".", "..", "one.crd", "sub", "two.crd" }));

    // With a 5-byte buffer, ONE.CRD comes back as its first four characters plus the terminator,
    // in the host's lower case.
    char name[5] = "####";
    uint8_t attributes = 0, status = 0;
    FIND_FIRST_FILE("C:\\GAMES\\SUB*", 8, sizeof name, name, &attributes, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(attributes, 0x10); // the system's bits, not doubled back
    FIND_FIRST_FILE("C:\\GAMES\\ONE.CRD", 0, sizeof name, name, &attributes, &status, 0);
    EXPECT_STREQ(name, "one."); // cut to the capacity
    FIND_FIRST_FILE("C:\\GAMES\\*.XYZ", 0, sizeof name, name, &attributes, &status, 0);
    EXPECT_EQ(status, 2);
    // A missing directory in the pattern gives 3 rather than the 2 of an empty match.
    FIND_FIRST_FILE("C:\\NONE\\*.*", 0, sizeof name, name, &attributes, &status, 0);
    EXPECT_EQ(status, 3);
}

TEST_F(Files, FixFileNameExtension)
{
    const struct {
        const char* name;
        uint16_t capacity;
        const char* extension;
        const char* fixed;
    } cases[] = {
        { "DATA", 20, "BET", "DATA.BET" },
        { "DATA.XYZ", 20, "BET", "DATA.BET" },
        { "DATA.X.Y", 20, "BETTING", "DATA.BET" }, // everything after the first dot goes
        { "DATA", 9, "BET", "DATA" },              // needs p + 5 = 10 bytes
        { "DATA", 10, "BET", "DATA.BET" },
        { "DATA", 10, "B", "DATA.B" },
    };
    for (const auto& c : cases) {
        // Two guard bytes of '#' past the capacity are checked afterwards, to prove the routine
        // never writes beyond the capacity it was given.
        std::string buffer(c.capacity + 2u, '#');
        memcpy(buffer.data(), c.name, strlen(c.name) + 1);
        FIX_FILE_NAME_EXTENSION(c.capacity, buffer.data(), c.extension, 0);
        EXPECT_STREQ(buffer.c_str(), c.fixed) << c.name << " cap " << c.capacity;
        EXPECT_EQ(buffer.substr(c.capacity), "##");
    }
}

TEST_F(Files, DisksAndDirectories)
{
    uint8_t status = 0;
    char drive[4] = "";
    GET_CURRENT_DISK(sizeof drive, drive, 0);
    EXPECT_STREQ(drive, "C");
    // A digit is not a drive letter and gives 2. A lower-case letter is accepted, and
    // GET_CURRENT_DISK reports it in upper case.
    EXPECT_EQ(status_of(SET_CURRENT_DISK, "1"), 2);
    EXPECT_EQ(status_of(SET_CURRENT_DISK, "q"), 3); // a letter no drive is mapped to
    EXPECT_EQ(status_of(SET_CURRENT_DISK, "d"), 1);
    GET_CURRENT_DISK(sizeof drive, drive, 0);
    EXPECT_STREQ(drive, "D");

    char directory[8] = "#######";
    GET_CURRENT_DIRECTORY("c", sizeof directory, directory, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(directory, ""); // the root
    // MAKE_A_NEW_DIRECTORY gives 1 when made, 3 when it already exists, 2 when the parent is
    // missing and 4 for an empty name. SET_CURRENT_DIRECTORY gives 1, 2 for a missing directory
    // and 3 for an empty name.
    EXPECT_EQ(status_of(MAKE_A_NEW_DIRECTORY, "C:\\LOTTERY"), 1);
    EXPECT_EQ(status_of(MAKE_A_NEW_DIRECTORY, "C:\\LOTTERY"), 3);
    EXPECT_EQ(status_of(MAKE_A_NEW_DIRECTORY, "C:\\NO\\SUB"), 2);
    EXPECT_EQ(status_of(MAKE_A_NEW_DIRECTORY, ""), 4);
    EXPECT_EQ(status_of(SET_CURRENT_DIRECTORY, "C:\\LOTTERY"), 1);
    EXPECT_EQ(status_of(SET_CURRENT_DIRECTORY, "C:\\NONE"), 2);
    EXPECT_EQ(status_of(SET_CURRENT_DIRECTORY, ""), 3);
    // The current directory comes back without a leading backslash, so LOTTERY at capacity 5
    // becomes four characters plus the terminator.
    GET_CURRENT_DIRECTORY("C", 5, directory, &status, 0);
    EXPECT_STREQ(directory, "LOTT"); // cut to the capacity
    // A digit names no drive, so the status is 2.
    GET_CURRENT_DIRECTORY("7", sizeof directory, directory, &status, 0);
    EXPECT_EQ(status, 2);

    // REMOVE_A_DIRECTORY gives 4 for a drive's current directory, 3 when not empty, 1 when
    // removed, 2 when missing and 5 for an empty name.
    EXPECT_EQ(status_of(REMOVE_A_DIRECTORY, "C:\\LOTTERY"), 4); // the current directory of C:
    EXPECT_EQ(status_of(SET_CURRENT_DIRECTORY, "C:\\"), 1);
    make_file("LOTTERY/x.dat", "x");
    EXPECT_EQ(status_of(REMOVE_A_DIRECTORY, "C:\\LOTTERY"), 3); // not empty
    std::filesystem::remove(host("LOTTERY/x.dat"));
    EXPECT_EQ(status_of(REMOVE_A_DIRECTORY, "C:\\LOTTERY"), 1);
    EXPECT_EQ(status_of(REMOVE_A_DIRECTORY, "C:\\LOTTERY"), 2);
    EXPECT_EQ(status_of(REMOVE_A_DIRECTORY, ""), 5);
}

// Leading and trailing blanks are trimmed and the text stops at a carriage return. For "ab   cd"
// at capacity 5, the cut gives "ab  " and trimming gives "ab". A 100-character tail yields 79
// characters even with room for 200.
TEST_F(Files, CommandLine)
{
    const std::string long_tail(100, 'x');
    const struct {
        const char* tail;
        uint16_t capacity;
        const char* expected;
    } cases[] = {
        { "   /game lotto  ", 80, "/game lotto" },
        { "abc\rdef", 80, "abc" },
        { "ab   cd", 5, "ab" }, // trailing blanks go after the cut to the capacity
        { long_tail.c_str(), 200, nullptr },
        { "", 80, "" },
    };
    for (const auto& c : cases) {
        kernel::set_command_tail(c.tail);
        char out[200];
        GET_COMMAND_LINE(c.capacity, out, 0);
        if (c.expected)
            EXPECT_STREQ(out, c.expected) << c.tail;
        else
            EXPECT_EQ(strlen(out), 79u); // at most 79 characters
    }
    kernel::set_command_tail("");
}

// The name's directory part is dropped and X.DAT is looked for in each PATH entry, skipping one
// that does not exist. On success the name text is rewritten as the DOS path found, with the
// host's letter case kept.
TEST_F(Files, PathedDataFileSearchesThePath)
{
    // DATA\X.DAT exists only as X.DAT in a directory of the PATH.
    std::filesystem::create_directories(host("tools"));
    std::ofstream(host("tools/x.dat")) << "found";
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ("/nonexistent:" + host("tools")).c_str(), 1);
    char name[40] = "DATA\\X.DAT";
    int16_t handle = 0;
    uint8_t status = 0;
    OPEN_PATHED_DATAFILE(sizeof name, name, 1, &handle, &status, 0);
    ::setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(name, "C:\\tools\\x.dat");
    char buffer[8] = {};
    int16_t got = 0;
    // Reading five bytes shows that the handle really is the file in the tools directory.
    READ_DATA_FILE(&handle, 5, buffer, sizeof buffer, &status, &got, 0);
    EXPECT_EQ(std::string(buffer), "found");

    // The current drive's root comes before the PATH; a name too long for its text is cut.
    make_file("x.dat", "root");
    char short_name[8] = "D:X.DAT";
    OPEN_PATHED_DATAFILE(sizeof short_name, short_name, 1, &handle, &status, 0);
    EXPECT_EQ(status, 1);
    // The drive letter in the name is dropped as well: X.DAT is found in the root of the current
    // drive, C:. Its path is cut to seven characters plus the terminator.
    EXPECT_STREQ(short_name, "C:\\x.da");

    char missing[20] = "NOWHERE.DAT";
    OPEN_PATHED_DATAFILE(sizeof missing, missing, 1, &handle, &status, 0);
    // A name found nowhere gives 2 and leaves the caller's text unchanged.
    EXPECT_EQ(status, 2);
    EXPECT_STREQ(missing, "NOWHERE.DAT");
}

TEST_F(Files, PathedCardfileOpensTheCardfileFoundOnThePath)
{
    cards::DesignBuilder builder("Games");
    builder.add_number(4, "Num");
    void* card = builder.build_in_block();
    void* handle = TAVALLOC(120);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(handle, nullptr);
    std::filesystem::create_directories(host("lists"));
    uint8_t status = 0;
    // The cardfile is made in LISTS so that the later pathed open can only find it through PATH.
    OPEN_CARDFILE(1, handle, "C:\\LISTS\\GAMES.CRD", card, &status); // made where only the path finds it
    ASSERT_EQ(status, 1);
    CLOSE_CARDFILE(handle, &status);

    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", host("lists").c_str(), 1);
    char name[40] = "OLD\\GAMES.CRD";
    OPEN_PATHED_CARDFILE(2, handle, sizeof name, name, card, &status, 0);
    EXPECT_EQ(status, 1);
    // The name is rewritten as the directory taken from PATH, in its host case, followed by the
    // file name as the program gave it.
    EXPECT_STREQ(name, "C:\\lists\\GAMES.CRD");
    CLOSE_CARDFILE(handle, &status);
    char missing[40] = "NONE.CRD";
    OPEN_PATHED_CARDFILE(2, handle, sizeof missing, missing, card, &status, 0);
    ::setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(status, 2);
    EXPECT_STREQ(missing, "NONE.CRD");
    TAVDEALLOC(handle);
    TAVDEALLOC(card);
}

TEST_F(Files, FullPathNameIsInTheProgramsDirectory)
{
    std::filesystem::create_directories(host("prog"));
    kernel::set_program_directory(host("prog"));
    char full[40] = "";
    GET_FULL_PATH_NAME(sizeof full, full, "GAMES.CRD", 0);
    // The full name joins the program directory, written as a DOS path on drive C:, with the given
    // name.
    EXPECT_STREQ(full, "C:\\prog\\GAMES.CRD");
    char cut[8] = "";
    GET_FULL_PATH_NAME(sizeof cut, cut, "GAMES.CRD", 0);
    // At capacity 8 only "C:\prog" fits, so the result is cut in the middle of the path.
    EXPECT_STREQ(cut, "C:\\prog");
    kernel::set_program_directory("");
}
