#include "tools/rc/flow_texts.h"

#include <algorithm>
#include <regex>

namespace rc {

namespace {

std::string unescape(const std::string& literal)
{
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\' || i + 1 == literal.size()) {
            out.push_back(literal[i]);
            continue;
        }
        char e = literal[++i];
        switch (e) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        default: out.push_back(e); break; // \" \\ and \' stand for themselves
        }
    }
    return out;
}

void add_once(std::vector<std::string>& list, std::string text)
{
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(std::move(text));
}

// The source with its comments blanked out, so that a comment that shows how to call assign() names
// no expression. String and character literals are kept as they are.
std::string without_comments(std::string_view source)
{
    std::string out(source);
    size_t i = 0;
    while (i < out.size()) {
        char c = out[i];
        if (c == '"' || c == '\'') {
            for (++i; i < out.size() && out[i] != c && out[i] != '\n'; ++i) {
                if (out[i] == '\\')
                    ++i;
            }
            ++i;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            size_t end = out.find("*/", i + 2);
            end = end == std::string::npos ? out.size() : end + 2;
            for (; i < end; ++i) {
                if (out[i] != '\n')
                    out[i] = ' ';
            }
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

void collect_flow_texts(std::string_view source, FlowTexts& texts)
{
    static const std::regex call(R"re(\b(assign|test)\s*\(\s*"((?:[^"\\\n]|\\.)*)")re");
    std::string text = without_comments(source);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        std::string body = unescape((*it)[2].str());
        if ((*it)[1].str() == "assign")
            add_once(texts.assignments, std::move(body));
        else
            add_once(texts.conditions, std::move(body));
    }
}

} // namespace rc
