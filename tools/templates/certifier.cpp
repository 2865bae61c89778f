/*
 * Certifies bet templates by brute force. certify first runs check_rows on the template's shape,
 * rows and marks. Only when those pass does it go through every t-subset (lotto) or every word of
 * predicted positions (digits), testing both the covering rows and the whole template against the
 * guarantee, then attaches a lower bound and any tabulated best size. Problems collect as text in
 * the Certificate, so passed() just asks whether any were found. certify_table also checks that
 * each width and size of both families occurs once, and certificate_report turns the certificates
 * into a fixed-width text table.
 */
#include "tools/templates/certifier.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace templates {

namespace {

// Binomial coefficient by the multiplicative formula: after step i, c equals C(n - r + i, i), so
// every division is exact. For choose(5, 2): c = 1 * 4 / 1 = 4, then 4 * 5 / 2 = 10. An r outside
// 0..n gives 0.
uint64_t choose(int n, int r)
{
    if (r < 0 || r > n)
        return 0;
    uint64_t c = 1;
    for (int i = 1; i <= r; ++i)
        c = c * static_cast<uint64_t>(n - r + i) / static_cast<uint64_t>(i);
    return c;
}

// Schönheim bound, built from the inside out as b = ceil((v - i) / (k - i) * b) for i = t - 1 down
// to 0, with (x + d - 1) / d as the ceiling. For v = 21, k = 5, t = 2: ceil(20 / 4) = 5, then
// ceil(21 * 5 / 5) = 21, the Steiner size listed in known_best.
uint64_t schoenheim(int v, int k, int t)
{
    uint64_t b = 1;
    for (int i = t - 1; i >= 0; --i)
        b = (static_cast<uint64_t>(v - i) * b + static_cast<uint64_t>(k - i) - 1) / static_cast<uint64_t>(k - i);
    return b;
}

// Calls f(mask) for every r-subset of 0 .. v - 1, as a bit mask.
template<typename F>
void each_subset(int v, int r, F f)
{
    // Positions are picked in rising order. Stopping p at v - left leaves room for the positions
    // still to pick, so each subset comes out once and none comes out short. With r > v nothing
    // comes out at all.
    auto walk = [&](auto& self, int from, int left, uint64_t mask) -> void {
        if (left == 0) {
            f(mask);
            return;
        }
        for (int p = from; p <= v - left; ++p)
            self(self, p + 1, left - 1, mask | uint64_t { 1 } << p);
    };
    walk(walk, 0, r, 0);
}

// Per cent of r-subsets that lie in some row, and whether all do.
double lotto_coverage(const std::vector<uint64_t>& rows, int v, int r, bool& all)
{
    uint64_t held = 0, total = 0;
    each_subset(v, r, [&](uint64_t s) {
        ++total;
        held += std::any_of(rows.begin(), rows.end(), [s](uint64_t row) { return (row & s) == s; });
    });
    all = held == total;
    // When r > v there is no subset, so total stays 0. Then all comes out true, and the share is
    // 100 per cent instead of a division by zero.
    return total ? 100.0 * static_cast<double>(held) / static_cast<double>(total) : 100.0;
}

// Per cent of words of n positions from 1 .. v that agree with some row in at least `hits` places.
double digits_coverage(const std::vector<Row>& rows, int v, int n, int hits, bool& all)
{
    std::vector<int> word(static_cast<size_t>(n), 1);
    uint64_t held = 0, total = 0;
    for (;;) {
        ++total;
        for (const Row& row : rows) {
            int agree = 0;
            for (int j = 0; j < n; ++j)
                agree += row[static_cast<size_t>(j)] == word[static_cast<size_t>(j)];
            // A word is counted once, at the first row that reaches `hits` matching places.
            if (agree >= hits) {
                ++held;
                break;
            }
        }
        // Odometer step: the first coordinate moves fastest, and a coordinate past v resets to 1
        // and carries. When the carry runs off the last coordinate, every word has been seen. For
        // v = 2, n = 2 the order is 11, 21, 12, 22.
        int j = 0;
        while (j < n && ++word[static_cast<size_t>(j)] > v)
            word[static_cast<size_t>(j++)] = 1;
        if (j == n)
            break;
    }
    all = held == total;
    return 100.0 * static_cast<double>(held) / static_cast<double>(total);
}

// Every failure is recorded instead of stopping at the first, so one template can list several
// problems. certify skips the coverage counts whenever any of them is found. Rows are compared
// element by element, as written, when looking for repeats.
void check_rows(const BetTemplate& t, const FamilyRange& range, Certificate& c)
{
    auto problem = [&](const std::string& p) { c.problems.push_back(p); };
    // The same family range is walked by certify_table when it demands one template per code.
    if (t.width < range.width_min || t.width > range.width_max || t.size < range.size_min || t.size > range.size_max)
        problem("the code names no template the family asks for");
    if (t.rows.empty() || t.rows.size() > 200)
        problem("BetLen " + std::to_string(t.rows.size()) + " is not 1 to 200");
    if (t.added.size() != t.rows.size())
        problem("the rows' marks do not match the rows");
    std::set<Row> seen;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const Row& row = t.rows[i];
        std::string where = "row " + std::to_string(i + 1);
        if (static_cast<int>(row.size()) != t.width)
            problem(where + " has " + std::to_string(row.size()) + " positions, not BetWid");
        for (uint8_t p : row)
            if (p < 1 || p > t.size)
                problem(where + " names position " + std::to_string(p) + ", outside the prediction");
        // Only lotto rows must be sets; a digits row may use a position more than once.
        if (t.family == Family::Lotto && std::set<uint8_t>(row.begin(), row.end()).size() != row.size())
            problem(where + " repeats a position");
        if (!seen.insert(row).second)
            problem(where + " repeats an earlier row");
    }
}

} // namespace

