/*
 * Builds the 8.3 names that DOS programs see for host file names, and matches DOS wildcard
 * patterns against them. short_names_of first marks every host name that already fits as taken,
 * upper-cased. It then gives each other name, in byte order, the lowest-numbered alias not yet
 * taken, so no two short names in the list are equal ignoring case. matches_dos_pattern pads the
 * pattern and the name into the same eleven-character field layout and compares them position by
 * position.
 */
#include "platform/kernel/dos_short_names.h"

#include "platform/ascii.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace kernel {

namespace {

bool is_name_character(char c)
{
    auto u = static_cast<unsigned char>(c);
    // Control characters, space and every byte of 0x80 and above are refused, so a UTF-8 name such
    // as café.txt never fits.
    if (u >= 0x80 || u <= 0x20)
        return false;
    if (std::isalnum(u))
        return true;
    return std::string_view("$%'-_@~`!(){}^#&").find(c) != std::string_view::npos;
}

// Characters of one part of an alias: spaces and dots dropped, what DOS forbids becomes '_'.
std::string alias_part(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '.')
            continue;
        // Example: "a+b.tar" gives "A_BTAR", because '+' becomes '_' and the dot is dropped.
        out += is_name_character(c) ? ascii::to_upper(c) : '_';
    }
    return out;
}

// A name or pattern as the 11 characters of its two fields, padded with spaces.
std::array<char, 11> fields_of(std::string_view text, bool expand_stars)
{
    std::array<char, 11> out;
    out.fill(' ');
    std::string_view base = text;
    std::string_view ext;
    // "." and ".." stay whole in the base field, so their extension field is blank.
    if (text != "." && text != "..") {
        size_t dot = text.rfind('.');
        if (dot != std::string_view::npos) {
            base = text.substr(0, dot);
            ext = text.substr(dot + 1);
        }
    }
    auto fill = [&](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            // A star fills the rest of its field with '?', and anything after it in that field is
            // ignored. The base "G*S" becomes G followed by seven '?', so GXYZ matches.
            if (expand_stars && part[i] == '*') {
                for (size_t j = i; j < width; ++j)
                    out[at + j] = '?';
                return;
            }
            out[at + i] = ascii::to_upper(part[i]);
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

} // namespace

bool fits_short_name(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    // The first dot splits the name here, so in "A.B.C" the extension "B.C" holds a dot and fails
    // the character check below; ".profile" fails for its empty base.
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    // A trailing dot, as in "name.", does not fit.
    if (dot != std::string_view::npos && ext.empty())
        return false;
    return std::all_of(base.begin(), base.end(), is_name_character)
        && std::all_of(ext.begin(), ext.end(), is_name_character);
}

std::vector<ShortNameEntry> short_names_of(std::vector<std::string> host_names)
{
    std::sort(host_names.begin(), host_names.end());
    std::set<std::string> taken;
    for (const auto& name : host_names) {
        // All fitting names are taken before any alias is made, so an existing LOTTOR~1.TEX pushes
        // the first long Lotto name to ~2.
        if (fits_short_name(name))
            taken.insert(ascii::upper_case(name));
    }
    std::vector<ShortNameEntry> out;
    out.reserve(host_names.size());
    for (auto& name : host_names) {
        if (fits_short_name(name)) {
            out.push_back({ name, name });
            continue;
        }
        std::string_view rest = name;
        // Leading dots are dropped, so ".bashrc" becomes BASHRC~1. A name made only of dots leaves
        // nothing, and its base becomes "_", giving "_~1".
        while (!rest.empty() && rest.front() == '.')
            rest.remove_prefix(1);
        size_t dot = rest.rfind('.');
        std::string base = alias_part(rest.substr(0, dot));
        std::string ext = dot == std::string_view::npos ? std::string() : alias_part(rest.substr(dot + 1));
        if (base.empty())
            base = "_";
        if (ext.size() > 3)
            ext.resize(3);
        std::string alias;
        for (unsigned number = 1;; ++number) {
            std::string digits = std::to_string(number);
            // The base keeps 6 characters for a one-digit number and one fewer for each extra
            // digit, so base, '~' and number stay eight long: ~9 keeps 6 and ~10 keeps 5.
            size_t keep = std::min<size_t>(6, 7 - std::min<size_t>(digits.size(), 6));
            alias.assign(base, 0, keep);
            alias += '~';
            alias += digits;
            if (!ext.empty()) {
                alias += '.';
                alias += ext;
            }
            // Aliases are upper case, like the taken set, so a failed insertion means a clash; the
            // loop then tries the next number.
            if (taken.insert(alias).second)
                break;
        }
        out.push_back({ std::move(name), alias });
    }
    return out;
}

bool matches_dos_pattern(std::string_view pattern, std::string_view short_name)
{
    auto want = fields_of(pattern, true);
    auto have = fields_of(short_name, false);
    for (size_t i = 0; i < want.size(); ++i) {
        // A '?' in the pattern accepts any character, including the padding space, which is how
        // GAME? matches GAME.
        if (want[i] != '?' && want[i] != have[i])
            return false;
    }
    return true;
}

} // namespace kernel
