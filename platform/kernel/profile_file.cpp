/*
 * Parses win.ini text into a list of sections, each a list of lines, and serializes it back so
 * that every untouched line comes out as it went in, apart from CR LF endings. Lines before the
 * first header go into a first section with an empty name. find_section never matches that
 * section. Lookups, set and the removals all trim their section and key arguments, then compare
 * names without regard to ASCII case, so they agree on what counts as the same key.
 */
#include "platform/kernel/profile_file.h"

#include "platform/ascii.h"

#include <algorithm>

namespace kernel {
namespace {

// Strips only spaces and tabs from both ends. An all-blank input gives an empty view, so end is
// only computed when a non-blank character exists.
std::string_view trim(std::string_view s)
{
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

} // namespace

ProfileFile ProfileFile::parse(std::string_view text)
{
    ProfileFile file;
    // The unnamed first section holds anything before the first header, so back() always exists
    // for the lines below.
    file.m_sections.push_back(Section {});
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without a newline is still taken, and the loop ends once nothing follows it.
        text = eol == std::string_view::npos ? std::string_view {} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        std::string_view body = trim(line);
        // A header needs a leading '[' and some ']'. The name is trimmed and anything after ']' is
        // dropped. "[intl" with no ']' falls through and is kept as a plain line.
        if (body.size() >= 2 && body.front() == '[') {
            size_t close = body.find(']');
            if (close != std::string_view::npos) {
                file.m_sections.push_back(Section { std::string(trim(body.substr(1, close - 1))), {} });
                continue;
            }
        }
        size_t eq = body.find('=');
        // A key line needs a non-empty body that does not start with ';' and an '=' after at least
        // one character. "  sDecimal =  , " gives key "sDecimal" and value ",", while "=x" and ";
        // sCurrency=EUR" are kept as text.
        if (!body.empty() && body.front() != ';' && eq != std::string_view::npos && eq > 0) {
            file.m_sections.back().lines.push_back(
                Line { std::string(trim(body.substr(0, eq))), std::string(trim(body.substr(eq + 1))) });
            continue;
        }
        // Non-key lines keep the untrimmed line, so comments and blank lines are written back
        // exactly.
        file.m_sections.back().lines.push_back(Line { {}, std::string(line) });
    }
    return file;
}

std::string ProfileFile::serialize() const
{
    std::string out;
    for (const Section& section : m_sections) {
        // The unnamed first section gets no header line.
        if (!section.name.empty())
            out += "[" + section.name + "]\r\n";
        for (const Line& line : section.lines) {
            if (line.key.empty())
                out += line.text;
            else
                out += line.key + "=" + line.text;
            out += "\r\n";
        }
    }
    return out;
}

ProfileFile::Section* ProfileFile::find_section(std::string_view name)
{
    // An empty name never matches, not even the unnamed first section, so keys stored there can't
    // be read or changed.
    if (name.empty())
        return nullptr;
    for (Section& section : m_sections) {
        if (ascii::equal_ignoring_case(section.name, name))
            return &section;
    }
    return nullptr;
}

const ProfileFile::Section* ProfileFile::find_section(std::string_view name) const
{
    // Reuses the non-const search, which only reads, so casting away const here changes nothing.
    return const_cast<ProfileFile*>(this)->find_section(name);
}

std::optional<std::string> ProfileFile::value(std::string_view section, std::string_view key) const
{
    const Section* found = find_section(trim(section));
    if (!found)
        return std::nullopt;
    key = trim(key);
    for (const Line& line : found->lines) {
        if (!line.key.empty() && ascii::equal_ignoring_case(line.key, key))
            return line.text;
    }
    return std::nullopt;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const
{
    std::vector<std::string> names;
    if (const Section* found = find_section(trim(section))) {
        for (const Line& line : found->lines) {
            if (!line.key.empty())
                names.push_back(line.key);
        }
    }
    return names;
}

void ProfileFile::set(std::string_view section, std::string_view key, std::string_view value)
{
    section = trim(section);
    key = trim(key);
    Section* found = find_section(section);
    if (!found) {
        // A blank line before a new section keeps the file readable for the user.
        Section& last = m_sections.back();
        // Adds an empty Line, which serializes as a bare CR LF, only when the file's last line has
        // text.
        if (!last.lines.empty() && !trim(last.lines.back().text).empty())
            last.lines.push_back(Line {});
        m_sections.push_back(Section { std::string(section), {} });
        found = &m_sections.back();
    }
    for (Line& line : found->lines) {
        if (!line.key.empty() && ascii::equal_ignoring_case(line.key, key)) {
            line.text = std::string(trim(value));
            return;
        }
    }
    // New keys go after the section's last key, before any blank lines that separate it from the next.
    auto at = found->lines.end();
    // Walks back over trailing blank non-key lines. For lines "sDecimal=." and "", a new key lands
    // between them. A comment line has text, so the walk stops after it.
    while (at != found->lines.begin() && std::prev(at)->key.empty() && trim(std::prev(at)->text).empty())
        --at;
    found->lines.insert(at, Line { std::string(key), std::string(trim(value)) });
}

bool ProfileFile::remove_key(std::string_view section, std::string_view key)
{
    Section* found = find_section(trim(section));
    if (!found)
        return false;
    key = trim(key);
    auto it = std::find_if(found->lines.begin(), found->lines.end(),
        [&](const Line& line) { return !line.key.empty() && ascii::equal_ignoring_case(line.key, key); });
    if (it == found->lines.end())
        return false;
    found->lines.erase(it);
    return true;
}

bool ProfileFile::remove_section(std::string_view section)
{
    Section* found = find_section(trim(section));
    if (!found)
        return false;
    // The pointer's offset from data() is the section's index, which erase needs as an iterator.
    m_sections.erase(m_sections.begin() + (found - m_sections.data()));
    return true;
}

} // namespace kernel
