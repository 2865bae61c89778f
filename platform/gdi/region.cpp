/*
 * Keeps a set of pixels as a list of rectangles and combines such sets by clipping and cutting.
 * Intersection clips every pair of rectangles. Subtraction replaces each rectangle a cut touches
 * with up to four pieces around the cut. subtract_all instead slices each touched rectangle into
 * horizontal bands at the cuts' edges and joins bands that split the same way. Union and exclusive
 * or are built from subtraction, and same_pixels tests equality as two empty differences.
 */
#include "platform/gdi/region.h"

#include "platform/gdi/gdi.h"

#include <algorithm>

namespace gdi {

IntRect IntRect::intersected(const IntRect& o) const
{
    // Takes the larger left and top and the smaller right and bottom. For example, {0,0,10,10} and
    // {5,5,20,20} give {5,5,10,10}. Any empty overlap becomes the default all-zero rectangle.
    IntRect r { std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom) };
    if (r.empty())
        return {};
    return r;
}

Region::Region(const IntRect& r)
{
    // An empty rectangle is not stored, so a region built from it has an empty list.
    if (!r.empty())
        m_rects.push_back(r);
}

bool Region::contains(int32_t x, int32_t y) const
{
    return std::any_of(m_rects.begin(), m_rects.end(), [&](const IntRect& r) { return r.contains(x, y); });
}

