// The certifier: checks every template of a table on its own, without the search's code, and states
// what each guarantees.
//
// Pick 5/6/7 ("lotto"): "t if t" — whenever t of the drawn numbers are among the predicted ones, some
// bet holds all t of them. Checked by going through every t-set of the v positions. Pick 3/4
// ("digits"): "t if n" — whenever all n drawn digits are among the predicted ones, some bet matches
// at least t of them in their places. Checked by going through every word of n predicted positions.
// Besides the guarantee of the whole template, the rows not marked as added must already give it by
// themselves (that is the covering whose size is reported).
#pragma once

#include "tools/templates/template_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace templates {

struct Certificate {
    std::string code;
    Family family = Family::Lotto;
    int t = 0;                         // the guarantee's hits
    int m = 0;                         // ... when m drawn numbers are among the predicted
    size_t rows = 0;                   // BetLen
    size_t cover = 0;                  // rows of the covering proper
    uint64_t bound = 0;                // Schönheim bound (lotto) or sphere-covering bound (digits)
    std::optional<uint64_t> known;     // best size known in the literature for (v, k, t), where we have it
    double next_level = 0;             // per cent of the next level (t + 1 of t + 1, or t + 1 hits) covered
    std::vector<std::string> problems; // empty when the template passes

    bool passed() const { return problems.empty(); }
    std::string guarantee() const; // "3 if 3"
};

Certificate certify(const BetTemplate& t);

// Certifies every template and checks the table as a whole: every BetCode of both families once.
std::vector<Certificate> certify_table(const std::vector<BetTemplate>& table, std::vector<std::string>& problems);

// One line per template: code, guarantee, rows, covering size, bound, known best, the ratios and the
// next level.
std::string certificate_report(const std::vector<Certificate>& certificates);

// The best known sizes we hold for lotto coverings: the Steiner systems (which are optimal) and the
// whole sets of k-subsets; for digits the length-3 radius-1 codes, ceil(q^2 / 2).
std::optional<uint64_t> known_best(Family family, int v, int width, int t);

} // namespace templates