// For example, t = 3 and m = 3 give "3 if 3".
std::string Certificate::guarantee() const { return std::to_string(t) + " if " + std::to_string(m); }

std::optional<uint64_t> known_best(Family family, int v, int width, int t)
{
    // For digits only length 3 with two hits is tabulated: ceil(v^2 / 2). For v = 10 that is 50,
    // the same count halves_code produces.
    if (family == Family::Digits) {
        if (width == 3 && t == 2)
            return (static_cast<uint64_t>(v) * static_cast<uint64_t>(v) + 1) / 2;
        return std::nullopt;
    }
    // For t = width, every width-subset must be a row of its own, so the size is C(v, width).
    if (t == width)
        return choose(v, width);
    // Keyed by (v, width, t); these are the same eight triples that dravik_certify checks against
    // the constructions.
    static const std::map<std::tuple<int, int, int>, uint64_t> steiner {
        { { 21, 5, 2 }, 21 },
        { { 25, 5, 2 }, 30 },
        { { 31, 6, 2 }, 31 },
        { { 17, 5, 3 }, 68 },
        { { 22, 6, 3 }, 77 },
        { { 26, 6, 3 }, 130 },
        { { 11, 5, 4 }, 66 },
        { { 12, 6, 5 }, 132 },
    };
    auto it = steiner.find({ v, width, t });
    return it == steiner.end() ? std::nullopt : std::optional<uint64_t>(it->second);
}

