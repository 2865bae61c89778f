/*
 * Checks path resolution against real files in the temporary C: and D: drives that DosTestDrive
 * sets up. The tests cover case-insensitive and short-alias lookup, relative and drive-relative
 * forms, the PathNotFound cases, mapping host paths back to drives, per-drive current directories,
 * and which profile entries make a drive exist. Drive numbers count from A as 0, so 2 is C: and 3
 * is D:.
 */
#include "platform/kernel/dos_path.h"

#include "platform/kernel/dos_test_drive.h"
#include "platform/kernel/drives.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kernel;

class DosPaths : public DosTestDrive { };

// The path differs in case from every host component, and the result reports the host's spelling
// in both the host path and the DOS form.
TEST_F(DosPaths, MixedCaseComponentsFindTheHostFile)
{
    make_file("tmp/data/GAMES.usa", "x");
    auto resolved = resolve_dos_path("C:\\Tmp\\DATA\\games.USA");
    ASSERT_TRUE(resolved.ok()) << resolved.code();
    EXPECT_TRUE(resolved->exists);
    EXPECT_EQ(resolved->host_path, host("tmp/data/GAMES.usa"));
    EXPECT_EQ(full_dos_path(*resolved), "C:\\tmp\\data\\GAMES.usa");
}

TEST_F(DosPaths, FormsOfPathResolveAgainstDrivesAndCurrentDirectories)
{
    make_file("tmp/data/GAMES.usa", "x");
    make_file("top.txt", "x");
    make_file("Lotto Results 1995.text", "x");
    std::filesystem::create_directories(m_base + "/d/Bets");
    // C: is current, so "\TMP" sets C:'s directory to tmp. "D:bets" then sets D:'s directory to
    // Bets without making D: current.
    ASSERT_TRUE(change_directory("\\TMP").ok());
    ASSERT_TRUE(change_directory("D:bets").ok());

    struct Case {
        const char* path;
        std::string host;
        bool exists;
    } cases[] = {
        { "data\\games.usa", host("tmp/data/GAMES.usa"), true }, // relative to C:'s current directory
        { "data/GAMES.USA", host("tmp/data/GAMES.usa"), true },  // forward slashes separate too
        { "./data/../data//games.usa", host("tmp/data/GAMES.usa"), true },
        { "\\top.txt", host("top.txt"), true },                        // from the root of the current drive
        { "C:..\\TOP.TXT", host("top.txt"), true },                    // drive-relative
        { "\\..\\..\\..\\top.txt", host("top.txt"), true },            // never above the drive's root
        { "C:\\LOTTOR~1.TEX", host("Lotto Results 1995.text"), true }, // a short alias
        { "D:new.crd", m_base + "/d/Bets/new.crd", false },            // D:'s own current directory
        { "C:\\tmp\\Data\\New.Crd", host("tmp/data/New.Crd"), false }, // a new name keeps its case
        { "C:\\", m_base + "/c", true },
    };
    for (const auto& c : cases) {
        auto resolved = resolve_dos_path(c.path);
        ASSERT_TRUE(resolved.ok()) << c.path << " gave " << resolved.code();
        EXPECT_EQ(resolved->host_path, c.host) << c.path;
        EXPECT_EQ(resolved->exists, c.exists) << c.path;
    }
}

// With both spellings present, an exact name is taken first. "a.TXT" matches neither exactly, so
// the case-insensitive match falls to A.TXT, which sorts before a.txt in byte order.
TEST_F(DosPaths, ExactNameWinsOverOneThatDiffersInCase)
{
    make_file("a.txt", "lower");
    make_file("A.TXT", "upper");
    EXPECT_EQ(resolve_dos_path("C:\\A.TXT")->host_path, host("A.TXT"));
    EXPECT_EQ(resolve_dos_path("C:\\a.txt")->host_path, host("a.txt"));
    EXPECT_EQ(resolve_dos_path("C:\\a.TXT")->host_path, host("A.TXT")) << "first in byte order";
}

