// The pixels of shapes, by the system's rules: a shape drawn in the box (left, top, right, bottom)
// covers columns left .. right - 1 and rows top .. bottom - 1. An ellipse holds the pixels whose
// centres lie inside the ellipse inscribed in the box; a rounded rectangle has quarter ellipses of the
// given size in its corners. A one-pixel outline is the shape's pixels that touch a pixel outside it
// (left, right, above or below); the interior is the rest.
#pragma once

#include "platform/gdi/pixels.h"

#include <vector>

namespace gdi {

// A shape with one run of pixels per row: rows[y - top] = [first, last] (empty when first > last).
struct RowShape {
    int32_t top = 0;
    std::vector<std::pair<int32_t, int32_t>> rows;
};

RowShape rect_shape(const IntRect& box);
RowShape ellipse_shape(const IntRect& box);
RowShape round_rect_shape(const IntRect& box, int32_t corner_width, int32_t corner_height);

std::vector<Span> shape_spans(const RowShape& shape);
void outline_and_interior(const RowShape& shape, std::vector<Span>& outline, std::vector<Span>& interior);
// The pixels of `outer` that are not in `inner` (the band a wide pen draws).
std::vector<Span> ring_spans(const RowShape& outer, const RowShape& inner);

// A one-pixel line from (x0, y0) towards (x1, y1); the end point is not drawn. Pixels fall on the
// style's dashes (`on`) or gaps (`off`); a solid style has no gaps. `style_phase` carries the dash
// position from one segment of a polyline to the next.
enum class LineStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot };
void line_spans(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LineStyle style, int32_t& style_phase,
    std::vector<Span>& on, std::vector<Span>& off);

} // namespace gdi
