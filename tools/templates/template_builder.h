// Makes the bet templates. For the pick 5/6/7 family a template of width k over a prediction of v
// numbers is a covering of the largest t that fits in 200 rows (a Steiner system where one of our
// constructions gives it, else the search), filled up with rows that cover t + 1 numbers as far as
// they go, to as many rows as a user can play (100, or more when the covering itself needs more).
// For the pick 3/4 family a template of width n over v predicted digits is a covering code of the
// smallest radius that fits in the 50 bets a user can play, filled up the same way (preferring the
// words a doubles prediction makes most likely: each digit from its own column's top digits).
#pragma once

#include "tools/templates/template_table.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace templates {

struct SearchSettings {
    uint64_t start = 1;
    uint64_t moves = 8'000'000; // annealing moves per template and level tried
    unsigned threads = 0;       // 0: the machine's hardware threads
};

// At most 200 rows for any template.
constexpr int kMaxRows = 200;

BetTemplate build_lotto_template(int k, int v, const SearchSettings& settings);
BetTemplate build_digits_template(int n, int v, const SearchSettings& settings);

// Whether position p (from 1) of a doubles prediction holds a top digit of column `column` (from 1)
// for bets of `width` digits.
bool doubles_column_holds(int width, int column, int p);

// Every template of both families, computed on `threads` threads. `progress` is called (from the
// worker threads, one at a time) as each template is done, with how many are done and of how many.
std::vector<BetTemplate> build_table(
    const SearchSettings& settings, const std::function<void(const BetTemplate&, size_t, size_t)>& progress);

} // namespace templates
