/*
 * Converts templates to and from the text table. Positions 1 to 40 map to one character each.
 * write_table emits a header line per template, then its rows ten per line with "+" before added
 * rows. read_table parses this back and checks each template's row count against its header,
 * reporting the first problem with its file line number.
 */
#include "tools/templates/template_table.h"

#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

namespace templates {

namespace {

// Index i holds the character for position i + 1, giving 40 characters.
const char kPositions[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcde";

} // namespace

// Out-of-range positions print '?'. position_of maps that to 0, so read_table refuses the result.
char position_char(int position) { return position >= 1 && position <= 40 ? kPositions[position - 1] : '?'; }

// Linear scan; returns 0 when no character matches.
int position_of(char c)
{
    for (int i = 0; i < 40; ++i)
        if (kPositions[i] == c)
            return i + 1;
    return 0;
}

std::string BetTemplate::code() const
{
    char buf[8];
    // Taking each field modulo 100 keeps it to two digits, so the four digits and the terminator
    // fit in `buf`. Width 6 and size 20 give "0620".
    std::snprintf(buf, sizeof buf, "%02d%02d", width % 100, size % 100);
    return buf;
}

FamilyRange family_range(Family family)
{
    return family == Family::Lotto ? FamilyRange { 5, 8, 10, 40, 100 } : FamilyRange { 3, 4, 4, 10, 50 };
}

const char* family_name(Family family) { return family == Family::Lotto ? "lotto" : "digits"; }

void write_table(std::ostream& out, const std::vector<BetTemplate>& table, const std::string& heading)
{
    out << heading;
    for (const BetTemplate& t : table) {
        out << "template " << t.code() << ' ' << family_name(t.family) << " t " << t.t << " cover " << t.cover
            << " rows " << t.rows.size() << '\n';
        for (size_t i = 0; i < t.rows.size(); ++i) {
            if (i < t.added.size() && t.added[i])
                out << '+';
            for (uint8_t p : t.rows[i])
                out << position_char(p);
            // A newline follows every tenth row and the last row; otherwise rows are separated by
            // a space. For example, 25 rows give lines of 10, 10 and 5. A template with no rows
            // writes only its header.
            out << (i % 10 == 9 || i + 1 == t.rows.size() ? '\n' : ' ');
        }
    }
}

std::optional<std::vector<BetTemplate>> read_table(std::istream& in, std::string& error)
{
    std::vector<BetTemplate> table;
    std::string line;
    size_t expected = 0;
    // `number` counts every line, including skipped comments and blanks, so errors name the real
    // file line.
    for (int number = 1; std::getline(in, line); ++number) {
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return std::nullopt;
        };
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "template") {
            // A new header closes the previous template, so its row count is checked here. The
            // last template is checked after the loop.
            if (!table.empty() && table.back().rows.size() != expected)
                return fail("template " + table.back().code() + " has fewer rows than it says");
            std::string code, family, tw, cw, rw;
            BetTemplate t;
            if (!(words >> code >> family >> tw >> t.t >> cw >> t.cover >> rw >> expected) || tw != "t" || cw != "cover"
                || rw != "rows" || code.size() != 4 || (family != "lotto" && family != "digits"))
                return fail("a template line is: template <code> lotto|digits t <t> cover <n> rows <n>");
            t.family = family == "lotto" ? Family::Lotto : Family::Digits;
            t.width = std::stoi(code.substr(0, 2));
            t.size = std::stoi(code.substr(2, 2));
            table.push_back(std::move(t));
            continue;
        }
        if (table.empty())
            return fail("rows before the first template line");
        // The first word has already been read. The do-while handles it and the rest of the line,
        // and a template's rows may continue over several lines.
        do {
            Row row;
            bool added = !word.empty() && word[0] == '+';
            if (added)
                word.erase(0, 1);
            for (char c : word) {
                int p = position_of(c);
                if (p == 0)
                    return fail(std::string("'") + c + "' names no position");
                row.push_back(static_cast<uint8_t>(p));
            }
            // Checked before the push, so "rows 1" followed by two rows fails on the second row.
            if (table.back().rows.size() == expected)
                return fail("template " + table.back().code() + " has more rows than it says");
            table.back().rows.push_back(std::move(row));
            table.back().added.push_back(added);
        } while (words >> word);
    }
    if (!table.empty() && table.back().rows.size() != expected) {
        error = "template " + table.back().code() + " has fewer rows than it says";
        return std::nullopt;
    }
    return table;
}

} // namespace templates
