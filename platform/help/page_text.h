// The text of a help page as the help window of its own shows it: the page's HTML reduced to lines of
// plain text (headings and paragraphs apart, list items marked, entities resolved, long lines wrapped)
// and, for each anchor (an element's id or an a's name), the line on which it stands.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace help {

struct PageText {
    std::string title;
    std::vector<std::string> lines;
    std::map<std::string, size_t> anchors; // anchor → index of its line
    std::vector<size_t> headings;          // indexes of the lines of headings, in order
};

// Lines are wrapped at `width` characters, at a blank where there is one.
PageText page_text(std::string_view html, size_t width = 72);

} // namespace help
