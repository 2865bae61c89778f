// Small counting helpers shared by the template search: binomial coefficients, the colex rank of a
// sorted set, the Schönheim lower bound of a covering, and a started random source that gives the same
// numbers on every machine (so a search with a given start is repeatable).
#pragma once

#include <cstdint>
#include <vector>

namespace templates {

// C(n, r) for n up to 64; 0 when r > n.
uint64_t binomial(int n, int r);

// The colex rank of a sorted set of distinct elements from 0 up: sum of C(e_i, i + 1).
uint32_t colex_rank(const uint8_t* sorted, int count);

// The Schönheim bound: the least number of k-sets that can hold every t-subset of v points.
uint64_t schoenheim_bound(int v, int k, int t);

// All index tuples 0 <= i_1 < ... < i_r < n, r entries each, one after the other.
std::vector<uint8_t> index_tuples(int n, int r);

// splitmix64: fixed arithmetic, so a start gives the same sequence everywhere.
class Random {
public:
    explicit Random(uint64_t start) : m_state(start) { }
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in 0 .. n - 1 (n > 0).
    uint32_t below(uint32_t n) { return static_cast<uint32_t>((next() >> 32) * n >> 32); }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    uint64_t m_state;
};

// A start for one job, mixed from the run's start and the job's numbers.
uint64_t job_start(uint64_t start, int a, int b, int c);

} // namespace templates
