/*
 * Checks collect_flow_texts: that comments are skipped, repeated texts kept once and literals
 * holding "//" left alone, then that escapes resolve as the compiler's would and that each refused
 * escape is reported at the column of its backslash.
 */
#include "tools/rc/flow_texts.h"
#include "tools/rc/source_tokens.h"

#include <gtest/gtest.h>

namespace {

TEST(FlowTexts, CollectsEachTextOnceAndSkipsComments)
{
    const char* source = R"cpp(
// assign("Commented = 1") names nothing, nor does /* test("Edition = 2") */ this.
void flow()
{
    assign("GameCard.PredSys = 1");
    if (test( "EventLink = link(9)" ) && test("TempText = \"A \\\"quoted\\\" text\""))
        assign("GameCard.PredSys = 1");
    const char* text = "// not a comment: assign(\"Inside = 1\")";
    assign("VarCard.List[?] = 2", index);
}
)cpp";
    rc::FlowTexts texts;
    rc::collect_flow_texts(source, texts);
    // The second "GameCard.PredSys = 1" is dropped, and the assign inside the string literal is
    // not matched because a backslash stands between "(" and the quote.
    EXPECT_EQ(texts.assignments, (std::vector<std::string> { "GameCard.PredSys = 1", "VarCard.List[?] = 2" }));
    EXPECT_EQ(
        texts.conditions, (std::vector<std::string> { "EventLink = link(9)", "TempText = \"A \\\"quoted\\\" text\"" }));
}

// The texts are what the C++ compiler makes of the literals; an escape it would not turn into one
// character of the text is refused at its place.
TEST(FlowTexts, EscapesAreResolvedAsTheCompilerResolvesThem)
{
    rc::FlowTexts texts;
    // \x41 and \101 both give 'A' and \x4a gives 'J', its hex digits stopping at the next
    // backslash.
    rc::collect_flow_texts("void f()\n{\n    assign(\"T = \\\"\\x41\\101\\x4a\\tx\\?\\\"\");\n}\n", texts, "flow.cpp");
    ASSERT_EQ(texts.assignments.size(), 1u);
    EXPECT_EQ(texts.assignments[0], "T = \"AAJ\tx?\"");
    EXPECT_EQ(texts.places[texts.assignments[0]], "flow.cpp:3:12");

    // Each expected column is that of the refused escape's backslash; the zero byte case also
    // checks the line count after a leading newline.
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        { "assign(\"T = \\\"\\x\\\"\");", "flow.cpp:1:15: \\x needs hexadecimal digits" },
        { "test(\"T = \\\"\\x100\\\"\");", "flow.cpp:1:13: \\x gives a character above 0xFF" },
        { "\n  assign(\"T = \\\"a\\0b\\\"\");", "flow.cpp:2:18: a zero byte would end the text there" },
        { "assign(\"T = \\\"\\777\\\"\");", "flow.cpp:1:15: an octal escape gives a character above 0xFF" },
    };
    for (const Case& c : cases) {
        rc::FlowTexts refused;
        try {
            rc::collect_flow_texts(c.source, refused, "flow.cpp");
            ADD_FAILURE() << c.source;
        } catch (const rc::CompileError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.source;
        }
    }
}

} // namespace
