/*
 * Builds the blocks of several Steiner systems and returns each as a sorted list of sorted blocks,
 * with points numbered from 0. Field arithmetic from lookup tables feeds the projective, affine
 * and inversive planes. The weight-8 words of the extended Golay code give S(3,6,22), and the
 * orbit of one block under three maps gives S(5,6,12) and from it S(4,5,11). steiner_system picks
 * a construction by (v, k, t).
 */
#include "tools/templates/constructions.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

namespace templates {

namespace {

// GF(p^m) as polynomials over GF(p) modulo a monic irreducible polynomial; an element is the number
// whose base-p digits are its coefficients, lowest first.
class Field {
public:
    // `low_terms`: x^m written in the lower powers, the coefficients of x^0 .. x^(m-1).
    Field(int p, int m, std::vector<int> low_terms) : m_p(p), m_m(m), m_low(std::move(low_terms))
    {
        // m_q = p^m elements. The product table has q² entries (625 for GF(25)), and each inverse
        // is found by trying every nonzero b, so 0 keeps inverse 0.
        m_q = 1;
        for (int i = 0; i < m; ++i)
            m_q *= p;
        m_mul.assign(static_cast<size_t>(m_q * m_q), 0);
        for (int a = 0; a < m_q; ++a)
            for (int b = 0; b < m_q; ++b)
                m_mul[static_cast<size_t>(a * m_q + b)] = slow_mul(a, b);
        m_inv.assign(static_cast<size_t>(m_q), 0);
        for (int a = 1; a < m_q; ++a)
            for (int b = 1; b < m_q; ++b)
                if (mul(a, b) == 1)
                    m_inv[static_cast<size_t>(a)] = b;
    }

    int size() const { return m_q; }
    int add(int a, int b) const { return digitwise(a, b, +1); }
    int sub(int a, int b) const { return digitwise(a, b, -1); }
    int mul(int a, int b) const { return m_mul[static_cast<size_t>(a * m_q + b)]; }
    int inv(int a) const { return m_inv[static_cast<size_t>(a)]; }
    int power(int a, int e) const
    {
        int r = 1;
        while (e-- > 0)
            r = mul(r, a);
        return r;
    }

private:
    int digitwise(int a, int b, int sign) const
    {
        int r = 0, place = 1;
        for (int i = 0; i < m_m; ++i) {
            // Adding m_p before the last modulus keeps a digit difference non-negative. Example in
            // GF(25): 7 (digits 2, 1) plus 9 (digits 4, 1) gives digits 1, 2, which is 11.
            int d = ((a % m_p) + sign * (b % m_p) + m_p) % m_p;
            r += d * place;
            place *= m_p;
            a /= m_p;
            b /= m_p;
        }
        return r;
    }
    int slow_mul(int a, int b) const
    {
        std::vector<int> x(static_cast<size_t>(m_m)), y(static_cast<size_t>(m_m)),
            prod(static_cast<size_t>(2 * m_m), 0);
        for (int i = 0; i < m_m; ++i, a /= m_p, b /= m_p) {
            x[static_cast<size_t>(i)] = a % m_p;
            y[static_cast<size_t>(i)] = b % m_p;
        }
        for (int i = 0; i < m_m; ++i)
            for (int j = 0; j < m_m; ++j)
                prod[static_cast<size_t>(i + j)] += x[static_cast<size_t>(i)] * y[static_cast<size_t>(j)];
        // Reduce from the top: each x^d with d >= m becomes x^(d-m) times the low terms.
        for (int d = 2 * m_m - 1; d >= m_m; --d) {
            // Working from the top down matters: folding x^d adds to lower powers that may still
            // be m or more, and a later pass reduces those. In GF(4), x·x puts 1 at x², which
            // folds into 1 + x, so 2·2 = 3.
            int c = prod[static_cast<size_t>(d)] % m_p;
            prod[static_cast<size_t>(d)] = 0;
            for (int i = 0; i < m_m; ++i)
                prod[static_cast<size_t>(d - m_m + i)] += c * m_low[static_cast<size_t>(i)];
        }
        int r = 0, place = 1;
        for (int i = 0; i < m_m; ++i, place *= m_p)
            r += (prod[static_cast<size_t>(i)] % m_p) * place;
        return r;
    }

