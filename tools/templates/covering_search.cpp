/*
 * Keeps, for each t-set under its colex rank, how many blocks hold it, plus a list of the
 * uncovered ranks that supports constant-time swap-removal. Every search step reads and updates
 * this state. The randomised greedy grows blocks from uncovered t-sets, the lazy plain greedy
 * ranks all k-sets, and annealing moves one point at a time, with SwapMove scoring each move from
 * the counts of the t-sets it touches. search_covering chains these: a greedy start, one anneal at
 * the limit if needed, then repeated anneals with the weakest block dropped.
 */
#include "tools/templates/covering_search.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace templates {

namespace {

// The most k-sets the search lists for a plain greedy start.
constexpr uint64_t kPlainGreedyLimit = 1'000'000;

// Every t-set with how many blocks hold it, and the list of those held by none (for picking one at
// random in constant time).
class CoverCounts {
public:
    // Every t-set starts uncovered, and rank r sits at position r in m_uncovered. m_sets holds the
    // t-sets in index_tuples order, and m_by_rank holds the same sets reordered by colex rank, t
    // bytes each.
    explicit CoverCounts(const CoveringSize& shape)
        : m_shape(shape)
        , m_counts(binomial(shape.v, shape.t), 0)
        , m_where(m_counts.size())
        , m_sets(index_tuples(shape.v, shape.t))
        , m_block_tuples(index_tuples(shape.k, shape.t))
    {
        m_uncovered.reserve(m_counts.size());
        // index_tuples lists the t-sets in lexicographic order; keep each under its colex rank.
        m_by_rank.resize(m_counts.size() * static_cast<size_t>(shape.t));
        for (size_t i = 0; i < m_counts.size(); ++i) {
            const uint8_t* set = &m_sets[i * static_cast<size_t>(shape.t)];
            uint32_t r = colex_rank(set, shape.t);
            std::copy(set, set + shape.t, &m_by_rank[r * static_cast<size_t>(shape.t)]);
        }
        for (uint32_t r = 0; r < m_counts.size(); ++r) {
            m_where[r] = static_cast<uint32_t>(m_uncovered.size());
            m_uncovered.push_back(r);
        }
    }

    uint16_t count(uint32_t rank) const { return m_counts[rank]; }
    size_t uncovered() const { return m_uncovered.size(); }
    uint32_t uncovered_at(size_t i) const { return m_uncovered[i]; }
    const uint8_t* set_of(uint32_t rank) const { return &m_by_rank[rank * static_cast<size_t>(m_shape.t)]; }

    // When a count goes from 0 to 1, the last entry moves into the rank's slot and its position is
    // updated. Removal is therefore constant time, though the list order changes.
    void increment(uint32_t rank)
    {
        if (m_counts[rank]++ == 0) {
            uint32_t last = m_uncovered.back();
            m_uncovered[m_where[rank]] = last;
            m_where[last] = m_where[rank];
            m_uncovered.pop_back();
        }
    }
    // A count reaching 0 appends the rank at the end and records that position in m_where.
    void decrement(uint32_t rank)
    {
        if (--m_counts[rank] == 0) {
            m_where[rank] = static_cast<uint32_t>(m_uncovered.size());
            m_uncovered.push_back(rank);
        }
    }

    // m_block_tuples holds the C(k, t) position tuples. Taking those positions from an ascending
    // block gives each t-subset already sorted, as colex_rank needs. set[8] limits t to 8.
    template<typename F>
    void for_each_subset(const Block& block, F f) const
    {
        uint8_t set[8];
        const int t = m_shape.t;
        for (size_t i = 0; i < m_block_tuples.size(); i += static_cast<size_t>(t)) {
            for (int j = 0; j < t; ++j)
                set[j] = block[m_block_tuples[i + static_cast<size_t>(j)]];
            f(colex_rank(set, t));
        }
    }
    void add(const Block& b)
    {
        for_each_subset(b, [&](uint32_t r) { increment(r); });
    }
    void remove(const Block& b)
    {
        for_each_subset(b, [&](uint32_t r) { decrement(r); });
    }

private:
    CoveringSize m_shape;
    std::vector<uint16_t> m_counts;
    std::vector<uint32_t> m_where;
    std::vector<uint32_t> m_uncovered;
    std::vector<uint8_t> m_sets;
    std::vector<uint8_t> m_by_rank;
    std::vector<uint8_t> m_block_tuples;
};

// One bit per point, so every point must lie below 64.
uint64_t mask_of(const uint8_t* points, int count)
{
    uint64_t m = 0;
    for (int i = 0; i < count; ++i)
        m |= uint64_t { 1 } << points[i];
    return m;
}

// The rank of `others` (sorted, t - 1 points) with `extra` put in its place.
uint32_t rank_with(const uint8_t* others, int count, uint8_t extra)
{
    // Example: others {1, 4} with extra 3 gives {1, 3, 4}. A count of 0 gives just {extra}.
    uint8_t set[8];
    int n = 0, i = 0;
    while (i < count && others[i] < extra)
        set[n++] = others[i++];
    set[n++] = extra;
    while (i < count)
        set[n++] = others[i++];
    return colex_rank(set, n);
}

// One block's point `out` replaced by `in`: what it costs (uncovered t-sets after minus before), and
// applying it.
class SwapMove {
public:
    explicit SwapMove(const CoveringSize& shape) : m_shape(shape), m_tuples(index_tuples(shape.k - 1, shape.t - 1)) { }

