// The pure pieces of the cardfile format: table offsets, companion and index names, card IDs, the
// password scramble and the conversion of older designs.
#include "runtime/cardfile/card_id.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/handle_format.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/cardfile/old_design_conversion.h"
#include "runtime/cardfile/password_scramble.h"

#include "platform/kernel/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace cardfile {
namespace {

TEST(TableLayout, OffsetsFollowTheCounts)
{
    TableCounts c { 3, 2, 1 };
    EXPECT_EQ(card_entry_offset(3), 36u); // position nc reads the first picture sentinel
    EXPECT_EQ(picture_offset_offset(c, 1), 40u);
    EXPECT_EQ(list_entry_offset(c, 1), 36u + 16u);
    EXPECT_EQ(password_block_offset(c), 36u + 16u + 12u);
    EXPECT_EQ(index_count_offset(c), 36u + 16u + 12u + 64u);
    EXPECT_EQ(table_size_without_passwords(c), 4u * (2 + 2) + 12u * (3 + 1));
    EXPECT_EQ(table_size(TableCounts {}), kEmptyTableSize);
    EXPECT_EQ(kEmptyTableSize, 72u);
}

TEST(CompanionName, LastDotAnywhereInThePathCounts)
{
    struct Case {
        const char* path;
        const char* companion;
    } cases[] = {
        { "C:\\LOTTO\\GAMES.CRD", "C:\\LOTTO\\GAMES.~CT" },
        { "C:\\DATA.V2\\GAMES", "C:\\DATA.~CT" },
        { "GAMES", "GAMES.~CT" },
        { "A.B.C", "A.B.~CT" },
        { "D:games.crd", "D:games.~CT" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(companion_path(c.path).value_or("<none>"), c.companion) << c.path;
}

TEST(CompanionName, PathThatDoesNotFitTheHandleIsRefused)
{
    std::string fits = "C:\\" + std::string(58, 'A') + ".CRD"; // companion of 65 characters
    EXPECT_TRUE(companion_path(fits).has_value());
    EXPECT_FALSE(companion_path("C:\\" + std::string(59, 'A') + ".CRD").has_value());
}

TEST(IndexNames, DirectoryOfTheCompanionAndUnsafeNames)
{
    EXPECT_EQ(index_directory("C:\\LOTTO\\GAMES.~CT"), "C:\\LOTTO\\");
    EXPECT_EQ(index_directory("D:GAMES.~CT"), "D:");
    EXPECT_EQ(index_directory("GAMES.~CT"), "");
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        { "GAMES.IDX", true },
        { "A", true },
        { "", false },
        { "C:GAMES.IDX", false },
        { "..\\X.IDX", false },
        { "SUB\\X.IDX", false },
        { "/etc/passwd", false },
        { "..", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(index_name_is_safe(c.name), c.safe) << c.name;
}

TEST(CardId, TimeWordPutsMinutesAboveHours)
{
    EXPECT_EQ(id_time_word(13, 45, 30), 45 * 1024 + 13 * 32 + 15);
    EXPECT_EQ(id_date_word(1994, 7, 21), (14 << 9) | (7 << 5) | 21);
}

TEST(CardId, BytesComeFromTheMomentCountAndHandle)
{
    std::array<uint8_t, kHandleSize> handle {};
    IdMoment m { 2001, 2, 3, 13, 45, 31, 99 };
    make_next_card_id(handle, m, 0x1234);
    std::span<const uint8_t> id(handle.data() + kHandleNextId, kCardIdSize);
    EXPECT_EQ(get_u8(id, kIdHundredths), 0x80 | (99 & 0x7F));
    EXPECT_EQ(get_u8(id, kIdCountByte), 0x34);
    EXPECT_EQ(get_u16(id, kIdTime), id_time_word(13, 45, 31));
    EXPECT_EQ(get_u16(id, kIdDate), id_date_word(2001, 2, 3));
    // With no previous mix word, the new one makes the handle's first 56 words sum to zero.
    uint16_t sum = 0;
    for (uint32_t w = 0; w < kIdSumWords; ++w)
        sum = static_cast<uint16_t>(sum + get_u16(handle, 2 * w));
    EXPECT_EQ(sum, 0);

    // Two users adding at the same moment differ by their handles' contents.
    std::array<uint8_t, kHandleSize> other {};
    other[kHandleCompanionPath] = 'X';
    make_next_card_id(other, m, 0x1234);
    EXPECT_NE(get_u16(other, kHandleNextId), get_u16(handle, kHandleNextId));
}

// A handle that adds and deletes within one hundredth of a second comes back to the same count and
// the same handle words; the ID it makes then must still be a new one.
TEST(CardId, TheSameMomentCountAndHandleNeverGiveTheSameIdTwice)
{
    IdMoment m { 2003, 4, 5, 6, 7, 8, 9 };
    std::set<uint64_t> made;
    for (int i = 0; i < 300; ++i) {
        std::array<uint8_t, kHandleSize> handle {};
        make_next_card_id(handle, m, 7);
        uint64_t id = 0;
        std::memcpy(&id, handle.data() + kHandleNextId, sizeof id);
        EXPECT_TRUE(made.insert(id).second) << "ID number " << i << " was made before";
    }
}

// A password block with the given passwords in entries 0..3 (level 3..0).
std::array<uint8_t, kPasswordBlockSize> block_of(std::array<const char*, 4> passwords, const ScrambleKey& key)
{
    std::array<uint8_t, kPasswordBlockSize> block {};
    for (size_t i = 0; i < 4; ++i) {
        ScrambledPassword s = scramble_password(passwords[i], key);
        std::copy(s.begin(), s.end(), block.begin() + static_cast<long>(i * 16));
    }
    return block;
}

TEST(PasswordScramble, LevelsCaseSpacesAndEqualEntries)
{
    const ScrambleKey& key = builtin_password_key();
    auto block = block_of({ "Master", "Editor", "Master", "" }, key);
    struct Case {
        const char* typed;
        int level; // -1: refused
    } cases[] = {
        { "Master", 3 }, // the same password in entries 0 and 2 grants the earlier, higher level
        { "Editor", 2 },
        { "  Editor  ", 2 }, // leading and trailing spaces do not count
        { "editor", -1 },    // case-sensitive
        { "", 0 },
        { "   ", 0 }, // the empty password is the all-zero level-0 entry
        { "Master1", -1 },
    };
    for (const Case& c : cases) {
        auto level = password_level(block, c.typed, key);
        EXPECT_EQ(level ? *level : -1, c.level) << '"' << c.typed << '"';
    }
}

TEST(PasswordScramble, OnlyFifteenCharactersCountAndTheKeyMatters)
{
    const ScrambleKey& key = builtin_password_key();
    EXPECT_EQ(scramble_password("ABCDEFGHIJKLMNOP", key), scramble_password("ABCDEFGHIJKLMNOQ", key));
    EXPECT_NE(scramble_password("ABCDEFGHIJKLMN", key), scramble_password("ABCDEFGHIJKLMO", key));
    EXPECT_EQ(scramble_password("", key), ScrambledPassword {});
    ScrambleKey other = key;
    other[0] ^= 1;
    EXPECT_NE(scramble_password("A", key), scramble_password("A", other));
    // The scramble is not the plain text.
    ScrambledPassword plain {};
    plain[0] = 'A';
    EXPECT_NE(scramble_password("A", key), plain);
}

TEST(PasswordScramble, KeyComesFromTheProfileWithTheBuiltInAsDefault)
{
    auto dir = std::filesystem::temp_directory_path() / ("cardfile_key_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto ini = dir / "win.ini";
    const char* old = std::getenv("DRAVIK_WIN_INI");
    std::string saved = old ? old : "";
    setenv("DRAVIK_WIN_INI", ini.c_str(), 1);

    {
        std::ofstream(ini) << "[Cardfiles]\nPasswordKey=000102030405060708090a0b0c0d0e0f\n";
    }
    kernel::reload_profile();
    ScrambleKey expected {};
    for (uint8_t i = 0; i < 16; ++i)
        expected[i] = i;
    EXPECT_EQ(password_key(), expected);

    {
        std::ofstream(ini) << "[Cardfiles]\nPasswordKey=not hex\n";
    }
    kernel::reload_profile();
    EXPECT_EQ(password_key(), builtin_password_key());

    if (old)
        setenv("DRAVIK_WIN_INI", saved.c_str(), 1);
    else
        unsetenv("DRAVIK_WIN_INI");
    kernel::reload_profile();
    std::filesystem::remove_all(dir);
}

// An older-version design: one 32767 field, one event binding of type 0x1E followed by a gap before
// the display list, and one display text.
std::vector<uint8_t> old_design()
{
    std::vector<uint8_t> d(0x6D + kOldDesignGrowth, 0);
    std::span<uint8_t> s(d);
    put_u8(s, 2, 2); // one object and one display entry
    put_u8(s, 3, 1);
    put_u16(s, 4, 0x6D); // two bytes of data area
    put_u16(s, 6, 0x6B);
    put_u16(s, 8, 0x5E);    // display list
    put_u16(s, 0x0A, 0x50); // binding list
    put_u8(s, 0x0E, 10);    // card width in units of 8 pixels
    put_u8(s, 0x0F, 3);     // card height in lines
    // The field.
    put_u8(s, 0x20, 5);
    put_u16(s, 0x22, 0x0107);
    put_u8(s, 0x26, 2), put_u8(s, 0x27, 1), put_u8(s, 0x28, 5), put_u8(s, 0x29, 1);
    put_u16(s, 0x2A, 0x0102);
    // The binding, then the gap, then the list's end word just before the display list.
    put_u8(s, 0x50, 0x1E), put_u16(s, 0x52, 8), put_u16(s, 0x54, 0x20);
    put_u16(s, 0x58, 0xFFFF);
    put_u16(s, 0x5C, 0xFFFF);
    // The display text "Hi\r!".
    put_u8(s, 0x5E, 0), put_u8(s, 0x5F, 0), put_u16(s, 0x60, 13);
    put_u8(s, 0x62, 1), put_u8(s, 0x63, 2), put_u8(s, 0x64, 3), put_u8(s, 0x65, 1);
    const char text[] = "Hi\r!";
    std::copy(text, text + 5, d.begin() + 0x66);
    return d;
}

TEST(OldDesignConversion, AddsTheCardRecordAndWidensPositions)
{
    std::vector<uint8_t> d = old_design();
    ASSERT_TRUE(convert_old_design(d));
    std::span<const uint8_t> s(d);
    EXPECT_EQ(get_u16(s, 0), 0x0180);
    EXPECT_EQ(get_u8(s, 2), 3);
    EXPECT_EQ(get_u8(s, 3), 2);
    // The card record.
    EXPECT_EQ(get_u8(s, 0x20), 32);
    EXPECT_EQ(get_u8(s, 0x21), 2);
    EXPECT_EQ(get_u16(s, 0x26), 80);
    EXPECT_EQ(get_u16(s, 0x28), 3 * 154);
    // The field moved up by one record; positions in pixels and line units.
    EXPECT_EQ(get_u8(s, 0x50), 5);
    EXPECT_EQ(get_u16(s, 0x52), 0x0007);
    EXPECT_EQ(get_u16(s, 0x56), 16);
    EXPECT_EQ(get_u16(s, 0x58), 154);
    EXPECT_EQ(get_u16(s, 0x5A), 40);
    EXPECT_EQ(get_u16(s, 0x5C), 154);
    EXPECT_EQ(get_u16(s, 0x50 + 0x2C), 0x0102);
    // The binding names the field's new offset; the gap is closed.
    EXPECT_EQ(get_u16(s, 0x0A), 0x80);
    EXPECT_EQ(get_u16(s, 0x84), 0x50);
    EXPECT_EQ(get_u16(s, 0x88), 0xFFFF);
    EXPECT_EQ(get_u16(s, 0x08), 0x8A);
    // The display text grew by four bytes of positions.
    EXPECT_EQ(get_u16(s, 0x8A + 2), 17);
    EXPECT_EQ(get_u16(s, 0x8A + 4), 8);
    EXPECT_EQ(get_u16(s, 0x8A + 6), 2 * 154);
    EXPECT_EQ(get_u16(s, 0x8A + 8), 24);
    EXPECT_EQ(get_u16(s, 0x8A + 10), 154);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data() + 0x8A + 0x0C)), "Hi\r!");
    // The data area keeps its length behind the grown design.
    EXPECT_EQ(get_u16(s, 6), 0x9B);
    EXPECT_EQ(get_u16(s, 4), 0x9D);
}

TEST(OldDesignConversion, OffsetsBeyondTheBlockAreRefused)
{
    std::vector<uint8_t> d = old_design();
    put_u16(d, 8, 0xFFF0); // display list far outside the block
    EXPECT_FALSE(convert_old_design(d));
    d = old_design();
    put_u16(d, 6, 0x7FFF);
    EXPECT_FALSE(convert_old_design(d));
    d = old_design();
    put_u16(d, 0x52, 0); // a binding of length 0 would never end
    EXPECT_FALSE(convert_old_design(d));
}

} // namespace
} // namespace cardfile
