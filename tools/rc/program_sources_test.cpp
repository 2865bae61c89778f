#include "tools/rc/program_sources.h"
#include "tools/rc/source_tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Texts in quotes take free numbers: a declared string is neither taken over nor replaced, even when
// the numbers above it are used up.
TEST(ProgramSources, TextsInQuotesTakeFreeStringNumbers)
{
    rc::Program program;
    program.read_strings("1000 \"declared\"\n65535 \"last\"\n", "strings");
    uint16_t text = program.intern_string("Results");
    EXPECT_EQ(text, 1001);
    EXPECT_EQ(program.intern_string("Results"), 1001) << "a text is added once";
    EXPECT_EQ(program.intern_string("declared"), 1000) << "a declared string is used as it is";
    EXPECT_EQ(program.string_text(1000), "declared");
    EXPECT_EQ(program.string_text(65535), "last");
    EXPECT_EQ(program.string_text(1001), "Results");
}

TEST(ProgramSources, AFullStringTableNamesTheText)
{
    std::string strings;
    for (uint32_t number = 1000; number <= 0xFFFF; ++number)
        strings += std::to_string(number) + " \"s" + std::to_string(number) + "\"\n";
    rc::Program program;
    program.read_strings(strings, "strings");
    try {
        program.intern_string("One more");
        ADD_FAILURE() << "a full table took a text";
    } catch (const rc::CompileError& e) {
        EXPECT_STREQ(e.what(), "the string table has no free number from 1000 to 65535 for the text \"One more\"");
    }
}

} // namespace
