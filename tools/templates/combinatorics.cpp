/*
 * Computes the counting helpers from one 65-by-65 Pascal table, built on first use and shared by
 * binomial and colex_rank. index_tuples writes combinations as one flat run of bytes, and
 * job_start mixes a run's start and three job numbers, then returns the second output of Random.
 */
#include "tools/templates/combinatorics.h"

#include <array>
#include <cstddef>

namespace templates {

namespace {

struct BinomialTable {
    std::array<std::array<uint64_t, 65>, 65> c {};
    BinomialTable()
    {
        for (int n = 0; n <= 64; ++n) {
            // Pascal's rule. Entries with r > n are never written and stay 0, so C(0, 1) reads as
            // 0 where colex_rank needs it.
            c[n][0] = 1;
            for (int r = 1; r <= n; ++r)
                c[n][r] = c[n - 1][r - 1] + (r <= n - 1 ? c[n - 1][r] : 0);
        }
    }
};

const BinomialTable& table()
{
    static const BinomialTable t;
    return t;
}

} // namespace

uint64_t binomial(int n, int r)
{
    if (n < 0 || r < 0 || r > n || n > 64)
        return 0;
    return table().c[n][r];
}

uint32_t colex_rank(const uint8_t* sorted, int count)
{
    uint64_t rank = 0;
    // Example: {0, 2, 3} gives C(0,1) + C(2,2) + C(3,3) = 0 + 1 + 1 = 2, after {0,1,2} at rank 0
    // and {0,1,3} at rank 1.
    for (int i = 0; i < count; ++i)
        rank += table().c[sorted[i]][i + 1];
    return static_cast<uint32_t>(rank);
}

uint64_t schoenheim_bound(int v, int k, int t)
{
    // L(v, k, t) = ceil(v / k * L(v - 1, k - 1, t - 1)), with L(., ., 0) = 1.
    uint64_t bound = 1;
    for (int i = t - 1; i >= 0; --i) {
        uint64_t vv = static_cast<uint64_t>(v - i), kk = static_cast<uint64_t>(k - i);
        // Ceiling division. For (7, 3, 2) it gives ceil(6/2) = 3, then ceil(7·3/3) = 7.
        bound = (vv * bound + kk - 1) / kk;
    }
    return bound;
}

std::vector<uint8_t> index_tuples(int n, int r)
{
    std::vector<uint8_t> out;
    if (r == 0 || r > n)
        return out;
    std::vector<uint8_t> idx(static_cast<size_t>(r));
    for (int i = 0; i < r; ++i)
        idx[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (;;) {
        out.insert(out.end(), idx.begin(), idx.end());
        int i = r - 1;
        while (i >= 0 && idx[static_cast<size_t>(i)] == n - r + i)
            --i;
        if (i < 0)
            break;
        ++idx[static_cast<size_t>(i)];
        for (int j = i + 1; j < r; ++j)
            idx[static_cast<size_t>(j)] = static_cast<uint8_t>(idx[static_cast<size_t>(j - 1)] + 1);
    }
    return out;
}

uint64_t job_start(uint64_t start, int a, int b, int c)
{
    Random r(start ^ (static_cast<uint64_t>(a) << 40) ^ (static_cast<uint64_t>(b) << 20) ^ static_cast<uint64_t>(c));
    r.next();
    return r.next();
}

} // namespace templates
