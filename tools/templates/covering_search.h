// The search for small coverings: k-sets (blocks) of v points such that every t-subset of the points
// lies in some block. A randomised greedy gives a first covering; simulated annealing then tries again
// with one block fewer, moving one point of one block at a time, while an incremental count of how
// often each t-set is held tells at once what a move covers and uncovers. Work is counted in moves,
// not seconds, so a start gives the same blocks on any machine and with any number of threads.
#pragma once

#include "tools/templates/combinatorics.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace templates {

// A block: its points in ascending order, from 0.
using Block = std::vector<uint8_t>;

struct CoveringSize {
    int v = 0;
    int k = 0;
    int t = 0;
};

// A covering built by the randomised greedy: each new block starts from an uncovered t-set and grows
// by the point that covers most uncovered t-sets.
std::vector<Block> random_greedy_covering(const CoveringSize& shape, Random& random);

// The plain greedy: every step takes, among all k-sets, one that covers most uncovered t-sets (the
// first such in colex order). Slow for large v; the benchmark's reference.
std::vector<Block> plain_greedy_covering(const CoveringSize& shape);

struct AnnealResult {
    std::vector<Block> blocks; // a covering, or the best try when none was found
    bool covers = false;
    uint64_t moves = 0;
};

// Anneals `start` (any number of blocks) towards a covering with the same number of blocks, for at
// most `max_moves` moves.
AnnealResult anneal(const CoveringSize& shape, std::vector<Block> start, uint64_t max_moves, Random& random);

struct CoveringSearch {
    std::vector<Block> blocks; // the smallest covering found; empty when none within `limit` rows
    uint64_t moves = 0;
};

// The smallest covering the search finds with at most `limit` blocks in `max_moves` moves, starting
// from the smaller of the randomised greedy and (where at most a million k-sets exist) the plain
// greedy, and shrinking one block at a time; it stops at the Schönheim bound.
CoveringSearch search_covering(const CoveringSize& shape, uint64_t limit, uint64_t max_moves, uint64_t start);

// How many t-sets the blocks leave uncovered.
uint64_t uncovered_count(const CoveringSize& shape, const std::vector<Block>& blocks);

// Up to `count` further blocks, none equal to one of `have`, each chosen (best of a few randomised
// greedy tries) to hold as many t-sets as possible that `have` and the blocks before it leave
// uncovered. Stops early when every t-set is covered.
std::vector<Block> extend_coverage(
    const CoveringSize& shape, const std::vector<Block>& have, size_t count, Random& random);

} // namespace templates
