/*
 * Checks the code page's own case table and its UTF-8 conversions: paired letters fold both ways,
 * bytes without a partner stay as they are, case-blind comparison and prefix tests use the same
 * table, and text the code page cannot hold is dropped and counted.
 */
#include "platform/gdi/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, CaseFoldsByTheCodePagesOwnTable)
{
    struct Case {
        uint8_t lower, upper;
    } cases[] = { { 'a', 'A' }, { 0xE9, 0xC9 }, { 0x9A, 0x8A }, { 0x9C, 0x8C }, { 0x9E, 0x8E }, { 0xFF, 0x9F },
        { 0xFE, 0xDE } };
    for (const Case& c : cases) {
        EXPECT_EQ(gdi::ansi_upper(c.lower), c.upper) << int(c.lower);
        EXPECT_EQ(gdi::ansi_lower(c.upper), c.lower) << int(c.upper);
    }
    // These bytes are expected to have no case partner in either direction, so both calls return
    // them unchanged.
    for (uint8_t same : { uint8_t(0xDF), uint8_t(0xF7), uint8_t(0xD7), uint8_t('1'), uint8_t(0x80) }) {
        EXPECT_EQ(gdi::ansi_upper(same), same);
        EXPECT_EQ(gdi::ansi_lower(same), same);
    }
    EXPECT_EQ(gdi::ansi_compare_ignoring_case("\xC9t\xE9", "\xE9T\xC9"), 0);
    EXPECT_LT(gdi::ansi_compare_ignoring_case("abc", "ABD"), 0);
    EXPECT_TRUE(gdi::ansi_starts_with_ignoring_case("\xC9t\xE9 2026", "\xE9T"));
}

TEST(CodePage, DesktopTextInAndOut)
{
    uint16_t refused = 0;
    // e-acute, the euro sign, a character the code page lacks, and a broken sequence.
    std::string ansi = gdi::ansi_of_utf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x\xC3", refused);
    EXPECT_EQ(ansi, "\xE9\x80x");
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(gdi::utf8_of_ansi("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_FALSE(gdi::ansi_defined(0x81));
    EXPECT_TRUE(gdi::ansi_defined(0x80));
}

} // namespace