    int m_p, m_m, m_q = 0;
    std::vector<int> m_low; // x^m expressed in the lower powers
    std::vector<int> m_mul, m_inv;
};

// GF(4): x^2 = x + 1. GF(16): x^4 = x + 1. GF(25): x^2 = 2. GF(5): prime.
Field field(int q)
{
    switch (q) {
    case 4: return Field(2, 2, { 1, 1 });
    case 5: return Field(5, 1, { 0 });
    case 16: return Field(2, 4, { 1, 1, 0, 0 });
    case 25: return Field(5, 2, { 2, 0 });
    default: return Field(2, 1, { 0 });
    }
}

// Sorts the points in each block, then sorts the blocks and drops repeats.
std::vector<Block> sorted_unique(std::vector<Block> blocks)
{
    for (Block& b : blocks)
        std::sort(b.begin(), b.end());
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    return blocks;
}

} // namespace

std::vector<Block> projective_plane(int q)
{
    Field f = field(q);
    // Points: nonzero vectors of GF(q)^3 whose first nonzero coordinate is 1.
    std::vector<std::array<int, 3>> points;
    for (int a = 0; a < q; ++a)
        for (int b = 0; b < q; ++b)
            for (int c = 0; c < q; ++c) {
                std::array<int, 3> p { a, b, c };
                // lead is the first nonzero coordinate. Requiring it to be 1 keeps one vector per
                // projective point, q² + q + 1 in all (21 for q = 4). The zero vector has lead 0
                // and is skipped.
                int lead = a ? a : (b ? b : c);
                if (lead == 1)
                    points.push_back(p);
            }
    std::vector<Block> lines;
    // Each point also serves as the coefficients of a line, so a line is every point whose dot
    // product with it is zero in GF(q).
    for (const auto& l : points) {
        Block line;
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& p = points[i];
            int dot = f.add(f.add(f.mul(l[0], p[0]), f.mul(l[1], p[1])), f.mul(l[2], p[2]));
            if (dot == 0)
                line.push_back(static_cast<uint8_t>(i));
        }
        lines.push_back(line);
    }
    return sorted_unique(lines);
}

std::vector<Block> affine_plane(int q)
{
    Field f = field(q);
    // Point (x, y) is numbered x·q + y, from 0 to q² - 1.
    auto point = [q](int x, int y) { return static_cast<uint8_t>(x * q + y); };
    std::vector<Block> lines;
    // First the q² lines y = m·x + c, then the q vertical lines x = c: q² + q lines in all (30 for
    // q = 5).
    for (int m = 0; m < q; ++m)
        for (int c = 0; c < q; ++c) {
            Block line;
            for (int x = 0; x < q; ++x)
                line.push_back(point(x, f.add(f.mul(m, x), c)));
            lines.push_back(line);
        }
    for (int c = 0; c < q; ++c) {
        Block line;
        for (int y = 0; y < q; ++y)
            line.push_back(point(c, y));
        lines.push_back(line);
    }
    return sorted_unique(lines);
}

std::vector<Block> inversive_plane(int q)
{
    // Points: GF(q^2) and infinity (numbered q^2). Circles: the images of GF(q) and infinity under the
    // maps z -> (az + b) / (cz + d) with ad - bc != 0.
    Field f = field(q * q);
    const int n = q * q, infinity = n;
    std::vector<int> subline;
    // z^q = z holds on the subfield GF(q), which has q elements, so each circle has q + 1 points.
    for (int z = 0; z < n; ++z)
        if (f.power(z, q) == z)
            subline.push_back(z);
    subline.push_back(infinity);
    // Infinity maps to a/c, or to itself when c = 0. A finite z with c·z + d = 0 maps to infinity.
    auto image = [&](int a, int b, int c, int d, int z) {
        if (z == infinity)
            return c == 0 ? infinity : f.mul(a, f.inv(c));
        int den = f.add(f.mul(c, z), d);
        if (den == 0)
            return infinity;
        return f.mul(f.add(f.mul(a, z), b), f.inv(den));
    };
    std::set<Block> circles;
    // All 25^4 = 390625 choices of (a, b, c, d) are tried for q = 5. Many maps give the same
    // circle, and the set keeps one sorted copy of each.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int c = 0; c < n; ++c)
                for (int d = 0; d < n; ++d) {
                    // Skips singular maps, whose determinant ad - bc is 0.
                    if (f.sub(f.mul(a, d), f.mul(b, c)) == 0)
                        continue;
                    Block circle;
                    for (int z : subline)
                        circle.push_back(static_cast<uint8_t>(image(a, b, c, d, z)));
                    std::sort(circle.begin(), circle.end());
                    circles.insert(circle);
                }
    return { circles.begin(), circles.end() };
}

