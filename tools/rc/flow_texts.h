// The expression texts of the flow: every assign("...") and test("...") in its C++ sources, with the
// string literal's escapes resolved. Each text is assembled once however often the flow names it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rc {

struct FlowTexts {
    std::vector<std::string> assignments;
    std::vector<std::string> conditions;
};

// Adds the texts of one source, keeping the first appearance of each.
void collect_flow_texts(std::string_view source, FlowTexts& texts);

} // namespace rc