    // Only t-sets that contain out or in change. A t-set with out loses this block and becomes
    // uncovered if this block was its only holder (count 1). A t-set with in gains the block and
    // stops being uncovered if its count was 0. The result is the change in uncovered t-sets, so a
    // negative value is an improvement. in is taken to be outside the block.
    int delta(const CoverCounts& counts, const Block& block, uint8_t out, uint8_t in)
    {
        prepare(block, out);
        int d = 0;
        for_each_rest([&](const uint8_t* rest, int n) {
            if (counts.count(rank_with(rest, n, out)) == 1)
                ++d;
            if (counts.count(rank_with(rest, n, in)) == 0)
                --d;
        });
        return d;
    }
    void apply(CoverCounts& counts, Block& block, uint8_t out, uint8_t in)
    {
        // After the counts are updated, the block is re-sorted so that later subset picks stay
        // ascending.
        prepare(block, out);
        for_each_rest([&](const uint8_t* rest, int n) {
            counts.decrement(rank_with(rest, n, out));
            counts.increment(rank_with(rest, n, in));
        });
        *std::find(block.begin(), block.end(), out) = in;
        std::sort(block.begin(), block.end());
    }

private:
    void prepare(const Block& block, uint8_t out)
    {
        m_others.clear();
        for (uint8_t p : block)
            if (p != out)
                m_others.push_back(p);
    }
    template<typename F>
    void for_each_rest(F f) const
    {
        // With t = 1, index_tuples gives nothing for r = 0, so the only rest is the empty set, and
        // f sees just the swapped point.
        const int r = m_shape.t - 1;
        if (r == 0) {
            f(nullptr, 0);
            return;
        }
        uint8_t rest[8];
        for (size_t i = 0; i < m_tuples.size(); i += static_cast<size_t>(r)) {
            for (int j = 0; j < r; ++j)
                rest[j] = m_others[m_tuples[i + static_cast<size_t>(j)]];
            f(rest, r);
        }
    }

    CoveringSize m_shape;
    std::vector<uint8_t> m_tuples;
    std::vector<uint8_t> m_others;
};

} // namespace

uint64_t uncovered_count(const CoveringSize& shape, const std::vector<Block>& blocks)
{
    CoverCounts counts(shape);
    for (const Block& b : blocks)
        counts.add(b);
    return counts.uncovered();
}

namespace {

// A block grown from an uncovered t-set by the points that cover most uncovered t-sets (ties at
// random); `gain` receives how many it covers.
Block grow_block(const CoveringSize& shape, const CoverCounts& counts, Random& random, uint32_t& gain_out)
{
    // Needs at least one uncovered t-set, since below requires n > 0.
    const uint8_t* first_set
        = counts.set_of(counts.uncovered_at(random.below(static_cast<uint32_t>(counts.uncovered()))));
    Block b(first_set, first_set + shape.t);
    std::vector<uint8_t> best;
    const int r = shape.t - 1;
    while (static_cast<int>(b.size()) < shape.k) {
        int best_gain = -1;
        best.clear();
        uint64_t mask = mask_of(b.data(), static_cast<int>(b.size()));
        std::vector<uint8_t> tuples = index_tuples(static_cast<int>(b.size()), r);
        for (int p = 0; p < shape.v; ++p) {
            if (mask >> p & 1)
                continue;
            // A candidate p scores the uncovered t-sets made of p and t - 1 points already in b.
            // counts is not updated while b grows, so t-sets lying wholly inside b do not enter
            // the score.
            int gain = 0;
            uint8_t rest[8];
            if (r == 0) {
                gain = counts.count(rank_with(nullptr, 0, static_cast<uint8_t>(p))) == 0;
            } else {
                for (size_t i = 0; i < tuples.size(); i += static_cast<size_t>(r)) {
                    for (int j = 0; j < r; ++j)
                        rest[j] = b[tuples[i + static_cast<size_t>(j)]];
                    gain += counts.count(rank_with(rest, r, static_cast<uint8_t>(p))) == 0;
                }
            }
            // Ties collect in best and one is drawn at random. best is never empty, because every
            // gain beats the starting -1.
            if (gain > best_gain) {
                best_gain = gain;
                best.clear();
            }
            if (gain == best_gain)
                best.push_back(static_cast<uint8_t>(p));
        }
        b.push_back(best[random.below(static_cast<uint32_t>(best.size()))]);
        std::sort(b.begin(), b.end());
    }
    // The final gain counts each uncovered t-subset of the finished block, and it is at least 1
    // because the starting t-set was uncovered.
    gain_out = 0;
    counts.for_each_subset(b, [&](uint32_t rank) { gain_out += counts.count(rank) == 0; });
    return b;
}

} // namespace

