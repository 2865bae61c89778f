/*
 * Turns HTML into wrapped plain-text lines in one left-to-right scan. page_text splits the input
 * into tags, entities and text runs, and tracks whether it is inside a hidden element or the
 * title. It drives a Builder that gathers characters into words and words into lines. The Builder
 * wraps at the given width, marks list items, and binds each pending anchor and heading to the
 * line where the next word lands. Tag names and attribute names match in any case; elements on
 * neither list add only their text.
 */
#include "platform/help/page_text.h"

#include "platform/ascii.h"

#include <cstdlib>

namespace help {

namespace {

// Elements after which the text goes on on a new line; the others run on in the same line.
bool breaks_line(std::string_view tag)
{
    // Tag names arrive lowercased, so plain equality is enough.
    static constexpr std::string_view kBlocks[] = { "p", "br", "div", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul",
        "ol", "dl", "dt", "dd", "tr", "table", "section", "header", "footer", "nav", "title", "pre", "hr" };
    for (std::string_view block : kBlocks)
        if (tag == block)
            return true;
    return false;
}

// Elements whose content is not text for the reader.
bool hides_content(std::string_view tag) { return tag == "script" || tag == "style" || tag == "head"; }

std::string lower(std::string_view s) { return ascii::lower_case(s); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The value of an attribute of a tag's text, or empty.
std::string attribute(std::string_view tag_text, std::string_view name)
{
    // Searching a lowered copy matches the name in any case. The value is then cut from the
    // original text at the same indexes, so it keeps its case.
    std::string text = lower(tag_text);
    size_t at = 0;
    while ((at = text.find(name, at)) != std::string::npos) {
        // A match counts only after whitespace and before an '='. So "id" inside "valid" or
        // "data-id" is passed over, and the search resumes after it.
        bool starts = at > 0 && is_space(text[at - 1]);
        size_t after = at + name.size();
        while (after < text.size() && is_space(text[after]))
            ++after;
        if (!starts || after >= text.size() || text[after] != '=') {
            at = after;
            continue;
        }
        ++after;
        while (after < text.size() && is_space(text[after]))
            ++after;
        // Without a quote the value ends at whitespace or '>'; with one it runs to the matching
        // quote. For `a class=x name=top` and the name "name", the result is "top".
        char quote = after < text.size() && (text[after] == '"' || text[after] == '\'') ? text[after] : ' ';
        size_t begin = quote == ' ' ? after : after + 1;
        size_t end = begin;
        while (end < text.size() && text[end] != quote && (quote != ' ' || (!is_space(text[end]) && text[end] != '>')))
            ++end;
        return std::string(tag_text.substr(begin, end - begin));
    }
    return {};
}

// Characters of the page's one-byte text for the entities a page uses.
std::string entity(std::string_view name)
{
    if (name == "amp")
        return "&";
    if (name == "lt")
        return "<";
    if (name == "gt")
        return ">";
    if (name == "quot")
        return "\"";
    if (name == "apos")
        return "'";
    if (name == "nbsp")
        return " ";
    if (name == "ndash" || name == "mdash")
        return "-";
    if (!name.empty() && name[0] == '#') {
        // Numeric references: "#65" and "#x41" both give "A". Codes of 256 and up, and a missing
        // number (strtol yields 0), give "?".
        long code = name.size() > 1 && (name[1] == 'x' || name[1] == 'X')
            ? std::strtol(std::string(name.substr(2)).c_str(), nullptr, 16)
            : std::strtol(std::string(name.substr(1)).c_str(), nullptr, 10);
        return code > 0 && code < 256 ? std::string(1, static_cast<char>(code)) : std::string("?");
    }
    // An unknown name is kept with its '&' and ';', so the reader still sees it.
    return "&" + std::string(name) + ";";
}

// Gathers characters into m_word, words into m_line and finished lines into m_lines. A word is
// placed only when whitespace, a line break, an anchor or finish ends it; that is when pending
// anchors and heading marks get a line index.
class Builder {
public:
    explicit Builder(size_t width) : m_width(width) { }

    void text(std::string_view s)
    {
        for (char c : s) {
            if (is_space(c)) {
                flush_word();
                // A blank is remembered only when the line already has text, so whitespace at the
                // start of a line is dropped. "a<b>b</b>" stays one word, while "a b" keeps one
                // space.
                m_blank = !m_line.empty();
                continue;
            }
            m_word += c;
        }
    }
    void new_line(bool paragraph)
    {
        flush_word();
        if (!m_line.empty())
            m_lines.push_back(std::move(m_line));
        m_line.clear();
        m_indent.clear();
        m_blank = false;
        // A paragraph end adds one empty line, never two in a row, however many closing tags
        // follow.
        if (paragraph && !m_lines.empty() && !m_lines.back().empty())
            m_lines.emplace_back();
    }
    void item_mark()
    {
        // Called right after the li's line break. Wrapped lines of the item are indented by four,
        // in line with the text after the dash.
        m_line = "  - ";
        m_indent = "    ";
    }
    void heading(bool starts) { m_in_heading = starts; }
    // An anchor stands on the line that the next word starts.
    void anchor(std::string name)
    {
        flush_word();
        // Flushing first keeps the anchor from binding to a word that came before it.
        m_pending.push_back(std::move(name));
    }
    PageText finish(std::string title)
    {
        new_line(false);
        // Trailing empty lines are dropped. Anchors still pending then point at the last line, or
        // at 0 on an empty page.
        while (!m_lines.empty() && m_lines.back().empty())
            m_lines.pop_back();
        for (std::string& name : m_pending)
            m_anchors[name] = m_lines.empty() ? 0 : m_lines.size() - 1;
        return { std::move(title), std::move(m_lines), std::move(m_anchors), std::move(m_headings) };
    }

private:
    void flush_word()
    {
        if (m_word.empty())
            return;
        // The first word of an item follows the mark directly and is never wrapped away from it.
        bool item_start = m_line == "  - ";
        // A 70-character line and a 3-character word give 70+1+3 = 74 > 72, so the line is stored
        // and the word starts a new line after the indent. A word on an empty line is placed
        // whole, even when it is longer than the width.
        if (!m_line.empty() && !item_start && m_line.size() + 1 + m_word.size() > m_width) {
            m_lines.push_back(std::move(m_line));
            m_line = m_indent;
        } else if (!m_line.empty() && !item_start && m_blank) {
            m_line += ' ';
        }
        // m_lines.size() is the index the current line will get once it is stored.
        for (std::string& name : m_pending)
            m_anchors[name] = m_lines.size();
        m_pending.clear();
        // Each heading line is recorded once, however many of its words are placed.
        if (m_in_heading && (m_headings.empty() || m_headings.back() != m_lines.size()))
            m_headings.push_back(m_lines.size());
        m_line += m_word;
        m_word.clear();
        m_blank = false;
    }

    size_t m_width;
    std::vector<std::string> m_lines;
    std::map<std::string, size_t> m_anchors;
    std::vector<std::string> m_pending;
    std::vector<size_t> m_headings;
    std::string m_line;
    std::string m_indent;
    std::string m_word;
    bool m_in_heading = false;
    bool m_blank = false;
};

} // namespace

PageText page_text(std::string_view html, size_t width)
{
    Builder out(width);
    std::string title;
    std::string hidden; // the element whose content is skipped, while inside it
    bool in_title = false;
    size_t at = 0;
    while (at < html.size()) {
        char c = html[at];
        if (c == '<') {
            size_t end = html.find('>', at);
            // A '<' with no '>' after it ends the scan, and the rest is dropped.
            if (end == std::string_view::npos)
                break;
            std::string_view tag_text = html.substr(at + 1, end - at - 1);
            at = end + 1;
            // Comments, doctype and processing instructions are skipped up to their first '>'.
            if (tag_text.starts_with("!") || tag_text.starts_with("?"))
                continue;
            bool closing = tag_text.starts_with("/");
            std::string_view name_part = closing ? tag_text.substr(1) : tag_text;
            size_t name_end = 0;
            // The tag name is the leading run of letters and digits, so "br/" gives "br".
            while (name_end < name_part.size() && is_alnum(name_part[name_end]))
                ++name_end;
            std::string tag = lower(name_part.substr(0, name_end));
            // Inside script, style or head, only the matching closing tag ends the hiding. Title
            // tags there still switch title collection, so a title inside head goes to title, not
            // to the lines.
            if (!hidden.empty()) {
                if (closing && tag == hidden)
                    hidden.clear();
                if (tag == "title")
                    in_title = !closing;
                continue;
            }
            if (!closing && hides_content(tag)) {
                hidden = tag;
                continue;
            }
            if (!closing) {
                std::string id = attribute(tag_text, "id");
                // The id of any opening tag is an anchor; an a falls back to its name.
                if (id.empty() && tag == "a")
                    id = attribute(tag_text, "name");
                if (!id.empty())
                    out.anchor(id);
            }
            if (breaks_line(tag))
                out.new_line(closing && tag != "li" && tag != "dt" && tag != "tr");
            if (!closing && tag == "li")
                out.item_mark();
            if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6')
                out.heading(!closing);
            continue;
        }
        size_t next = html.find_first_of("<&", at);
        if (next == std::string_view::npos)
            next = html.size();
        if (c == '&') {
            size_t semi = html.find(';', at);
            // An entity must end with a ';' within ten characters of the '&'. Otherwise the '&'
            // becomes a one-character run, so "R&D" stays as written.
            if (semi != std::string_view::npos && semi - at <= 10) {
                std::string resolved = entity(html.substr(at + 1, semi - at - 1));
                if (in_title)
                    title += resolved;
                else if (hidden.empty())
                    out.text(resolved);
                at = semi + 1;
                continue;
            }
            next = at + 1;
        }
        std::string_view run = html.substr(at, next - at);
        if (in_title)
            title += run;
        else if (hidden.empty())
            out.text(run);
        at = next;
    }
    return out.finish(title);
}

} // namespace help
