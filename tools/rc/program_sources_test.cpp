/*
 * These tests cover the resource compiler's string table, its refusals of resources, variables and
 * designs, and the refusal of an expression that names a program list. Each refusal test runs a
 * compile step inside expect_refusal, which passes only when rc::CompileError is thrown and its
 * message contains the expected text. Every variable case gets a fresh rc::Program and every
 * resource case a fresh rc::ProgramResources, so no case sees what an earlier one declared.
 * Duplicates are tested inside one source or one program.
 */
#include "tools/rc/expression_assembler.h"
#include "tools/rc/program_sources.h"
#include "tools/rc/source_tokens.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Texts in quotes take free numbers: a declared string is neither taken over nor replaced, even when
// the numbers above it are used up.
TEST(ProgramSources, TextsInQuotesTakeFreeStringNumbers)
{
    rc::Program program;
    program.read_strings("1000 \"declared\"\n65535 \"last\"\n", "strings");
    // Number 1000 is already declared, so the first free number from 1000 upward is 1001.
    uint16_t text = program.intern_string("Results");
    EXPECT_EQ(text, 1001);
    EXPECT_EQ(program.intern_string("Results"), 1001) << "a text is added once";
    // Interning a text that a declared string already holds returns that string's number and adds
    // nothing.
    EXPECT_EQ(program.intern_string("declared"), 1000) << "a declared string is used as it is";
    EXPECT_EQ(program.string_text(1000), "declared");
    EXPECT_EQ(program.string_text(65535), "last");
    EXPECT_EQ(program.string_text(1001), "Results");
}

TEST(ProgramSources, AFullStringTableNamesTheText)
{
    std::string strings;
    // The counter is uint32_t because a uint16_t would wrap after 0xFFFF and the loop would never
    // end; the loop declares all 64536 numbers from 1000 to 65535.
    for (uint32_t number = 1000; number <= 0xFFFF; ++number)
        strings += std::to_string(number) + " \"s" + std::to_string(number) + "\"\n";
    rc::Program program;
    program.read_strings(strings, "strings");
    try {
        program.intern_string("One more");
        ADD_FAILURE() << "a full table took a text";
    } catch (const rc::CompileError& e) {
        // Here the whole message must match, unlike expect_refusal, which looks for a part of it.
        EXPECT_STREQ(e.what(), "the string table has no free number from 1000 to 65535 for the text \"One more\"");
    }
}