IntRect Region::bounds() const
{
    if (m_rects.empty())
        return {};
    IntRect b = m_rects.front();
    for (const IntRect& r : m_rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

int16_t Region::complexity() const
{
    // Counts stored rectangles, so a rectangle held in two pieces reports COMPLEXREGION.
    if (m_rects.empty())
        return NULLREGION;
    return m_rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::intersect(const IntRect& r)
{
    // When clipping leaves every rectangle unchanged, the list is kept without rebuilding it.
    if (std::all_of(m_rects.begin(), m_rects.end(), [&](const IntRect& mine) { return mine.intersected(r) == mine; }))
        return;
    std::vector<IntRect> out;
    for (const IntRect& mine : m_rects) {
        IntRect i = mine.intersected(r);
        if (!i.empty())
            out.push_back(i);
    }
    m_rects = std::move(out);
}

void Region::intersect(const Region& other)
{
    std::vector<IntRect> out;
    // Clips each pair of rectangles. Both lists are disjoint, so the pieces are disjoint too, and
    // there can be up to m * n of them.
    for (const IntRect& mine : m_rects) {
        for (const IntRect& theirs : other.m_rects) {
            IntRect i = mine.intersected(theirs);
            if (!i.empty())
                out.push_back(i);
        }
    }
    m_rects = std::move(out);
}

void Region::subtract(const IntRect& cut)
{
    // Most cuts miss every rectangle (a window's siblings mostly lie elsewhere): nothing to rebuild then.
    if (std::none_of(m_rects.begin(), m_rects.end(), [&](const IntRect& r) { return !r.intersected(cut).empty(); }))
        return;
    std::vector<IntRect> out;
    for (const IntRect& r : m_rects) {
        IntRect i = r.intersected(cut);
        if (i.empty()) {
            out.push_back(r);
            continue;
        }
        // Up to four pieces remain: the bands above and below the cut, and the parts left and right of it.
        if (r.top < i.top)
            out.push_back({ r.left, r.top, r.right, i.top });
        if (i.bottom < r.bottom)
            out.push_back({ r.left, i.bottom, r.right, r.bottom });
        // The side pieces span only the cut's rows, so they never overlap the top and bottom
        // bands. For example, {0,0,10,10} less {3,3,6,6} gives {0,0,10,3}, {0,6,10,10}, {0,3,3,6}
        // and {6,3,10,6}.
        if (r.left < i.left)
            out.push_back({ r.left, i.top, i.left, i.bottom });
        if (i.right < r.right)
            out.push_back({ i.right, i.top, r.right, i.bottom });
    }
    m_rects = std::move(out);
}

void Region::subtract(const Region& other)
{
    // Each cut rebuilds the list again; subtract_all avoids this for many cuts.
    for (const IntRect& r : other.m_rects)
        subtract(r);
}

namespace {

// What is left of one rectangle after the cuts that touch it, band by band from top to bottom.
void cut_one(const IntRect& r, const std::vector<const IntRect*>& cuts, std::vector<IntRect>& out)
{
    // The band edges are the rectangle's own top and bottom plus every cut edge strictly inside
    // it.
    std::vector<int32_t> edges { r.top, r.bottom };
    for (const IntRect* c : cuts) {
        if (c->top > r.top && c->top < r.bottom)
            edges.push_back(c->top);
        if (c->bottom > r.top && c->bottom < r.bottom)
            edges.push_back(c->bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // previous_first and previous_count mark the pieces of the last band appended, which the next
    // band may extend.
    size_t previous_first = out.size(), previous_count = 0;
    std::vector<std::pair<int32_t, int32_t>> covered;
    for (size_t b = 0; b + 1 < edges.size(); ++b) {
        const int32_t y0 = edges[b], y1 = edges[b + 1];
        covered.clear();
        for (const IntRect* c : cuts)
            if (c->top <= y0 && c->bottom >= y1)
                covered.push_back({ std::max(c->left, r.left), std::min(c->right, r.right) });
        std::sort(covered.begin(), covered.end());
        std::vector<IntRect> pieces;
        int32_t x = r.left;
        // Gaps before each covered span become pieces, and x skips past overlapping spans. For
        // example, if r spans 0..10 and the spans are [2,4) and [3,6), the pieces are [0,2) and
        // [6,10).
        for (auto [from, to] : covered) {
            if (from > x)
                pieces.push_back({ x, y0, from, y1 });
            x = std::max(x, to);
        }
        if (x < r.right)
            pieces.push_back({ x, y0, r.right, y1 });
        // A band cut exactly as the one above it continues its rectangles.
        bool same = previous_count == pieces.size() && previous_count > 0;
        for (size_t i = 0; same && i < pieces.size(); ++i) {
            const IntRect& above = out[previous_first + i];
            same = above.left == pieces[i].left && above.right == pieces[i].right && above.bottom == y0;
        }
        if (same) {
            for (size_t i = 0; i < pieces.size(); ++i)
                out[previous_first + i].bottom = y1;
            continue;
        }
        previous_first = out.size();
        previous_count = pieces.size();
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
}

} // namespace

void Region::subtract_all(const std::vector<IntRect>& cuts)
{
    std::vector<IntRect> out;
    std::vector<const IntRect*> touching;
    // Rectangles that no cut touches pass through whole. Each touched rectangle gets only the cuts
    // that touch it.
    for (const IntRect& r : m_rects) {
        touching.clear();
        for (const IntRect& c : cuts)
            if (!r.intersected(c).empty())
                touching.push_back(&c);
        if (touching.empty())
            out.push_back(r);
        else
            cut_one(r, touching, out);
    }
    m_rects = std::move(out);
}

void Region::unite(const Region& other)
{
    // Appends only the part of other that is not yet covered, which keeps the rectangles disjoint.
    Region extra = other;
    extra.subtract(*this);
    m_rects.insert(m_rects.end(), extra.m_rects.begin(), extra.m_rects.end());
}

void Region::exclusive_or(const Region& other)
{
    // The result is (this less other) plus (other less this). The first part lies outside other
    // and the second inside it, so the two are disjoint.
    Region a = *this;
    a.subtract(other);
    Region b = other;
    b.subtract(*this);
    a.m_rects.insert(a.m_rects.end(), b.m_rects.begin(), b.m_rects.end());
    *this = std::move(a);
}

void Region::offset(int32_t dx, int32_t dy)
{
    for (IntRect& r : m_rects)
        r = r.offset(dx, dy);
}

bool Region::same_pixels(const Region& other) const
{
    // Both differences are empty exactly when the two pixel sets are equal.
    Region a = *this;
    a.subtract(other);
    Region b = other;
    b.subtract(*this);
    return a.empty() && b.empty();
}

} // namespace gdi
