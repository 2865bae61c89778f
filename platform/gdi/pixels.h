// Pixel painting on ARGB32 surfaces: every raster drawing call ends here as a set of spans (rows of
// pixels) or a rectangle, painted with a solid colour or an 8 x 8 pattern through a raster operation,
// inside a clipping region. Doing the pixel work ourselves keeps the system's exact pixel rules and
// all 256 raster operations, which cairo's operators cannot express.
#pragma once

#include "platform/gdi/region.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi {

struct PixelTarget {
    uint32_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // in pixels
    bool mono = false;  // a monochrome bitmap: only black and white pixels

    uint32_t* row(int32_t y) const { return data + static_cast<ptrdiff_t>(y) * stride; }
    IntRect bounds() const { return { 0, 0, width, height }; }
};

// A row of pixels [x0, x1) on line y, in surface coordinates.
struct Span {
    int32_t y;
    int32_t x0;
    int32_t x1;
};

struct PaintSource {
    enum class Kind : uint8_t { None, Solid, Pattern };
    Kind kind = Kind::None;
    uint32_t solid = 0;
    // Pattern pixel for surface pixel (x, y): pattern[((y - origin_y) & 7) * 8 + ((x - origin_x) & 7)].
    std::array<uint32_t, 64> pattern {};
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    // Pattern pixels that are drawn: bit (row * 8 + column); a transparent hatch leaves its background out.
    uint64_t pattern_mask = ~uint64_t { 0 };

    static PaintSource solid_colour(uint32_t pixel)
    {
        PaintSource s;
        s.kind = Kind::Solid;
        s.solid = pixel;
        return s;
    }
    bool draws() const { return kind != Kind::None; }
};

// Paints the spans with the source through the ternary operation index (which must not use a source
// bitmap). Only pixels inside `clip` (surface coordinates) change.
void paint_spans(const PixelTarget& target, const Region& clip, const std::vector<Span>& spans,
    const PaintSource& source, uint8_t rop);
void paint_rect(
    const PixelTarget& target, const Region& clip, const IntRect& rect, const PaintSource& source, uint8_t rop);

// Combines a source image already converted to the target's colours (width x height of `dest`, rows
// of dest.right - dest.left pixels; null when the operation ignores the source) with the pattern and
// the target through the operation.
void blit_pixels(const PixelTarget& target, const Region& clip, const IntRect& dest, const uint32_t* source,
    const PaintSource& pattern, uint8_t rop);

} // namespace gdi