// Every refusal names the file, the line and the column, and what was wrong or expected there.
void expect_refusal(const std::function<void()>& compile, const std::string& message)
{
    try {
        compile();
        // Reached only when compile returns normally; an exception of any other type passes out of
        // this helper.
        ADD_FAILURE() << "taken: " << message;
    } catch (const rc::CompileError& e) {
        // A substring match lets the expected text leave out the directory that the file name
        // carries before "refused:".
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}

TEST(ProgramSources, RefusalsOfTheResourcesSource)
{
    // The sources name their files relative to this directory, as the missing.png message shows
    // with the directory joined in front.
    const std::string file = std::string(RC_SAMPLE_DIR) + "/refused";
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        { "sound S resource 1", "refused:1:1: expected font, bitmap, icon, accelerator or dialogs (at 'sound')" },
        { "bitmap L resource 200 file \"missing.png\"", "refused:1:1: " RC_SAMPLE_DIR "/missing.png cannot be read" },
        { "bitmap L resource 200 file \"resources\"", "resources is neither a PNG nor a BMP file" },
        { "bitmap L resource 200 file \"logo.png\" bits 1",
            "refused:1:1: the picture has 4 colours; bits 1 holds at most 2" },
        { "icon I resource 10 file \"icon.png\" bits 3", "refused:1:41: bits 1, 4, 8 or 24 was expected (at '3')" },
        { "bitmap L resource 200 file \"logo.png\"\nbitmap M resource 200 file \"logo.png\"",
            "refused:2:1: a second resource of type 2 numbered 200" },
        { "font F resource 8197 height 12", "refused:1:31: a font needs face \"<name>\" and height <n> (at the end)" },
        { "font F resource 8197 face \"A\" height 12 slant 3",
            "refused:1:41: unknown font attribute slant (at 'slant')" },
        { "accelerator Main resource 1 key \"a\" command 5 control",
            "refused:1:47: a character key takes no control; name the key (S, F1, vk 83) to give it one" },
        { "accelerator Main resource 1 key F99 command 5", "refused:1:37: unknown key F99" },
        { "accelerator Main resource 1 key F1", "refused:1:35: expected command <number> (at the end)" },
        { "accelerator Main resource 1 key F1 command 5\naccelerator Main resource 2 key F2 command 6",
            "refused:2:27: the table Main is resource 1 (at '2')" },
        { "dialogs file \"refused.dlg\"", RC_SAMPLE_DIR "/refused.dlg:4: unknown statement \"WIDGET\"" },
        { "font F resource 0 face \"A\" height 1",
            "refused:1:17: the resource number must be a whole number from 1 to 65535 (at '0')" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The case of a second resource of type 2 numbered 200 puts both bitmaps in one source,
        // because each case reads into a new ProgramResources.
        expect_refusal([&] { rc::ProgramResources().read(c.source, file); }, c.message);
    }
}

TEST(ProgramSources, RefusalsOfVariablesDesignsAndFonts)
{
    struct Case {
        const char* source;
        const char* message;
    } variables[] = {
        { "list int16 L capacity 5 detached items 1",
            "vars:1:34: a detached list's block is made when it is first used: it starts empty" },
        { "list int16 L capacity 2 items 1 2 3", "vars:1:36: the items do not fit in the list (at the end)" },
        { "list bytes L capacity 2", "vars:1:6: a list holds int16, int32, decimal or text" },
        { "list text L capacity 2", "vars:1:13: expected length <bytes of text> (at 'capacity')" },
        { "word W", "vars:1:1: unknown variable type word (at 'word')" },
        { "int16 A\nint16 A", "vars:2:7: a second variable named A" },
        { "bytes Big 65000\nbytes More 600", "vars:2:1: the program's data segment overflows 64 KB here" },
    };
    for (const Case& c : variables) {
        SCOPED_TRACE(c.source);
        // A second A, or the data overflow after 65000 bytes plus 600, needs both declarations in
        // one source.
        expect_refusal([&] { rc::Program().read_variables(c.source, "vars"); }, c.message);
    }

    // A list of the program's data is not reached by the expression code.
    rc::Program program;
    program.read_variables("list int16 L capacity 5\nint16 N\n", "vars");
    // Layout comes before assembling, in the same order the compiler's main program uses.
    program.lay_out();
    // An expression's refusal names the quoted text and a column within it, not a file and line.
    expect_refusal([&] { rc::ExpressionAssembler(program).assignment("N = L[1]"); },
        "\"N = L[1]\", column 5: L is a list of the program's data, which the expression code does not reach");

    // A design that names a font the resources do not hold, and one that names no bitmap.
    rc::Program fonts;
    // add_design accepts the design; the unknown font is refused only later, when lay_out runs.
    fonts.add_design(rc::compile_design(
        "card A resource 8192\ntext T at 0 0 size 9 9 length 5\nbind font T resource Nope\n", "a.card"));
    expect_refusal([&] { fonts.lay_out(); }, "a.card:3:22: no font Nope among the program's resources");
    // compile_design is given no resources here, and a bitmap name it cannot find is refused at
    // once.
    expect_refusal(
        [&] { rc::compile_design("card A resource 8192\ndisplay picture at 0 0 size 1 1 bitmap Nope\n", "b.card"); },
        "b.card:2:40: no bitmap Nope among the program's resources");
    expect_refusal(
        [&] { rc::compile_design("card A resource 8192\ntext T at 0 0 size 1 1 length 5 picture Logo\n", "c.card"); },
        "c.card:2:41: only links and push buttons show a picture");
    // The name has 21 characters against a limit of 15.
    expect_refusal([&] { rc::compile_design("card ThisNameIsMuchTooLong resource 8192\n", "d.card"); },
        "d.card:1:6: the card name \"ThisNameIsMuchTooLong\" is longer than 15 characters");
    expect_refusal([&] { rc::compile_design("# nothing\n", "e.card"); },
        "e.card:1:1: expected card <name> resource <number>, the design's first line");
    rc::Program twice;
    twice.add_design(rc::compile_design("card A resource 8192\n", "a.card"));
    // B clashes only by its number 8192, and the message also points to where the first design
    // declared it.
    expect_refusal([&] { twice.add_design(rc::compile_design("card B resource 8192\n", "b.card")); },
        "b.card:1:6: a second design named B or numbered 8192 (the first: a.card:1:6)");
}

} // namespace
