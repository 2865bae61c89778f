/*
 * Checks find first and find next against a test drive whose games directory holds an 8.3 name, a
 * lowercase name, an extensionless name, a long name that needs an alias, a dot file, a file
 * marked system and a subdirectory. The names helper drains one search and can report the error
 * that ended it. Each case therefore compares the whole ordered list of short names.
 */
#include "platform/kernel/find_files.h"

#include "platform/kernel/dos_attributes.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/dos_test_drive.h"

#include <gtest/gtest.h>

#include <set>

using namespace kernel;

class FindFiles : public DosTestDrive {
protected:
    void SetUp() override
    {
        DosTestDrive::SetUp();
        make_file("games/GAMES.USA", "usa");
        make_file("games/euro.dat", "euro!");
        make_file("games/README", "r");
        make_file("games/Lotto Results 1995.text", "long");
        make_file("games/.secret", "s");
        make_file("games/sys.bin", "");
        make_file("games/sub/x", "");
        // Marks sys.bin as system, so that searches without kDosSystem leave it out.
        ASSERT_TRUE(dos_set_attributes("C:\\games\\sys.bin", kDosSystem).ok());
    }

    // The short names a search reports, in its order.
    std::vector<std::string> names(const char* pattern, uint8_t mask, DosError* end = nullptr)
    {
        std::vector<std::string> out;
        FileSearch search;
        auto found = dos_find_first(pattern, mask, search);
        while (found.ok()) {
            out.push_back(found->name);
            found = dos_find_next(search);
        }
        // The ending error is reported only when the caller asks for it.
        if (end)
            *end = found.error();
        return out;
    }
};

TEST_F(FindFiles, PatternsAndTheAttributeMaskChooseTheEntries)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* pattern;
        uint8_t mask;
        V expected;
    } cases[] = {
        { "C:\\games\\*.*", 0, V { "GAMES.USA", "LOTTOR~1.TEX", "README", "euro.dat" } },
        { "C:\\games\\*.*", kDosDirectory, V { ".", "..", "GAMES.USA", "LOTTOR~1.TEX", "README", "euro.dat", "sub" } },
        { "C:\\games\\*.*", kDosHidden | kDosSystem,
            V { "SECRET~1", "GAMES.USA", "LOTTOR~1.TEX", "README", "euro.dat", "sys.bin" } },
        { "C:\\games\\*", 0, V { "README" } },
        { "C:/GAMES/*.usa", 0, V { "GAMES.USA" } },
        { "C:\\games\\?????.*", 0, V { "GAMES.USA", "euro.dat" } },
        { "C:\\games\\lotto results 1995.TEXT", 0, V { "LOTTOR~1.TEX" } },
        { "C:\\games\\*.*", kDosVolumeLabel, V { "GAMES.USA", "LOTTOR~1.TEX", "README", "euro.dat" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(c.pattern, c.mask), c.expected) << c.pattern << " mask " << int(c.mask);

    // From here, relative patterns and "C:" alone search C:\games, while "C:\*.*" still lists the
    // root, and the root has no dot entries.
    ASSERT_TRUE(change_directory("C:\\games").ok());
    EXPECT_EQ(names("*.dat", 0), V { "euro.dat" }) << "relative to the current directory";
    EXPECT_EQ(names("C:*.dat", 0), V { "euro.dat" });
    EXPECT_EQ(names("C:\\*.*", kDosDirectory), V { "games" }) << "no dot entries at the root";
}

TEST_F(FindFiles, NothingFoundAndMissingDirectories)
{
    // Starts at None, so each EXPECT sees the value that names wrote.
    DosError end = DosError::None;
    EXPECT_TRUE(names("C:\\games\\*.XYZ", 0, &end).empty());
    EXPECT_EQ(end, DosError::NoMoreFiles);
    EXPECT_TRUE(names("C:\\nowhere\\*.*", 0, &end).empty());
    EXPECT_EQ(end, DosError::PathNotFound);
    // Even a search that found entries ends with NoMoreFiles.
    names("C:\\games\\*.*", 0, &end);
    EXPECT_EQ(end, DosError::NoMoreFiles) << "a search ends with 18";
    // A default-constructed search is inactive, so find next fails at once.
    FileSearch never_started;
    EXPECT_EQ(dos_find_next(never_started).error(), DosError::NoMoreFiles);
}

TEST_F(FindFiles, RecordsCarrySizeAttributesAndDate)
{
    FileSearch search;
    // The literal name finds one file: its size is the 5 bytes of "euro!", and a fresh file
    // carries only the archive bit.
    auto found = dos_find_first("C:\\games\\euro.dat", 0, search);
    ASSERT_TRUE(found.ok());
    EXPECT_STREQ(found->name, "euro.dat");
    EXPECT_EQ(found->size, 5u);
    EXPECT_EQ(found->attributes, kDosArchive);
    EXPECT_GE(unpack_dos_date_time(found->when).year, 2020);

    // The literal uppercase "SUB" finds the directory only because the mask includes
    // kDosDirectory.
    auto dir = dos_find_first("C:\\games\\SUB", kDosDirectory, search);
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir->attributes, kDosDirectory);
}

TEST_F(FindFiles, AnAliasOpensTheHostFileItStandsFor)
{
    FileSearch search;
    auto found = dos_find_first("C:\\games\\LOTTO*.*", 0, search);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->host_name, "Lotto Results 1995.text");
    // Opens the file through the reported alias, not its host name.
    std::string path = std::string("C:\\games\\") + found->name;
    auto file = dos_open(path.c_str(), DosOpenMode { DosAccess::Read, DosShare::DenyNone });
    ASSERT_TRUE(file.ok()) << file.code();
    char text[8] = {};
    // Asks for 7 bytes but gets the file's 4.
    EXPECT_EQ(*dos_read(*file, text, 7), 4u);
    EXPECT_STREQ(text, "long");
}
