#include "tools/rc/flow_texts.h"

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
    EXPECT_EQ(texts.assignments, (std::vector<std::string> { "GameCard.PredSys = 1", "VarCard.List[?] = 2" }));
    EXPECT_EQ(
        texts.conditions, (std::vector<std::string> { "EventLink = link(9)", "TempText = \"A \\\"quoted\\\" text\"" }));
}

} // namespace
