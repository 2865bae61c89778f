/*
 * Tests the profile services end to end against real files. Each test points DRAVIK_WIN_INI at a
 * fresh directory, writes the profile text itself and calls reload_profile so that the next call
 * reads that text. It then checks the values that GetProfileString, GetProfileInt and the
 * private-file services return, and the exact bytes the writes leave on disk. The cases cover
 * case-insensitive names, defaults, number parsing, buffer cuts, key lists, write-through and its
 * failure, the default location and private files named by DOS paths.
 */
#include "platform/kernel/profile.h"

#include "platform/kernel/dos_path.h"
#include "platform/kernel/drives.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path)
{
    // Binary mode keeps CR LF, so tests can compare the exact bytes the profile wrote.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each test gets its own directory and profile file, named through DRAVIK_WIN_INI.
class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep this directory apart from other runs and other tests.
        // remove_all clears whatever an earlier interrupted run left behind.
        m_dir = fs::temp_directory_path()
            / ("dravik-profile-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_ini = m_dir / "win.ini";
        ::setenv("DRAVIK_WIN_INI", m_ini.c_str(), 1);
        // Drops any profile that was read under an earlier test's path.
        kernel::reload_profile();
    }
    void TearDown() override
    {
        ::unsetenv("DRAVIK_WIN_INI");
        // Reloading after unsetting the variable makes later code use the default location instead
        // of this removed directory.
        kernel::reload_profile();
        fs::remove_all(m_dir);
    }
    // A default of "?" tells a missing key apart from an empty value. The 128-byte buffer is large
    // enough for every value these tests read.
    std::string get(const char* section, const char* key, const char* def = "?")
    {
        char out[128];
        GetProfileString(section, key, def, out, sizeof out);
        return out;
    }

    fs::path m_dir;
    fs::path m_ini;
};

TEST_F(Profile, ReadsSectionsAndKeysWithoutRegardToCase)
{
    // Mixes CR LF and bare LF endings, a leading comment and a commented-out key.
    write_text(m_ini,
        "; the user's settings\r\n"
        "[intl]\r\n"
        "sThousand=.\r\n"
        "  sDecimal =  , \r\n"
        "; sCurrency=EUR\r\n"
        "[Windows]\n"
        "DragScrollDelay=75\n");
    // Needed after each direct write of the file, because the profile keeps what it read.
    kernel::reload_profile();
    EXPECT_EQ(get("intl", "sThousand"), ".");
    EXPECT_EQ(get("INTL", "STHOUSAND"), ".");
    EXPECT_EQ(get("Intl", "sdecimal"), ",") << "blanks around key and value are not part of them";
    EXPECT_EQ(get("intl", "sCurrency", "$"), "$") << "a commented-out key is missing";
    EXPECT_EQ(get("windows", "dragscrolldelay"), "75");
    EXPECT_EQ(get("nosuch", "sThousand", ","), ",");
    EXPECT_EQ(kernel::profile_string("intl", "sDecimal", "."), ",");
    EXPECT_EQ(kernel::profile_string("intl", "sList", ";"), ";");
}

TEST_F(Profile, MissingFileGivesTheDefaults)
{
    EXPECT_EQ(get("intl", "sThousand", ","), ",");
    EXPECT_EQ(get("intl", "sDecimal", nullptr), "") << "no default reads as empty text";
    EXPECT_EQ(GetProfileInt("windows", "DragScrollInset", 11), 11u);
    EXPECT_FALSE(fs::exists(m_ini)) << "reading never creates the file";
}

