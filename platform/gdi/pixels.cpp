#include "platform/gdi/pixels.h"

#include "platform/gdi/colour.h"
#include "platform/gdi/raster_ops.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace gdi {
namespace {

// Fills n pixels with one value: filling is most of a repaint (backgrounds, boxes, text cells). A
// wide character is a 32-bit pixel here, and the C library fills those with the widest stores the
// processor has; the plain loop is not vectorised at our optimisation level.
void fill_pixels(uint32_t* dest, int32_t n, uint32_t value)
{
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    // The runs of a glyph are a few pixels each: storing them costs less than the call.
    if (n <= 8) {
        for (int32_t i = 0; i < n; ++i)
            dest[i] = value;
        return;
    }
    std::wmemset(reinterpret_cast<wchar_t*>(dest), static_cast<wchar_t>(value), static_cast<size_t>(n));
}

// Fills out[0 .. n) with the source's pixels for surface pixels (x0 .. x0 + n, y).
void source_row(const PaintSource& s, int32_t x0, int32_t y, int32_t n, uint32_t* out)
{
    if (s.kind == PaintSource::Kind::Pattern) {
        const uint32_t* row = &s.pattern[static_cast<size_t>(((y - s.origin_y) & 7) * 8)];
        for (int32_t i = 0; i < n; ++i)
            out[i] = row[(x0 + i - s.origin_x) & 7];
    } else {
        std::fill(out, out + n, s.solid);
    }
}

void paint_row(const PixelTarget& t, int32_t y, int32_t x0, int32_t x1, const PaintSource& s, uint8_t rop,
    std::vector<uint32_t>& scratch)
{
    int32_t n = x1 - x0;
    if (n <= 0)
        return;
    uint32_t* dest = t.row(y) + x0;
    if (!rop_uses_pattern(rop)) {
        rop3_row(rop, nullptr, nullptr, dest, n);
        return;
    }
    if (s.kind == PaintSource::Kind::Solid && rop == kRopPatCopy) {
        fill_pixels(dest, n, s.solid | kOpaque);
        return;
    }
    scratch.resize(static_cast<size_t>(n));
    source_row(s, x0, y, n, scratch.data());
    if (s.kind == PaintSource::Kind::Pattern && s.pattern_mask != ~uint64_t { 0 }) {
        const unsigned row = static_cast<unsigned>((y - s.origin_y) & 7) * 8;
        for (int32_t i = 0; i < n; ++i)
            if ((s.pattern_mask >> (row + static_cast<unsigned>((x0 + i - s.origin_x) & 7))) & 1)
                rop3_row(rop, &scratch[static_cast<size_t>(i)], nullptr, dest + i, 1);
        return;
    }
    rop3_row(rop, scratch.data(), nullptr, dest, n);
}

} // namespace

void paint_spans(
    const PixelTarget& t, const Region& clip, const std::vector<Span>& spans, const PaintSource& s, uint8_t rop)
{
    if (!t.data || (!s.draws() && rop_uses_pattern(rop)))
        return;
    if (spans.empty())
        return;
    std::vector<uint32_t> scratch;
    const IntRect surface = t.bounds();
    // Only the clipping rectangles the spans can reach are looked at for each span: a window's
    // clipping is many rectangles when it has many children, a glyph's spans are few and close.
    IntRect reach { spans.front().x0, spans.front().y, spans.front().x1, spans.front().y + 1 };
    for (const Span& span : spans) {
        reach.left = std::min(reach.left, span.x0);
        reach.right = std::max(reach.right, span.x1);
        reach.top = std::min(reach.top, span.y);
        reach.bottom = std::max(reach.bottom, span.y + 1);
    }
    std::vector<IntRect> near;
    for (const IntRect& c : clip.rects())
        if (IntRect inside = c.intersected(surface); !inside.intersected(reach).empty())
            near.push_back(inside);
    // Text is copied in one colour: its many short runs are stored straight away.
    const bool solid_copy = s.kind == PaintSource::Kind::Solid && rop == kRopPatCopy;
    const uint32_t solid = s.solid | kOpaque;
    for (const Span& span : spans) {
        for (const IntRect& c : near) {
            if (span.y < c.top || span.y >= c.bottom)
                continue;
            int32_t x0 = std::max(span.x0, c.left);
            int32_t x1 = std::min(span.x1, c.right);
            if (x1 <= x0)
                continue;
            if (solid_copy)
                fill_pixels(t.row(span.y) + x0, x1 - x0, solid);
            else
                paint_row(t, span.y, x0, x1, s, rop, scratch);
        }
    }
}

void paint_rect(const PixelTarget& t, const Region& clip, const IntRect& rect, const PaintSource& s, uint8_t rop)
{
    if (!t.data || (!s.draws() && rop_uses_pattern(rop)))
        return;
    std::vector<uint32_t> scratch;
    const IntRect area = rect.intersected(t.bounds());
    for (const IntRect& c : clip.rects()) {
        IntRect r = area.intersected(c);
        for (int32_t y = r.top; y < r.bottom; ++y)
            paint_row(t, y, r.left, r.right, s, rop, scratch);
    }
}

void blit_pixels(const PixelTarget& t, const Region& clip, const IntRect& dest, const uint32_t* source,
    const PaintSource& pattern, uint8_t rop)
{
    if (!t.data)
        return;
    if (!rop_uses_source(rop) || !source) {
        paint_rect(t, clip, dest, pattern, rop);
        return;
    }
    const bool use_pattern = rop_uses_pattern(rop);
    std::vector<uint32_t> pat;
    const int32_t src_stride = dest.right - dest.left;
    const IntRect area = dest.intersected(t.bounds());
    for (const IntRect& c : clip.rects()) {
        IntRect r = area.intersected(c);
        int32_t n = r.right - r.left;
        if (n <= 0)
            continue;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const uint32_t* src = source + static_cast<ptrdiff_t>(y - dest.top) * src_stride + (r.left - dest.left);
            if (use_pattern) {
                pat.resize(static_cast<size_t>(n));
                source_row(pattern, r.left, y, n, pat.data());
            }
            rop3_row(rop, use_pattern ? pat.data() : nullptr, src, t.row(y) + r.left, n);
        }
    }
}

} // namespace gdi
