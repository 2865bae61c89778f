// The expression texts of the flow: every assign("...") and test("...") in its C++ sources, with the
// string literal's escapes resolved as the C++ compiler resolves them. Each text is assembled once
// however often the flow names it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

struct FlowTexts {
    std::vector<std::string> assignments;
    std::vector<std::string> conditions;
    // Where each text is first named: "file:line:column" of its opening quote.
    std::map<std::string, std::string> places;
};

// Adds the texts of one source, keeping the first appearance of each. Throws CompileError, naming the
// file, line and column, for a text the compiler would not take as it stands (an escape that gives no
// character, or a zero byte, which would end the text early).
void collect_flow_texts(std::string_view source, FlowTexts& texts, const std::string& file = "flow");

} // namespace rc
