// The bet templates as the search leaves them and the build reads them: a text table, one template
// after the other. Each template starts with a line
//
//   template <BetCode> <family> t <t> cover <rows that make the covering> rows <BetLen>
//
// (family "lotto" for the pick 5/6/7 family, "digits" for pick 3/4) followed by its rows, ten to a
// line. A row is written as one character per position in the prediction: "1" to "9" for positions 1
// to 9, then "A" to "Z" for 10 to 35 and "a" to "e" for 36 to 40. A "+" before a row marks a row
// added for the next level; the rows without it are the covering by themselves. Lines starting with
// "#" are comments.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace templates {

enum class Family : uint8_t { Lotto, Digits };

// A template row: `width` positions in the prediction, from 1.
using Row = std::vector<uint8_t>;

struct BetTemplate {
    Family family = Family::Lotto;
    int width = 0; // BetWid: numbers per bet
    int size = 0;  // PredSize: predicted numbers the rows draw from
    int t = 0;     // the guarantee's level (see the certifier)
    int cover = 0; // rows of the covering proper (the rest cover the next level as far as they go)
    std::vector<Row> rows;
    std::vector<bool> added; // per row: added for the next level, not part of the covering

    // BetCode: the width and the size, two digits each ("0620").
    std::string code() const;
};

// The family limits the application asks templates for.
struct FamilyRange {
    int width_min, width_max, size_min, size_max, max_bets;
};
FamilyRange family_range(Family family);
const char* family_name(Family family);

void write_table(std::ostream& out, const std::vector<BetTemplate>& table, const std::string& heading);
// The templates, or nothing with the reason (file line and what is wrong) in `error`.
std::optional<std::vector<BetTemplate>> read_table(std::istream& in, std::string& error);

char position_char(int position);
int position_of(char c); // 0 when `c` names no position

} // namespace templates
