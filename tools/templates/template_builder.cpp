/*
 * Builds one template per (family, width, size). A lotto template keeps the colex ranks of each
 * row's t-subsets, and a digits template keeps each word's ball indices. `ordered` hands these
 * item lists to order_rows and marks every row that came after the covering as added.
 * `build_table` lays out all jobs, then worker threads take indices from an atomic counter and
 * store each result at its job's index.
 */
#include "tools/templates/template_builder.h"

#include "tools/templates/code_search.h"
#include "tools/templates/constructions.h"
#include "tools/templates/covering_search.h"
#include "tools/templates/row_order.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace templates {

namespace {

// Flattens index_tuples into groups of t indices into b, then maps each group to its positions and
// colex rank. `set` holds at most 8 entries, which fits widths up to 8 in the lotto range.
std::vector<uint32_t> subset_ranks(const Block& b, int t)
{
    std::vector<uint32_t> ranks;
    std::vector<uint8_t> tuples = index_tuples(static_cast<int>(b.size()), t);
    uint8_t set[8];
    for (size_t i = 0; i < tuples.size(); i += static_cast<size_t>(t)) {
        for (int j = 0; j < t; ++j)
            set[j] = b[tuples[i + static_cast<size_t>(j)]];
        ranks.push_back(colex_rank(set, t));
    }
    return ranks;
}

// Rows are appended covering first, so an original index at or above `cover` marks an added row,
// wherever it lands. With cover 100, the row first at index 120 stays marked added after
// reordering.
BetTemplate ordered(BetTemplate t, const std::vector<std::vector<uint32_t>>& items, size_t item_count)
{
    std::vector<size_t> order = order_rows(items, item_count);
    std::vector<Row> rows;
    std::vector<bool> added;
    for (size_t i : order) {
        rows.push_back(t.rows[i]);
        added.push_back(static_cast<int>(i) >= t.cover);
    }
    t.rows = std::move(rows);
    t.added = std::move(added);
    return t;
}

// The covering of the largest t that fits in the row limit, and that t.
std::vector<Block> largest_covering(int k, int v, const SearchSettings& settings, int& t_out)
{
    // When every k-subset fits, the template is all of them with t = k. For example, C(9,5) = 126,
    // which is at most 200.
    if (binomial(v, k) <= static_cast<uint64_t>(kMaxRows)) {
        t_out = k;
        std::vector<uint8_t> all = index_tuples(v, k);
        std::vector<Block> blocks;
        for (size_t i = 0; i < all.size(); i += static_cast<size_t>(k))
            blocks.emplace_back(&all[i], &all[i] + k);
        return blocks;
    }
    // Tries t from k-1 downward. A t is skipped when its Schönheim lower bound already exceeds
    // 200. The first covering found is returned together with that t.
    for (int t = k - 1; t >= 1; --t) {
        if (schoenheim_bound(v, k, t) > static_cast<uint64_t>(kMaxRows))
            continue;
        CoveringSize shape { v, k, t };
        // `t_out` is set before either attempt, so whichever one succeeds returns the matching t.
        t_out = t;
        if (auto steiner = steiner_system(shape))
            return *steiner;
        CoveringSearch found = search_covering(shape, kMaxRows, settings.moves, job_start(settings.start, k, v, t));
        if (!found.blocks.empty())
            return found.blocks;
    }
    // No t down to 1 gave a covering: the result is empty with t 0.
    t_out = 0;
    return {};
}

} // namespace

BetTemplate build_lotto_template(int k, int v, const SearchSettings& settings)
{
    BetTemplate out;
    out.family = Family::Lotto;
    out.width = k;
    out.size = v;
    std::vector<Block> blocks = largest_covering(k, v, settings, out.t);
    out.cover = static_cast<int>(blocks.size());
    // For example, with k 5 and v 10, C(10,5) = 252, so 100 rows are playable.
    const uint64_t playable
        = std::min<uint64_t>(static_cast<uint64_t>(family_range(Family::Lotto).max_bets), binomial(v, k));
    // No fill when t == k, because all k-subsets are then already rows.
    if (out.t < k && blocks.size() < playable) {
        Random random(job_start(settings.start, k, v, 100 + out.t));
        std::vector<Block> more = extend_coverage({ v, k, out.t + 1 }, blocks, playable - blocks.size(), random);
        blocks.insert(blocks.end(), more.begin(), more.end());
    }
    std::vector<std::vector<uint32_t>> items;
    for (const Block& b : blocks) {
        Row row;
        // Blocks hold positions from 0; rows hold them from 1.
        for (uint8_t p : b)
            row.push_back(static_cast<uint8_t>(p + 1));
        out.rows.push_back(row);
        items.push_back(subset_ranks(b, out.t));
    }
    // There are C(v, t) possible t-subsets, and their ranks run below that count.
    return ordered(std::move(out), items, binomial(v, out.t));
}

bool doubles_column_holds(int width, int column, int p)
{
    // Columns 1 and 2 give three digits each; the last column of a pick 3 bet gives four (positions
    // 7 to 10), of a pick 4 bet one (position 10).
    if (column <= 2)
        return p > 3 * (column - 1) && p <= 3 * column;
    // Width 4, column 3 covers 7 to 9. Width 3, column 3 covers 7 to 10. Any column above 4, and
    // column 4 for width 3, holds nothing.
    if (column == 3)
        return p >= 7 && p <= (width == 3 ? 10 : 9);
    return column == 4 && p == 10;
}

