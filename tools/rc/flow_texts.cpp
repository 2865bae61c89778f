/*
 * Finds a flow's expression texts in its C++ source: comments are blanked first, a regular
 * expression picks each assign or test call whose first argument is a string literal, and that
 * literal's body is unescaped into the text. Blanking keeps every character's offset and every
 * newline, so match positions still give the source's line and column. Each body goes once into
 * the assignments or conditions list and records its first place.
 */
#include "tools/rc/flow_texts.h"

#include "platform/ascii.h"
#include "tools/rc/source_tokens.h"

#include <algorithm>
#include <regex>

namespace rc {

namespace {

// The characters of a string literal's body, its escapes resolved as in C++: the simple escapes,
// octal escapes of up to three digits and hexadecimal escapes of any number of digits. `fail` gets
// the offset in the body of what cannot be taken.
template<typename Fail>
std::string unescape(const std::string& literal, Fail fail)
{
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
        // A backslash that is the body's last character is kept as it is.
        if (literal[i] != '\\' || i + 1 == literal.size()) {
            out.push_back(literal[i]);
            continue;
        }
        // The backslash's offset in the body, the place any refusal names.
        size_t at = i;
        char e = literal[++i];
        unsigned value = 0;
        switch (e) {
        case 'n': value = '\n'; break;
        case 'r': value = '\r'; break;
        case 't': value = '\t'; break;
        case 'a': value = '\a'; break;
        case 'b': value = '\b'; break;
        case 'f': value = '\f'; break;
        case 'v': value = '\v'; break;
        case 'x': {
            size_t digits = 0;
            // Digits are read only while the value is at most 0xFF, so "\x100" stops at 0x100 and
            // is refused instead of growing further.
            while (i + 1 < literal.size() && ascii::hex_digit_value(literal[i + 1]) >= 0 && value <= 0xFF) {
                value = value * 16 + static_cast<unsigned>(ascii::hex_digit_value(literal[++i]));
                ++digits;
            }
            if (digits == 0)
                fail(at, "\\x needs hexadecimal digits");
            if (value > 0xFF)
                fail(at, "\\x gives a character above 0xFF");
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                value = static_cast<unsigned>(e - '0');
                // At most three octal digits in all: "\1012" gives 'A' followed by '2', and "\777"
                // gives 511, which is refused.
                for (int more = 0; more < 2 && i + 1 < literal.size() && literal[i + 1] >= '0' && literal[i + 1] <= '7';
                     ++more)
                    value = value * 8 + static_cast<unsigned>(literal[++i] - '0');
                if (value > 0xFF)
                    fail(at, "an octal escape gives a character above 0xFF");
            } else {
                // Any other escaped character, listed in the comment or not, is taken as itself.
                value = static_cast<unsigned char>(e); // \" \\ \' and \? stand for themselves
            }
            break;
        }
        // Catches "\0", "\x00" and "\000" alike.
        if (value == 0)
            fail(at, "a zero byte would end the text there");
        out.push_back(static_cast<char>(value));
    }
    return out;
}

void add_once(std::vector<std::string>& list, std::string text)
{
    // A linear search keeps first appearances in order and drops repeats.
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(std::move(text));
}

// The source with its comments blanked out, so that a comment that shows how to call assign() names
// no expression. String and character literals are kept as they are.
std::string without_comments(std::string_view source)
{
    // The copy keeps the source's length; only spaces replace comment characters.
    std::string out(source);
    size_t i = 0;
    while (i < out.size()) {
        char c = out[i];
        if (c == '"' || c == '\'') {
            // A backslash skips the next character so an escaped quote does not end the literal; a
            // newline also ends it. Stepping over literals is why "//" inside a string is not
            // blanked.
            for (++i; i < out.size() && out[i] != c && out[i] != '\n'; ++i) {
                if (out[i] == '\\')
                    ++i;
            }
            ++i;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            // An unclosed block comment is blanked to the end; newlines inside are kept for the
            // line count.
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

void collect_flow_texts(std::string_view source, FlowTexts& texts, const std::string& file)
{
    // Group 1 is the call's name and group 2 the literal's body, which holds no raw newline and no
    // unescaped quote; a call whose first argument is not a literal is not matched.
    static const std::regex call(R"re(\b(assign|test)\s*\(\s*"((?:[^"\\\n]|\\.)*)")re");
    std::string text = without_comments(source);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        // The opening quote's offset; places are counted from it.
        size_t quote = static_cast<size_t>(it->position(2)) - 1;
        auto place = [&](size_t offset) {
            size_t at = quote + offset;
            size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
            line_start = line_start == std::string::npos ? 0 : line_start + 1;
            size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
            return file + ":" + std::to_string(line) + ":" + std::to_string(at - line_start + 1);
        };
        // The offset is in the body as written, so one is added for the quote; in assign("T =
        // \"\x\"") the backslash of \x is body offset 6, column 15.
        std::string body = unescape((*it)[2].str(),
            [&](size_t offset, const std::string& message) { throw CompileError(place(offset + 1) + ": " + message); });
        // emplace keeps an existing entry, so the first place wins across calls and files, and a
        // text named by both assign and test has one place.
        texts.places.emplace(body, place(0));
        if ((*it)[1].str() == "assign")
            add_once(texts.assignments, std::move(body));
        else
            add_once(texts.conditions, std::move(body));
    }
}

} // namespace rc