std::vector<Block> random_greedy_covering(const CoveringSize& shape, Random& random)
{
    CoverCounts counts(shape);
    std::vector<Block> blocks;
    uint32_t gain = 0;
    // Each block covers at least the uncovered t-set it grew from, so the loop ends.
    while (counts.uncovered() > 0) {
        Block b = grow_block(shape, counts, random, gain);
        counts.add(b);
        blocks.push_back(std::move(b));
    }
    return blocks;
}

std::vector<Block> extend_coverage(
    const CoveringSize& shape, const std::vector<Block>& have, size_t count, Random& random)
{
    CoverCounts counts(shape);
    for (const Block& b : have)
        counts.add(b);
    std::vector<Block> added;
    const int tries = 8;
    while (added.size() < count && counts.uncovered() > 0) {
        Block best;
        uint32_t best_gain = 0, gain = 0;
        // Keeps the best of 8 tries by gain, with earlier tries winning ties. Each try covers at
        // least one new t-set, so best is always filled and cannot equal a block in have.
        for (int i = 0; i < tries; ++i) {
            Block b = grow_block(shape, counts, random, gain);
            if (gain > best_gain) {
                best_gain = gain;
                best = std::move(b);
            }
        }
        counts.add(best);
        added.push_back(std::move(best));
    }
    return added;
}

std::vector<Block> plain_greedy_covering(const CoveringSize& shape)
{
    CoverCounts counts(shape);
    std::vector<uint8_t> all = index_tuples(shape.v, shape.k);
    const size_t n = all.size() / static_cast<size_t>(shape.k);
    auto gain_of = [&](size_t i) {
        Block b(&all[i * static_cast<size_t>(shape.k)], &all[(i + 1) * static_cast<size_t>(shape.k)]);
        uint32_t g = 0;
        counts.for_each_subset(b, [&](uint32_t r) { g += counts.count(r) == 0; });
        return g;
    };
    // Lazy greedy: a stored gain only falls, so a candidate whose fresh gain still tops the queue wins.
    using Entry = std::pair<uint32_t, int64_t>; // gain, -index (first in order wins ties)
    // Max-heap on (gain, -index): highest gain first, then the lowest index in index_tuples order.
    // Example: with stored gains 5 and 4, if the 5 is rechecked as 3, it goes back as 3 and the 4
    // is rechecked next.
    std::priority_queue<Entry> queue;
    for (size_t i = 0; i < n; ++i)
        queue.push({ gain_of(i), -static_cast<int64_t>(i) });
    std::vector<Block> blocks;
    while (counts.uncovered() > 0 && !queue.empty()) {
        auto [gain, neg] = queue.top();
        queue.pop();
        size_t i = static_cast<size_t>(-neg);
        uint32_t fresh = gain_of(i);
        if (fresh != gain) {
            // An entry whose gain has fallen to 0 is dropped for good.
            if (fresh > 0)
                queue.push({ fresh, neg });
            continue;
        }
        Block b(&all[i * static_cast<size_t>(shape.k)], &all[(i + 1) * static_cast<size_t>(shape.k)]);
        counts.add(b);
        blocks.push_back(std::move(b));
    }
    return blocks;
}