namespace {

// Digits are stored from 0; position j+1 of the word is checked against digit value + 1.
bool in_doubles_box(const CodeShape& shape, const Word& w)
{
    for (int j = 0; j < shape.n; ++j)
        if (!doubles_column_holds(shape.n, j + 1, w[static_cast<size_t>(j)] + 1))
            return false;
    return true;
}

// Further words that bring the most words within radius - 1 (words of the doubles box counting
// twice), the first such in order on ties.
std::vector<Word> next_level_words(const CodeShape& shape, const std::vector<Word>& code, size_t count)
{
    // Coverage is counted at one radius lower. This is the level the added words aim for.
    CodeShape next { shape.q, shape.n, shape.radius - 1 };
    const uint32_t n = word_count(shape);
    // `held` marks words already within radius - 1 of a chosen word, `taken` marks chosen words,
    // and `box` marks words of the doubles box.
    std::vector<uint8_t> held(n, 0), taken(n, 0), box(n, 0);
    for (uint32_t i = 0; i < n; ++i)
        box[i] = in_doubles_box(shape, word_at(shape, i));
    for (const Word& w : code) {
        taken[index_of(shape, w)] = 1;
        for (uint32_t i : ball_of(next, w))
            held[i] = 1;
    }
    std::vector<Word> added;
    while (added.size() < count) {
        uint32_t best = 0;
        int best_gain = 0;
        for (uint32_t c = 0; c < n; ++c) {
            if (taken[c])
                continue;
            int gain = 0;
            for (uint32_t i : ball_of(next, word_at(shape, c)))
                gain += held[i] ? 0 : 1 + box[i];
            // Strict > keeps the lowest index among equal gains.
            if (gain > best_gain) {
                best_gain = gain;
                best = c;
            }
        }
        // Stops once no word reaches anything new, so fewer than `count` words may come back.
        if (best_gain == 0)
            break;
        taken[best] = 1;
        Word w = word_at(shape, best);
        for (uint32_t i : ball_of(next, w))
            held[i] = 1;
        added.push_back(w);
    }
    return added;
}

} // namespace

BetTemplate build_digits_template(int n, int v, const SearchSettings& settings)
{
    BetTemplate out;
    out.family = Family::Digits;
    out.width = n;
    out.size = v;
    const uint64_t playable = static_cast<uint64_t>(family_range(Family::Digits).max_bets);
    std::vector<Word> code;
    CodeShape shape { v, n, 0 };
    // Radius grows until the search finds a code within the playable count. If none is found up to
    // n, code stays empty and shape.radius ends at n.
    for (int radius = 1; radius <= n && code.empty(); ++radius) {
        shape.radius = radius;
        code = search_code(shape, playable, settings.moves, job_start(settings.start, n, v, radius)).words;
    }
    // For example, n 3 at radius 1 gives t 2, that is, 2 hits of 3.
    out.t = n - shape.radius;
    out.cover = static_cast<int>(code.size());
    // For example, q 4 and n 3 give 64 words, so the fill stops at 50.
    const uint64_t wanted = std::min<uint64_t>(playable, word_count(shape));
    if (code.size() < wanted) {
        std::vector<Word> more = next_level_words(shape, code, wanted - code.size());
        code.insert(code.end(), more.begin(), more.end());
    }
    std::vector<std::vector<uint32_t>> items;
    for (const Word& w : code) {
        Row row;
        for (uint8_t s : w)
            row.push_back(static_cast<uint8_t>(s + 1));
        out.rows.push_back(row);
        // Items are the words within the found radius, so order_rows spreads that coverage over
        // the three classes.
        items.push_back(ball_of(shape, w));
    }
    return ordered(std::move(out), items, word_count(shape));
}

std::vector<BetTemplate> build_table(
    const SearchSettings& settings, const std::function<void(const BetTemplate&, size_t, size_t)>& progress)
{
    struct Job {
        Family family;
        int width, size;
    };
    std::vector<Job> jobs;
    for (Family f : { Family::Lotto, Family::Digits }) {
        FamilyRange r = family_range(f);
        // Lotto gives 4 widths × 31 sizes = 124 jobs and digits gives 2 × 7 = 14, for 138 in all.
        for (int w = r.width_min; w <= r.width_max; ++w)
            for (int s = r.size_min; s <= r.size_max; ++s)
                jobs.push_back({ f, w, s });
    }
    std::vector<BetTemplate> table(jobs.size());
    std::atomic<size_t> next { 0 };
    size_t done = 0;
    std::mutex lock;
    auto work = [&] {
        // Each thread claims the next unclaimed index. Results land at their job index, so the
        // table's order does not depend on thread timing.
        for (size_t i; (i = next++) < jobs.size();) {
            const Job& j = jobs[i];
            BetTemplate t = j.family == Family::Lotto ? build_lotto_template(j.width, j.size, settings)
                                                      : build_digits_template(j.width, j.size, settings);
            // The lock serialises the table write, the `done` count and the progress call.
            std::lock_guard<std::mutex> hold(lock);
            table[i] = std::move(t);
            if (progress)
                progress(table[i], ++done, jobs.size());
        }
    };
    // hardware_concurrency may return 0; at least one thread always runs.
    unsigned threads = settings.threads ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(work);
    for (std::thread& th : pool)
        th.join();
    return table;
}

} // namespace templates