std::vector<Block> steiner_3_6_22()
{
    // The cyclic code of length 23 generated by 1 + x^2 + x^4 + x^5 + x^6 + x^10 + x^11 is the binary
    // Golay code; a parity bit extends it to length 24, whose words of weight 8 are the octads.
    const uint32_t generator = (1u << 0) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 10) | (1u << 11);
    std::vector<Block> blocks;
    // Each of the 4096 messages multiplies the generator by a polynomial of degree below 12 over
    // GF(2), by XOR of shifted copies.
    for (uint32_t message = 0; message < (1u << 12); ++message) {
        uint32_t word = 0;
        for (int i = 0; i < 12; ++i)
            if (message >> i & 1)
                word ^= generator << i;
        // Odd-weight words get bit 23 set, so every extended word has even weight.
        if (__builtin_popcount(word) % 2)
            word |= 1u << 23;
        // Octads through points 22 and 23, without them.
        if (__builtin_popcount(word) != 8 || (word >> 22 & 3) != 3)
            continue;
        // Words kept here have bits 22 and 23 set and weight 8, which leaves 6 points below 22.
        // There are C(22,3)/C(6,3) = 1540/20 = 77 of them.
        Block b;
        for (int i = 0; i < 22; ++i)
            if (word >> i & 1)
                b.push_back(static_cast<uint8_t>(i));
        blocks.push_back(b);
    }
    return sorted_unique(blocks);
}

std::vector<Block> steiner_5_6_12()
{
    // Points GF(11) and infinity (11); the group is generated by z -> z + 1, z -> 3z (3 is a square)
    // and z -> -1/z; the base block is {infinity} and the non-zero squares.
    const int p = 11, infinity = 11;
    // The shift and the scale fix infinity. flip exchanges 0 and infinity, and it finds -1/z by
    // searching for w with z·w ≡ 10 (mod 11).
    auto shift = [&](int z) { return z == infinity ? infinity : (z + 1) % p; };
    auto scale = [&](int z) { return z == infinity ? infinity : (3 * z) % p; };
    auto flip = [&](int z) {
        if (z == infinity)
            return 0;
        if (z == 0)
            return infinity;
        for (int w = 1; w < p; ++w)
            if ((z * w) % p == p - 1) // w = -1/z
                return w;
        return 0;
    };
    std::vector<std::function<int(int)>> generators { shift, scale, flip };
    Block base { 1, 3, 4, 5, 9, static_cast<uint8_t>(infinity) };
    std::set<Block> orbit { base };
    std::vector<Block> work { base };
    // Closure by search: each new image is queued once and mapped again by every generator, so the
    // set ends as the whole orbit of the base block.
    while (!work.empty()) {
        Block b = work.back();
        work.pop_back();
        for (const auto& g : generators) {
            Block image;
            for (uint8_t z : b)
                image.push_back(static_cast<uint8_t>(g(z)));
            std::sort(image.begin(), image.end());
            if (orbit.insert(image).second)
                work.push_back(image);
        }
    }
    return { orbit.begin(), orbit.end() };
}

std::vector<Block> steiner_4_5_11()
{
    std::vector<Block> out;
    // Blocks are sorted, so a block holds point 11 exactly when its last point is 11. Dropping
    // that point leaves 5 points from 0 to 10.
    for (const Block& b : steiner_5_6_12())
        if (b.back() == 11)
            out.push_back(Block(b.begin(), b.end() - 1));
    return out;
}

std::optional<std::vector<Block>> steiner_system(const CoveringSize& s)
{
    struct Known {
        int v, k, t;
        std::function<std::vector<Block>()> make;
    };
    // A construction runs only when its (v, k, t) matches. Any other shape gives nullopt.
    const Known known[] = {
        { 21, 5, 2, [] { return projective_plane(4); } },
        { 31, 6, 2, [] { return projective_plane(5); } },
        { 25, 5, 2, [] { return affine_plane(5); } },
        { 17, 5, 3, [] { return inversive_plane(4); } },
        { 26, 6, 3, [] { return inversive_plane(5); } },
        { 22, 6, 3, [] { return steiner_3_6_22(); } },
        { 12, 6, 5, [] { return steiner_5_6_12(); } },
        { 11, 5, 4, [] { return steiner_4_5_11(); } },
    };
    for (const Known& k : known)
        if (k.v == s.v && k.k == s.k && k.t == s.t)
            return k.make();
    return std::nullopt;
}

} // namespace templates