Certificate certify(const BetTemplate& t)
{
    Certificate c;
    c.code = t.code();
    c.family = t.family;
    c.t = t.t;
    c.rows = t.rows.size();
    // Positions outside 1..size or rows of the wrong width would make the coverage counts below
    // meaningless, so any check_rows problem ends the certificate here.
    check_rows(t, family_range(t.family), c);
    if (!c.passed())
        return c;
    // The covering proper is the rows not marked as added. A size that differs from the declared
    // cover is recorded, but the coverage checks still run.
    std::vector<Row> cover_rows;
    for (size_t i = 0; i < t.rows.size(); ++i)
        if (!t.added[i])
            cover_rows.push_back(t.rows[i]);
    c.cover = cover_rows.size();
    if (static_cast<int>(c.cover) != t.cover)
        c.problems.push_back("the covering has " + std::to_string(c.cover) + " rows, not " + std::to_string(t.cover));
    // A t above the width would make schoenheim divide by k - i = 0, so the certificate ends here.
    if (t.t < 1 || t.t > t.width) {
        c.problems.push_back("t is not 1 to BetWid");
        return c;
    }
    bool all_cover = false, all_template = false, all_next = false;
    if (t.family == Family::Lotto) {
        c.m = t.t;
        // Position p becomes bit p - 1. A t-subset then lies in a row exactly when its mask is
        // contained in the row's mask.
        auto masks = [](const std::vector<Row>& rows) {
            std::vector<uint64_t> out;
            for (const Row& r : rows) {
                uint64_t m = 0;
                for (uint8_t p : r)
                    m |= uint64_t { 1 } << (p - 1);
                out.push_back(m);
            }
            return out;
        };
        // Only the all-covered flags of these two calls are used; their percentages are dropped.
        lotto_coverage(masks(cover_rows), t.size, t.t, all_cover);
        lotto_coverage(masks(t.rows), t.size, t.t, all_template);
        // The next level is reported but never turned into a problem. At t = width there is no
        // next level, so it reads 100.
        c.next_level = t.t < t.width ? lotto_coverage(masks(t.rows), t.size, t.t + 1, all_next) : 100.0;
        c.bound = schoenheim(t.size, t.width, t.t);
    } else {
        c.m = t.width;
        digits_coverage(cover_rows, t.size, t.width, t.t, all_cover);
        digits_coverage(t.rows, t.size, t.width, t.t, all_template);
        c.next_level = t.t < t.width ? digits_coverage(t.rows, t.size, t.width, t.t + 1, all_next) : 100.0;
        // Sphere-covering bound for radius width - t: ceil(size^width / sum over r up to width - t
        // of C(width, r) * (size - 1)^r). For size 10, width 3, t 2 there are 1000 words and a
        // ball of 1 + 3 * 9 = 28, so the bound is ceil(1000 / 28) = 36.
        uint64_t words = 1, ball = 0, term = 1;
        for (int j = 0; j < t.width; ++j)
            words *= static_cast<uint64_t>(t.size);
        for (int r = 0; r <= t.width - t.t; ++r, term *= static_cast<uint64_t>(t.size - 1))
            ball += choose(t.width, r) * term;
        c.bound = (words + ball - 1) / ball;
    }
    // Both messages use guarantee(), so m must already be set above.
    if (!all_cover)
        c.problems.push_back("the covering rows do not give " + c.guarantee());
    if (!all_template)
        c.problems.push_back("the template does not give " + c.guarantee());
    c.known = known_best(t.family, t.size, t.width, t.t);
    return c;
}

// First each template is certified and its (family, code) pair tallied. Then every width and size
// in each family's range is probed. A count other than 1 catches both a missing code (0) and a
// duplicate (2 or more). Codes outside the ranges are not reported here; check_rows flags them in
// their own certificate.
std::vector<Certificate> certify_table(const std::vector<BetTemplate>& table, std::vector<std::string>& problems)
{
    std::vector<Certificate> out;
    std::map<std::pair<Family, std::string>, int> count;
    for (const BetTemplate& t : table) {
        out.push_back(certify(t));
        ++count[{ t.family, t.code() }];
    }
    for (Family f : { Family::Lotto, Family::Digits }) {
        FamilyRange r = family_range(f);
        for (int w = r.width_min; w <= r.width_max; ++w)
            for (int s = r.size_min; s <= r.size_max; ++s) {
                // A probe with only width and size set supplies the code to look up.
                BetTemplate probe;
                probe.width = w;
                probe.size = s;
                // operator[] inserts a zero for codes never tallied, so a missing template reads
                // as 0.
                int n = count[{ f, probe.code() }];
                if (n != 1)
                    problems.push_back(std::string(family_name(f)) + " template " + probe.code() + " appears "
                        + std::to_string(n) + " times");
            }
    }
    return out;
}

std::string certificate_report(const std::vector<Certificate>& certificates)
{
    std::string out = "code   family  guarantee  rows  cover  bound  known  cover/known  cover/bound  next level\n";
    char line[256];
    for (const Certificate& c : certificates) {
        std::string known = c.known ? std::to_string(*c.known) : "-";
        // The ratio stays "-" when no known size is tabulated; in the same way, cover/bound prints
        // 0 when the bound is 0.
        char ratio[16] = "-";
        if (c.known)
            std::snprintf(ratio, sizeof ratio, "%.3f", static_cast<double>(c.cover) / static_cast<double>(*c.known));
        // The %% prints the per cent sign after the next level. A failing template gets a FAILED
        // suffix, followed by one indented line per problem.
        std::snprintf(line, sizeof line, "%s   %-6s  %-9s  %4zu  %5zu  %5llu  %5s  %11s  %11.3f  %9.1f%%%s\n",
            c.code.c_str(), family_name(c.family), c.guarantee().c_str(), c.rows, c.cover,
            static_cast<unsigned long long>(c.bound), known.c_str(), ratio,
            c.bound ? static_cast<double>(c.cover) / static_cast<double>(c.bound) : 0.0, c.next_level,
            c.passed() ? "" : "  FAILED");
        out += line;
        for (const std::string& p : c.problems)
            out += "       " + p + "\n";
    }
    return out;
}

} // namespace templates
