/*
 * Tests which host names fit 8.3, how aliases are numbered within one directory, and how wildcard
 * patterns match field by field.
 */
#include "platform/kernel/dos_short_names.h"

#include <gtest/gtest.h>

using namespace kernel;

TEST(DosShortNames, WhichHostNamesFitEightDotThree)
{
    // The cases cover the length limits, extra dots, leading and trailing dots, a space, a
    // character DOS forbids, non-ASCII bytes, an empty name and ".".
    struct Case {
        const char* name;
        bool fits;
    } cases[] = {
        { "GAMES.USA", true },
        { "games.usa", true },
        { "A", true },
        { "12345678.123", true },
        { "$PRE~1.(X)", true },
        { "123456789", false },
        { "A.1234", false },
        { "A.B.C", false },
        { ".profile", false },
        { "name.", false },
        { "two words", false },
        { "plus+.txt", false },
        { "caf\xC3\xA9.txt", false },
        { "", false },
        { ".", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(fits_short_name(c.name), c.fits) << c.name;
}

TEST(DosShortNames, LongNamesGetUniqueAliasesInHostOrder)
{
    // LOTTOR~1.TEX fits as it stands and so holds ~1. The two long Lotto names share the alias
    // stem and get ~2 and ~3 in byte order, where "Lotto" sorts before "lotto".
    auto names = short_names_of({ "Lotto Results 1995.text", "lotto results 1996.text", "LOTTOR~1.TEX", ".bashrc",
        "a+b.tar.gz", "...", "notes.txt" });
    std::map<std::string, std::string> alias;
    for (const auto& entry : names)
        alias[entry.host_name] = entry.short_name;
    EXPECT_EQ(alias["notes.txt"], "notes.txt") << "a fitting name stays as it is";
    EXPECT_EQ(alias["LOTTOR~1.TEX"], "LOTTOR~1.TEX");
    EXPECT_EQ(alias["Lotto Results 1995.text"], "LOTTOR~2.TEX") << "~1 is a real name already";
    EXPECT_EQ(alias["lotto results 1996.text"], "LOTTOR~3.TEX");
    EXPECT_EQ(alias[".bashrc"], "BASHRC~1");
    // The last dot splits "a+b.tar.gz", so the base is "a+b.tar" and the extension is GZ.
    EXPECT_EQ(alias["a+b.tar.gz"], "A_BTAR~1.GZ");
    EXPECT_EQ(alias["..."], "_~1");
}

TEST(DosShortNames, AliasNumbersBeyondNineShortenTheBase)
{
    std::vector<std::string> long_names;
    // All the names share the base LONGNA. Their numbers have equal width, so byte order follows
    // them and names[i] gets number i + 1.
    for (int i = 0; i < 12; ++i)
        long_names.push_back("longname number " + std::to_string(100 + i));
    auto names = short_names_of(long_names);
    EXPECT_EQ(names[0].short_name, "LONGNA~1");
    EXPECT_EQ(names[8].short_name, "LONGNA~9");
    // A two-digit number leaves room for only five base characters.
    EXPECT_EQ(names[9].short_name, "LONGN~10");
    EXPECT_EQ(names[11].short_name, "LONGN~12");
}

TEST(DosShortNames, WildcardsMatchFieldByField)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        { "*.*", "GAMES.USA", true },
        { "*.*", "README", true },
        { "*.*", ".", true },
        { "*", "README", true },
        { "*", "GAMES.USA", false },
        { "*.", "README", true },
        { "*.USA", "games.usa", true },
        { "*.USA", "GAMES.US", false },
        { "GAME?.*", "GAME.DAT", true },
        { "GAME?.*", "GAMES.USA", true },
        { "GAME?.*", "GAMES1.USA", false },
        { "G*S.USA", "GXYZ.USA", true },
        { "???.CRD", "AB.CRD", true },
        { "???.CRD", "ABCD.CRD", false },
        { "LOTTO.CRD", "lotto.crd", true },
        { "LOTTO.CRD", "LOTTO.CRX", false },
        { "*.C?", "X.C", true },
        { "*.*", "..", true },
        { "*.TXT", ".", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches_dos_pattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}