TEST_F(DosPaths, MissingDirectoriesAndUnmappedDrivesArePathNotFound)
{
    make_file("plain.txt", "x");
    // The paths cover a missing directory, a file used as a directory, an unmapped drive, an empty
    // path and a drive character that is not a letter.
    for (const char* path : { "C:\\nodir\\x.txt", "C:\\plain.txt\\x", "Q:\\x.txt", "", "1:\\x" }) {
        auto resolved = resolve_dos_path(path);
        EXPECT_EQ(resolved.error(), DosError::PathNotFound) << path;
    }
    // The failures are expected to leave PathNotFound as the last recorded error.
    EXPECT_EQ(last_dos_error(), DosError::PathNotFound);
}

TEST_F(DosPaths, HostPathsMapBackToTheDeepestDrive)
{
    // C: now maps to the base itself and D: to its subdirectory d. Host paths under d therefore
    // match both drives and must go to D:.
    write_profile("[drives]\nC=" + m_base + "\nD=" + m_base + "/d\n");
    EXPECT_EQ(*dos_path_of_host(m_base + "/d/Bets/x.crd"), "D:\\Bets\\x.crd");
    // Only C: holds paths under /c, so the c directory shows up as a component.
    EXPECT_EQ(*dos_path_of_host(m_base + "/c/y"), "C:\\c\\y");
    EXPECT_EQ(*dos_path_of_host(m_base), "C:\\");
    EXPECT_EQ(dos_path_of_host("/elsewhere").error(), DosError::PathNotFound);
}

TEST_F(DosPaths, CurrentDirectoriesAreKeptPerDrive)
{
    make_file("games/usa/x", "");
    EXPECT_EQ(*current_directory(2), "\\");
    ASSERT_TRUE(change_directory("C:\\GAMES\\USA").ok());
    // The new directory is reported in the host names' case, and D: keeps its own root.
    EXPECT_EQ(*current_directory(2), "\\games\\usa");
    EXPECT_EQ(*current_directory(3), "\\");
    EXPECT_EQ(change_directory("C:\\games\\usa\\x").error(), DosError::PathNotFound) << "a file";
    EXPECT_EQ(change_directory("C:\\nothing").error(), DosError::PathNotFound);
    EXPECT_EQ(*current_directory(2), "\\games\\usa");

    // Drive 4 (E:) is not mapped in this profile, so switching to it fails and D: stays current.
    ASSERT_TRUE(set_current_drive(3).ok());
    EXPECT_EQ(current_drive(), 3);
    EXPECT_EQ(set_current_drive(4).error(), DosError::InvalidDrive);
    EXPECT_EQ(current_drive(), 3);
    EXPECT_EQ(current_directory(25).error(), DosError::InvalidDrive);

    // When the profile maps C: elsewhere, its old current directory means nothing there.
    write_profile("[drives]\nC=" + m_base + "/d\nD=" + m_base + "/d\n");
    EXPECT_EQ(*current_directory(2), "\\");
}

TEST_F(DosPaths, DrivesStartFromTheWorkingDirectory)
{
    make_file("games/usa/x", "");
    // The working directory is saved and restored before any expectation runs, so a failure does
    // not leave later tests inside the temporary tree.
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(host("games/usa").c_str()), 0);
    reset_drives();
    int drive = current_drive();
    auto dir = current_directory(2);
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(drive, 2);
    EXPECT_EQ(*dir, "\\games\\usa");
}

TEST_F(DosPaths, DrivesExistOnlyWhenMappedToADirectory)
{
    // E: is given a relative path and F: a directory that does not exist, and neither makes a
    // drive. C: gets the host root because the profile does not name it.
    write_profile("[drives]\nD=" + m_base + "/d\nE=relative/path\nF=" + m_base + "/missing\n");
    EXPECT_TRUE(drive_exists(3));
    EXPECT_TRUE(drive_exists(2)) << "C: defaults to the host's root";
    EXPECT_EQ(drive_root(2), "/");
    EXPECT_FALSE(drive_exists(4));
    EXPECT_FALSE(drive_exists(5));
    EXPECT_FALSE(drive_exists(0));
    // D: is a real directory, so its total space is expected to be nonzero, with free space no
    // more than the total.
    auto space = drive_space(3);
    ASSERT_TRUE(space.ok());
    EXPECT_GT(space->total_bytes, 0u);
    EXPECT_LE(space->free_bytes, space->total_bytes);
    EXPECT_EQ(drive_space(5).error(), DosError::InvalidDrive);
}