TEST_F(Profile, NumbersAreTheLeadingDigits)
{
    // 65537 is expected to read as 1, the number kept to 16 bits (65537 - 65536). "-5" starts with
    // no digit and so gives the default.
    write_text(m_ini, "[n]\nplain=42\ntrailing=17px\nblank=\nword=abc\nminus=-5\nbig=65537\n");
    kernel::reload_profile();
    struct Case {
        const char* key;
        UINT expected;
    } cases[] = {
        { "plain", 42 },
        { "trailing", 17 },
        { "blank", 9 },
        { "word", 9 },
        { "minus", 9 },
        { "big", 1 },
        { "missing", 9 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetProfileInt("n", c.key, 9), c.expected) << c.key;
}

TEST_F(Profile, LongValuesAreCutToTheBuffer)
{
    write_text(m_ini, "[s]\nk=abcdef\n");
    kernel::reload_profile();
    char out[4] = { 'x', 'x', 'x', 'x' };
    // Size 4 leaves room for three characters and the zero. The returned count excludes the zero.
    EXPECT_EQ(GetProfileString("s", "k", "", out, 4), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(GetProfileString("s", "k", "", out, 0), 0);
    EXPECT_EQ(out[0], 'a') << "a buffer of no bytes is left alone";
}

TEST_F(Profile, NullKeyListsTheKeysOfASection)
{
    write_text(m_ini, "[s]\none=1\n;two=2\nthree=3\n");
    kernel::reload_profile();
    char out[32];
    // A null key asks for the key names, each ending in a zero, with one more zero after the list.
    // ";two" is a comment and is left out. "one\0three\0" is 10 characters, which is the count
    // returned, and the final zero makes 11 bytes.
    int16_t n = GetProfileString("s", nullptr, "", out, sizeof out);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::string(out, 11), std::string("one\0three\0\0", 11));

    char none[4] = { 'x', 'x', 'x', 'x' };
    EXPECT_EQ(GetProfileString("nosuch", nullptr, "", none, sizeof none), 0);
    EXPECT_EQ(std::string(none, 2), std::string("\0\0", 2)) << "an empty list still ends in two zeros";

    char small[7];
    // With 7 bytes, 5 characters of the list fit, "one\0t", followed by the two closing zeros.
    EXPECT_EQ(GetProfileString("s", nullptr, "", small, sizeof small), 5) << "cut lists report size - 2";
    EXPECT_EQ(std::string(small, 7), std::string("one\0th\0", 7).substr(0, 5) + std::string("\0\0", 2));
}

TEST_F(Profile, WritesGoThroughToTheFileAndKeepTheRest)
{
    write_text(m_ini, "; keep me\r\n[intl]\r\nsDecimal=.\r\n\r\n[other]\r\na=1\r\n");
    kernel::reload_profile();
    // Matching "SDECIMAL" changes the value but keeps the stored name "sDecimal". sThousand goes
    // before the blank line that ends [intl]. [new] gets a blank line first because the file's
    // last line, "a=1", has text.
    ASSERT_TRUE(WriteProfileString("INTL", "SDECIMAL", ","));
    ASSERT_TRUE(WriteProfileString("intl", "sThousand", "'"));
    ASSERT_TRUE(WriteProfileString("new", "k", "v"));
    EXPECT_EQ(read_text(m_ini),
        "; keep me\r\n[intl]\r\nsDecimal=,\r\nsThousand='\r\n\r\n[other]\r\na=1\r\n"
        "\r\n[new]\r\nk=v\r\n")
        << "the stored names keep their case; new keys join their section, new sections go last";

    // Another reader of the file (the next run) sees the same values.
    kernel::reload_profile();
    EXPECT_EQ(get("intl", "sDecimal"), ",");
    EXPECT_EQ(get("new", "K"), "v");
}

TEST_F(Profile, NullValueDeletesAKeyAndNullKeyASection)
{
    write_text(m_ini, "[a]\nx=1\ny=2\n[b]\nz=3\n");
    kernel::reload_profile();
    // Deleting a key and a whole section leaves only [a] with y in the file.
    ASSERT_TRUE(WriteProfileString("A", "X", nullptr));
    ASSERT_TRUE(WriteProfileString("B", nullptr, nullptr));
    EXPECT_EQ(get("a", "x"), "?");
    EXPECT_EQ(get("a", "y"), "2");
    EXPECT_EQ(get("b", "z"), "?");
    EXPECT_EQ(read_text(m_ini), "[a]\r\ny=2\r\n");
    // A null section is refused.
    EXPECT_FALSE(WriteProfileString(nullptr, "k", "v"));
}

TEST_F(Profile, WriteReplacesTheFileWholeThroughATemporaryFile)
{
    write_text(m_ini, "[s]\nk=old\n");
    kernel::reload_profile();
    // A reader that opened the file before the write still sees the whole old profile: the new text
    // went into another file that took the old one's name.
    int before = ::open(m_ini.c_str(), O_RDONLY);
    ASSERT_GE(before, 0);
    ::chmod(m_ini.c_str(), 0640);
    ASSERT_TRUE(WriteProfileString("s", "k", "new"));
    char old[64] = {};
    ASSERT_GT(::read(before, old, sizeof old - 1), 0);
    ::close(before);
    EXPECT_STREQ(old, "[s]\nk=old\n");
    EXPECT_EQ(read_text(m_ini), "[s]\r\nk=new\r\n");

    struct stat st { };
    ASSERT_EQ(::stat(m_ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the user's permissions are kept";
    // Counting the directory's entries shows that the temporary file was renamed rather than left
    // behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(Profile, FailedWriteReportsFailureAndChangesNothing)
{
    // The profile's directory is a plain file, so no temporary file can be made beside the profile.
    write_text(m_dir / "blocker", "");
    ::setenv("DRAVIK_WIN_INI", (m_dir / "blocker" / "win.ini").c_str(), 1);
    kernel::reload_profile();
    EXPECT_FALSE(WriteProfileString("s", "k", "v"));
    // The read after the failed write gets the default, so the kept copy did not take the value
    // either.
    EXPECT_EQ(get("s", "k"), "?") << "a value that never reached the file is not reported";
}

TEST_F(Profile, DefaultLocationIsTheUsersConfigurationDirectory)
{
    ::unsetenv("DRAVIK_WIN_INI");
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old_xdg ? old_xdg : "";
    ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    kernel::reload_profile();
    bool written = WriteProfileString("intl", "sCurrency", "EUR");
    // The old XDG_CONFIG_HOME is restored before the assertion, because a failing ASSERT returns
    // at once and would leave the variable changed for the tests that follow.
    if (old_xdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(written);
    // With DRAVIK_WIN_INI unset, the write creates config/dravik under XDG_CONFIG_HOME and the
    // file inside it.
    EXPECT_EQ(read_text(m_dir / "config" / "dravik" / "win.ini"), "[intl]\r\nsCurrency=EUR\r\n");
}

TEST_F(Profile, PrivateFilesByDosPathAndBesideTheProfile)
{
    // Starts from a fresh drive table before dos_path_of_host gives the test directory a DOS path.
    kernel::reset_drives();
    kernel::DosResult<std::string> dir = kernel::dos_path_of_host(m_dir.string());
    ASSERT_TRUE(dir.ok());
    std::string own = *dir + "\\DRAVIK.INI";
    ASSERT_TRUE(WritePrivateProfileString("Game", "Last", "Lotto 6", own.c_str()));
    EXPECT_TRUE(fs::exists(m_dir / "DRAVIK.INI"));
    char out[32];
    // Lookup in a private file ignores case, as in the profile. 7 is the length of "Lotto 6".
    EXPECT_EQ(GetPrivateProfileString("GAME", "LAST", "", out, sizeof out, own.c_str()), 7);
    EXPECT_STREQ(out, "Lotto 6");
    EXPECT_EQ(GetPrivateProfileInt("game", "missing", 3, own.c_str()), 3u);
    EXPECT_EQ(get("Game", "Last"), "?") << "private files are not the user's profile";

    // A path that leads nowhere reads as defaults and takes no writes.
    EXPECT_FALSE(WritePrivateProfileString("Game", "Last", "x", "Q:\\NOWHERE.INI"));
    // A missing directory under a known drive also fails the write.
    EXPECT_FALSE(WritePrivateProfileString("Game", "Last", "x", (*dir + "\\NO\\SUCH.INI").c_str()));
    EXPECT_EQ(GetPrivateProfileInt("Game", "Last", 5, "Q:\\NOWHERE.INI"), 5u);

    // A bare file name lives beside the user's profile.
    ASSERT_TRUE(WritePrivateProfileString("x", "n", "12", "selvora.ini"));
    EXPECT_EQ(GetPrivateProfileInt("X", "N", 0, "selvora.ini"), 12u);
    EXPECT_TRUE(fs::exists(m_dir / "selvora.ini"));

    // Naming the profile itself as a private file changes the one copy the profile services keep.
    ASSERT_TRUE(WritePrivateProfileString("intl", "sDecimal", ",", m_ini.c_str()));
    EXPECT_EQ(get("intl", "sDecimal"), ",");
}

} // namespace
