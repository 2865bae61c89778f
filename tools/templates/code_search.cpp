/*
 * Searches covering codes for the digits family over words numbered in base q. WordCounts keeps,
 * for each word, how many code words lie within the radius, plus a swap-remove list of the words
 * no code word reaches. search_code starts from halves_code, column_groups_code or greedy_code
 * and, if that start is over the limit, trims it and repairs it with anneal_code. It then keeps
 * dropping one word and annealing until the sphere-covering bound, the move budget or a failed
 * anneal stops it. One Random, seeded from `start`, drives both the greedy and the annealing.
 */
#include "tools/templates/code_search.h"

#include <algorithm>
#include <cmath>

namespace templates {

// Horner's rule from the last coordinate down makes coordinate 0 the lowest base-q digit, the
// inverse of word_at. For q = 10, {3, 1, 4} gives 4, 41, then 413.
uint32_t index_of(const CodeShape& s, const Word& w)
{
    uint32_t i = 0;
    for (int j = s.n - 1; j >= 0; --j)
        i = i * static_cast<uint32_t>(s.q) + w[static_cast<size_t>(j)];
    return i;
}

uint32_t word_count(const CodeShape& s)
{
    uint32_t n = 1;
    for (int j = 0; j < s.n; ++j)
        n *= static_cast<uint32_t>(s.q);
    return n;
}

namespace {

// Calls f(index) for every word within the radius of `w`.
template<typename F>
void for_each_in_ball(const CodeShape& s, Word w, F f)
{
    // Walk all words that differ from w in at most `radius` coordinates, each exactly once.
    std::vector<uint8_t> original = w;
    // Each call reports the current word, then sets one later coordinate to each other symbol and
    // recurses with one change fewer. Changed coordinates rise strictly and never take their
    // original value, so every word within the radius is reached exactly once. For q = 10, n = 3,
    // radius 1 that is 1 + 3 * 9 = 28 calls, matching ball_size.
    auto walk = [&](auto& self, int from, int left) -> void {
        f(index_of(s, w));
        if (left == 0)
            return;
        for (int j = from; j < s.n; ++j) {
            for (int x = 0; x < s.q; ++x) {
                if (x == original[static_cast<size_t>(j)])
                    continue;
                w[static_cast<size_t>(j)] = static_cast<uint8_t>(x);
                self(self, j + 1, left - 1);
            }
            // Restoring coordinate j before the next j keeps later branches differing from
            // `original` only where they changed it.
            w[static_cast<size_t>(j)] = original[static_cast<size_t>(j)];
        }
    };
    walk(walk, 0, s.radius);
}

// m_counts[i] counts the code words whose ball holds word i. m_uncovered lists exactly the words
// whose count is 0, and m_where[i] is i's slot in that list, meaningful only while i is uncovered.
// Both updates run in constant time.
class WordCounts {
public:
    explicit WordCounts(const CodeShape& s) : m_shape(s), m_counts(word_count(s), 0), m_where(m_counts.size())
    {
        for (uint32_t i = 0; i < m_counts.size(); ++i) {
            m_where[i] = i;
            m_uncovered.push_back(i);
        }
    }
    uint16_t count(uint32_t i) const { return m_counts[i]; }
    size_t uncovered() const { return m_uncovered.size(); }
    uint32_t uncovered_at(size_t i) const { return m_uncovered[i]; }
    void increment(uint32_t i)
    {
        // On going from 0 to 1, the last list entry takes i's slot and its m_where is updated.
        // When i is itself the last entry, it is written back onto itself before the pop.
        if (m_counts[i]++ == 0) {
            uint32_t last = m_uncovered.back();
            m_uncovered[m_where[i]] = last;
            m_where[last] = m_where[i];
            m_uncovered.pop_back();
        }
    }
    void decrement(uint32_t i)
    {
        // On going from 1 to 0, the word is appended and its slot recorded. A decrement must
        // follow a matching increment, or the 16-bit count wraps.
        if (--m_counts[i] == 0) {
            m_where[i] = static_cast<uint32_t>(m_uncovered.size());
            m_uncovered.push_back(i);
        }
    }
    void add(const Word& w)
    {
        for_each_in_ball(m_shape, w, [&](uint32_t i) { increment(i); });
    }

private:
    CodeShape m_shape;
    std::vector<uint16_t> m_counts;
    std::vector<uint32_t> m_where;
    std::vector<uint32_t> m_uncovered;
};

// The greedy: for an uncovered word, the word of its ball that covers most uncovered words.
std::vector<Word> greedy_code(const CodeShape& s, Random& random)
{
    WordCounts counts(s);
    std::vector<Word> code;
    while (counts.uncovered() > 0) {
        // Only words in the target's ball can cover the target, so the candidates come from there.
        // The chosen word covers at least the target, so each round lowers the uncovered count and
        // the loop ends.
        Word target = word_at(s, counts.uncovered_at(random.below(static_cast<uint32_t>(counts.uncovered()))));
        Word best;
        int best_gain = -1;
        for_each_in_ball(s, target, [&](uint32_t candidate) {
            int gain = 0;
            Word c = word_at(s, candidate);
            for_each_in_ball(s, c, [&](uint32_t i) { gain += counts.count(i) == 0; });
            // Strict > keeps the first of equal gains. The target itself is visited first, so it
            // wins when no other candidate does better.
            if (gain > best_gain) {
                best_gain = gain;
                best = c;
            }
        });
        counts.add(best);
        code.push_back(best);
    }
    return code;
}

// Tries to make a code of fixed size cover every word, changing `code` in place. Returns true when
// it succeeds, and adds the moves it spent to `moves` either way.
bool anneal_code(const CodeShape& s, std::vector<Word>& code, uint64_t max_moves, Random& random, uint64_t& moves)
{
    WordCounts counts(s);
    for (const Word& w : code)
        counts.add(w);
    const double start_temperature = 0.3, cooling = 0.999;
    // A stage is at least 200 moves, or words * n * q; 34 words with n = 4, q = 10 give 1360.
    // After each stage the temperature falls by 0.1 per cent, and it returns to 0.3 once below
    // 0.05, which is after 1791 stages.
    const uint64_t stage = std::max<uint64_t>(200, code.size() * static_cast<uint64_t>(s.n * s.q));
    double temperature = start_temperature;
    uint64_t used = 0;
    // An empty code has no word to move, so it stops at once and reports failure.
    while (counts.uncovered() > 0 && used < max_moves && !code.empty()) {
        ++used;
        Word target = word_at(s, counts.uncovered_at(random.below(static_cast<uint32_t>(counts.uncovered()))));
        Word& c = code[random.below(static_cast<uint32_t>(code.size()))];
        // Move one coordinate of the word onto the uncovered word (they differ in more than R places).
        int j;
        // The target is uncovered, so it differs from c in more places than the radius; a
        // differing j therefore exists and the loop ends.
        do
            j = static_cast<int>(random.below(static_cast<uint32_t>(s.n)));
        while (c[static_cast<size_t>(j)] == target[static_cast<size_t>(j)]);
        Word moved = c;
        moved[static_cast<size_t>(j)] = target[static_cast<size_t>(j)];
        // d is the change in the number of uncovered words. Losses are words that only c covers
        // and moved no longer reaches; gains are words in moved's ball with a count of 0.
        int d = 0;
        for_each_in_ball(s, c, [&](uint32_t i) {
            if (counts.count(i) == 1 && hamming(word_at(s, i), moved) > s.radius)
                ++d;
        });
        for_each_in_ball(s, moved, [&](uint32_t i) {
            if (counts.count(i) == 0)
                --d;
        });
        // Improvements and ties are always taken. A loss of d is taken with probability e^(-d /
        // T), about 0.036 for d = 1 at the starting T = 0.3.
        if (d <= 0 || random.unit() < std::exp(-d / temperature)) {
            // Decrementing before incrementing returns a word in both balls to its old count; a
            // count of 1 dips to 0 and leaves the list again.
            for_each_in_ball(s, c, [&](uint32_t i) { counts.decrement(i); });
            for_each_in_ball(s, moved, [&](uint32_t i) { counts.increment(i); });
            c = moved;
        }
        if (used % stage == 0 && (temperature *= cooling) < 0.05)
            temperature = start_temperature;
    }
    moves += used;
    return counts.uncovered() == 0;
}

} // namespace

// For q = 10, 413 gives {3, 1, 4}, undoing index_of.
Word word_at(const CodeShape& s, uint32_t index)
{
    Word w(static_cast<size_t>(s.n));
    for (int j = 0; j < s.n; ++j) {
        w[static_cast<size_t>(j)] = static_cast<uint8_t>(index % static_cast<uint32_t>(s.q));
        index /= static_cast<uint32_t>(s.q);
    }
    return w;
}

std::vector<uint32_t> ball_of(const CodeShape& s, const Word& w)
{
    std::vector<uint32_t> out;
    for_each_in_ball(s, w, [&](uint32_t i) { out.push_back(i); });
    return out;
}

int hamming(const Word& a, const Word& b)
{
    int d = 0;
    for (size_t j = 0; j < a.size(); ++j)
        d += a[j] != b[j];
    return d;
}

// Sums C(n, r) * (q - 1)^r for r up to the radius. For q = 10, n = 4, radius 2: 1 + 36 + 486 =
// 523.
uint64_t ball_size(const CodeShape& s)
{
    uint64_t total = 0, term = 1;
    for (int r = 0; r <= s.radius; ++r) {
        total += binomial(s.n, r) * term;
        term *= static_cast<uint64_t>(s.q - 1);
    }
    return total;
}

uint64_t uncovered_words(const CodeShape& s, const std::vector<Word>& code)
{
    WordCounts counts(s);
    for (const Word& w : code)
        counts.add(w);
    return counts.uncovered();
}

std::vector<Word> halves_code(int q)
{
    // a = ceil(q / 2) and b = floor(q / 2), giving a^2 + b^2 words; for q = 7 that is 16 + 9 = 25.
    const int a = (q + 1) / 2, b = q - a;
    std::vector<Word> code;
    for (int half = 0; half < 2; ++half) {
        const int m = half == 0 ? a : b, base = half == 0 ? 0 : a;
        for (int x = 0; x < m; ++x)
            for (int y = 0; y < m; ++y) {
                // Adding m before the second modulo keeps z in 0..m - 1 when m - x - y is
                // negative. For m = 5, x = 4, y = 3: (-2 % 5 + 5) % 5 = 3, and 4 + 3 + 3 = 10,
                // which is 0 modulo 5.
                int z = ((m - x - y) % m + m) % m;
                code.push_back(
                    { static_cast<uint8_t>(base + x), static_cast<uint8_t>(base + y), static_cast<uint8_t>(base + z) });
            }
    }
    return code;
}

namespace {

// Words of a group of s symbols (1 to 5) whose every two coordinates take every pair of symbols.
std::vector<Word> strength_two_array(int s)
{
    std::vector<Word> out;
    if (s == 1)
        return { { 0, 0, 0, 0 } };
    // Any two coordinates of these five words show 00, 01, 10 and 11.
    if (s == 2)
        return { { 0, 0, 0, 0 }, { 0, 1, 1, 1 }, { 1, 0, 1, 1 }, { 1, 1, 0, 1 }, { 1, 1, 1, 0 } };
    // GF(4) as 0, 1, a, a + 1 (numbered 0 to 3): addition is exclusive or.
    const int gf4_times_a[4] = { 0, 2, 3, 1 };
    // For 3 and 5 the words are (x, y, x + y, x + 2y) modulo s. For 4 they are the same over
    // GF(4), with the last coordinate x + a * y taken from the table. Each of these sizes gives
    // s^2 words.
    for (int x = 0; x < s; ++x)
        for (int y = 0; y < s; ++y) {
            int sum = s == 4 ? (x ^ y) : (x + y) % s;
            int other = s == 4 ? (x ^ gf4_times_a[y]) : (x + 2 * y) % s;
            out.push_back({ static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(sum),
                static_cast<uint8_t>(other) });
        }
    return out;
}

} // namespace

std::vector<Word> column_groups_code(int q)
{
    // cost[s] is the number of words strength_two_array(s) gives: 1, 5, then s^2.
    const int cost[6] = { 0, 1, 5, 9, 16, 25 };
    int best[3] = { 0, 0, 0 }, best_cost = -1;
    // a starts at 1, so there is at least one group, and c takes what remains. Strict < keeps the
    // first cheapest split; for q = 10 that is 3, 3, 4 with 9 + 9 + 16 = 34 words. If no split
    // fits within five symbols per group, best stays 0, 0, 0 and the code is empty.
    for (int a = 1; a <= 5; ++a)
        for (int b = 0; b <= 5; ++b) {
            int c = q - a - b;
            if (c < 0 || c > 5)
                continue;
            int total = cost[a] + cost[b] + cost[c];
            if (best_cost < 0 || total < best_cost) {
                best_cost = total;
                best[0] = a, best[1] = b, best[2] = c;
            }
        }
    std::vector<Word> code;
    int base = 0;
    // Each group's symbols are shifted by the sizes of the groups before it, so the groups use
    // disjoint digits.
    for (int size : best) {
        for (Word w : strength_two_array(size)) {
            for (uint8_t& x : w)
                x = static_cast<uint8_t>(x + base);
            if (size > 0)
                code.push_back(w);
        }
        base += size;
    }
    return code;
}

CodeSearch search_code(const CodeShape& s, uint64_t limit, uint64_t max_moves, uint64_t start)
{
    Random random(start);
    CodeSearch out;
    std::vector<Word> current = s.n == 3 && s.radius == 1 ? halves_code(s.q) : greedy_code(s, random);
    if (s.n == 4 && s.radius == 2 && s.q <= 15) {
        std::vector<Word> groups = column_groups_code(s.q);
        if (groups.size() < current.size())
            current = std::move(groups);
    }
    // If the start is over the limit, it is cut to `limit` words and annealed with half the
    // budget. If that fails, only the moves are returned and the words stay empty.
    if (current.size() > limit) {
        current.resize(limit);
        if (!anneal_code(s, current, max_moves / 2, random, out.moves))
            return out;
    }
    out.words = current;
    // No code can be smaller than ceil(q^n / ball size), so shrinking stops there. For q = 10, n =
    // 3, radius 1 this is ceil(1000 / 28) = 36, against 50 from halves_code.
    const uint64_t bound = (word_count(s) + ball_size(s) - 1) / ball_size(s);
    while (out.words.size() > bound && out.moves < max_moves) {
        // The last word is dropped and the rest annealed. Only a complete result replaces
        // out.words, so a failed anneal leaves the previous code. The loop condition keeps
        // max_moves - out.moves positive.
        std::vector<Word> smaller(out.words.begin(), out.words.end() - 1);
        if (!anneal_code(s, smaller, max_moves - out.moves, random, out.moves))
            break;
        out.words = std::move(smaller);
    }
    return out;
}

} // namespace templates