AnnealResult anneal(const CoveringSize& shape, std::vector<Block> blocks, uint64_t max_moves, Random& random)
{
    CoverCounts counts(shape);
    for (const Block& b : blocks)
        counts.add(b);
    SwapMove move(shape);
    // One bitmask per block, kept in step with blocks, for membership tests in constant time.
    std::vector<uint64_t> masks;
    for (const Block& b : blocks)
        masks.push_back(mask_of(b.data(), shape.k));
    AnnealResult result;
    std::vector<Block> best = blocks;
    size_t best_cost = counts.uncovered();
    const double start_temperature = 0.3, cooling = 0.999;
    // The temperature cools once every stage moves: at least 200, or blocks × k if that is larger.
    const uint64_t stage = std::max<uint64_t>(200, blocks.size() * static_cast<uint64_t>(shape.k));
    double temperature = start_temperature;
    uint64_t moves = 0, since_best = 0;
    while (counts.uncovered() > 0 && moves < max_moves && !blocks.empty()) {
        ++moves;
        const uint8_t* target
            = counts.set_of(counts.uncovered_at(random.below(static_cast<uint32_t>(counts.uncovered()))));
        uint64_t target_mask = mask_of(target, shape.t);
        size_t chosen = random.below(static_cast<uint32_t>(blocks.size()));
        Block& b = blocks[chosen];
        uint64_t block_mask = masks[chosen];
        // Move the block towards the uncovered t-set: drop a point outside it, take one of its points.
        uint8_t out, in;
        // Both loops end when k > t. The uncovered target cannot contain b, so b has a point
        // outside it, and the target has a point outside b.
        do
            out = b[random.below(static_cast<uint32_t>(shape.k))];
        while (target_mask >> out & 1);
        do
            in = target[random.below(static_cast<uint32_t>(shape.t))];
        while (block_mask >> in & 1);
        int d = move.delta(counts, b, out, in);
        // Metropolis rule: a move that does not raise the uncovered count is always taken, and a
        // worse one by d is taken with chance exp(-d / T). For example, d = 1 at T = 0.3 gives
        // about 0.036.
        if (d <= 0 || random.unit() < std::exp(-d / temperature)) {
            move.apply(counts, b, out, in);
            masks[chosen] = mask_of(b.data(), shape.k);
            if (counts.uncovered() < best_cost) {
                best_cost = counts.uncovered();
                // best holds a copy of the blocks at the lowest uncovered count seen.
                best = blocks;
                since_best = 0;
            }
        }
        if (moves % stage == 0) {
            // From 0.3, cooling by 0.999 per stage takes T below 0.05 after about 1790 stages, and
            // that resets it to 0.3.
            temperature *= cooling;
            // Stuck for long at a low temperature: warm up again.
            if (++since_best > 2000 || temperature < 0.05) {
                temperature = start_temperature;
                since_best = 0;
            }
        }
    }
    result.covers = counts.uncovered() == 0;
    // A covering returns the current blocks; otherwise the best state seen is returned.
    result.blocks = result.covers ? blocks : best;
    result.moves = moves;
    return result;
}

namespace {

// The start for one block fewer: the covering without the block that alone holds fewest t-sets.
std::vector<Block> without_weakest(const CoveringSize& shape, const std::vector<Block>& blocks)
{
    CoverCounts counts(shape);
    for (const Block& b : blocks)
        counts.add(b);
    // For each block, counts the t-sets only it holds (count 1). The first block with the fewest
    // is removed.
    size_t weakest = 0;
    uint32_t least = UINT32_MAX;
    for (size_t i = 0; i < blocks.size(); ++i) {
        uint32_t alone = 0;
        counts.for_each_subset(blocks[i], [&](uint32_t r) { alone += counts.count(r) == 1; });
        if (alone < least) {
            least = alone;
            weakest = i;
        }
    }
    std::vector<Block> out = blocks;
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(weakest));
    return out;
}

} // namespace

CoveringSearch search_covering(const CoveringSize& shape, uint64_t limit, uint64_t max_moves, uint64_t start)
{
    Random random(start);
    CoveringSearch out;
    std::vector<Block> current = random_greedy_covering(shape, random);
    // Where all k-sets can be listed, the plain greedy is sometimes far better (it finds some Steiner
    // systems outright); start from the smaller of the two.
    if (binomial(shape.v, shape.k) <= kPlainGreedyLimit) {
        std::vector<Block> plain = plain_greedy_covering(shape);
        if (plain.size() < current.size())
            current = std::move(plain);
    }
    const uint64_t bound = schoenheim_bound(shape.v, shape.k, shape.t);
    // A start above limit is cut to its first limit blocks and annealed with half the move budget.
    // If that fails, the result has no blocks and only the moves used.
    if (current.size() > limit) {
        // Too many for the greedy: anneal at the limit itself before giving up.
        current.resize(limit);
        AnnealResult r = anneal(shape, current, max_moves / 2, random);
        out.moves += r.moves;
        if (!r.covers)
            return out;
        current = std::move(r.blocks);
    }
    out.blocks = current;
    // Each round anneals the covering minus its weakest block with the moves that are left. The
    // first failure keeps the last covering found, and reaching the Schönheim bound stops the
    // search, since no covering can be smaller.
    while (out.blocks.size() > bound && out.moves < max_moves) {
        AnnealResult r = anneal(shape, without_weakest(shape, out.blocks), max_moves - out.moves, random);
        out.moves += r.moves;
        if (!r.covers)
            break;
        out.blocks = std::move(r.blocks);
    }
    for (Block& b : out.blocks)
        std::sort(b.begin(), b.end());
    return out;
}

} // namespace templates
