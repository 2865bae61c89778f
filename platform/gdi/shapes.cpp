// Lines and shapes with the selected pen and brush, rectangles filled, framed and inverted, and
// pattern blits. On raster targets every shape becomes spans painted through the binary raster
// operation; on printer pages it becomes a cairo path.
#include "platform/gdi/colour.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/shape_rows.h"
#include "platform/gdi/vector.h"

#include <cairo.h>

#include <cmath>
#include <functional>

using namespace gdi;

namespace {

// Solid, inside-frame and any other style map to Solid; a null pen is stopped by the callers
// before this is used.
LineStyle line_style(UINT pen_style)
{
    switch (pen_style) {
    case PS_DASH: return LineStyle::Dash;
    case PS_DOT: return LineStyle::Dot;
    case PS_DASHDOT: return LineStyle::DashDot;
    case PS_DASHDOTDOT: return LineStyle::DashDotDot;
    default: return LineStyle::Solid;
    }
}

// A wide line: the pixels whose centres a round-capped stroke of the pen's width covers.
std::vector<Span> wide_line_spans(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, const IntRect& visible)
{
    // The margin covers the round cap's radius of width / 2, with room to spare for rounding.
    const int32_t margin = width + 2;
    IntRect box { std::min(x0, x1) - margin, std::min(y0, y1) - margin, std::max(x0, x1) + margin,
        std::max(y0, y1) + margin };
    // Only the part that can show is rasterised, however wide the pen.
    box = box.intersected(visible);
    std::vector<Span> spans;
    if (box.empty())
        return spans;
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    // The mask covers only the clipped box, so the stroke is drawn in coordinates shifted by the
    // box's top-left corner.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Adding 0.5 puts the end points on pixel centres, so the stroke is symmetric about the pixels
    // the thin line would use.
    cairo_move_to(cr, x0 - box.left + 0.5, y0 - box.top + 0.5);
    cairo_line_to(cr, x1 - box.left + 0.5, y1 - box.top + 0.5);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    const uint8_t* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < w;) {
            // With antialiasing off, coverage is either nothing or full, so the threshold of 128
            // just separates covered pixels from uncovered ones.
            while (x < w && row[x] < 128)
                ++x;
            int32_t start = x;
            while (x < w && row[x] >= 128)
                ++x;
            if (x > start)
                spans.push_back({ y + box.top, start + box.left, x + box.left });
        }
    }
    cairo_surface_destroy(mask);
    return spans;
}

// The corners are converted and then ordered, so a rectangle given right-to-left or bottom-to-top
// still gives left <= right and top <= bottom.
IntRect logical_rect(const DeviceContext& dc, int32_t l, int32_t t, int32_t r, int32_t b)
{
    IntRect s = dc.surface_rect(l, t, r, b);
    if (s.left > s.right)
        std::swap(s.left, s.right);
    if (s.top > s.bottom)
        std::swap(s.top, s.bottom);
    return s;
}

void raster_line(DeviceContext& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t& phase)
{
    PenObject& pen = dc.pen();
    if (pen.style == PS_NULL)
        return;
    PixelTarget t = dc.pixels();
    if (!t.data)
        return;
    // The context stores a binary operation; the painters take the equivalent ternary code.
    const uint8_t rop = rop3_of_rop2(dc.state.rop2);
    const Region clip = dc.clip_region();
    std::vector<Span> on, off;
    // A wide pen ignores the dash style and leaves `phase` unchanged, so every pixel is painted
    // with the pen colour.
    if (pen.width > 1)
        on = wide_line_spans(x0, y0, x1, y1, pen.width, clip.bounds());
    else
        line_spans(x0, y0, x1, y1, line_style(pen.style), phase, on, off);
    paint_spans(t, clip, on, PaintSource::solid_colour(dc.pixel(pen.colour)), rop);
    // The gaps of a styled line show the background colour in opaque mode.
    if (!off.empty() && dc.state.bk_mode == OPAQUE)
        paint_spans(t, clip, off, PaintSource::solid_colour(dc.pixel(dc.state.bk_colour)), rop);
    dc.done_painting();
}

void vector_line(DeviceContext& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    cairo_t* cr = vector_begin(dc);
    if (!cr)
        return;
    if (vector_set_pen(dc, cr) && vector_set_rop(cr, rop3_of_rop2(dc.state.rop2))) {
        // The line runs through pixel centres, the same as the wide raster stroke.
        cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
        cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
        cairo_stroke(cr);
    }
    vector_end(dc, cr);
}

using ShapeOf = std::function<RowShape(const IntRect&)>;
using PathOf = std::function<void(cairo_t*, double l, double t, double r, double b)>;

// Draws a shape in the box (surface coordinates): the interior with the brush, the outline with the
// pen, as the system does: a null pen leaves a box one pixel smaller on the right and bottom; a wide
// pen is centred on the outline, or kept inside the box for the inside-frame style.
void draw_shape(DeviceContext& dc, IntRect box, const ShapeOf& shape_of, const PathOf& path_of)
{
    // draw_shape is given unordered surface rectangles by its callers, so it orders them itself.
    if (box.left > box.right)
        std::swap(box.left, box.right);
    if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    PenObject& pen = dc.pen();
    const bool null_pen = pen.style == PS_NULL;
    // Widths of 0 and 1 both draw the one-pixel outline.
    const int32_t width = pen.width > 1 ? pen.width : 1;
    if (dc.is_printer()) {
        cairo_t* cr = vector_begin(dc);
        if (!cr)
            return;
        const uint8_t rop = rop3_of_rop2(dc.state.rop2);
        // The stroke is centred on the path. An inside-frame pen is inset by half its width so the
        // stroke stays within the box, and any other pen is inset by half a pixel to sit on the
        // edge pixels' centres.
        double inset = null_pen ? 0 : (pen.style == PS_INSIDEFRAME ? width / 2.0 : 0.5);
        double l = box.left + inset, t = box.top + inset, r = box.right - inset, b = box.bottom - inset;
        // As on raster targets, a shape with no outline covers one pixel less on the right and
        // bottom.
        if (null_pen) {
            r -= 1;
            b -= 1;
        }
        // The fill comes first so the outline is drawn over it.
        if (vector_set_source(cr, dc.brush_source()) && vector_set_rop(cr, rop)) {
            path_of(cr, l, t, r, b);
            cairo_fill(cr);
        }
        if (vector_set_pen(dc, cr) && vector_set_rop(cr, rop)) {
            path_of(cr, l, t, r, b);
            cairo_stroke(cr);
        }
        vector_end(dc, cr);
        return;
    }
    PixelTarget t = dc.pixels();
    if (!t.data)
        return;
    const uint8_t rop = rop3_of_rop2(dc.state.rop2);
    const Region clip = dc.clip_region();
    const PaintSource brush = dc.brush_source();
    // A hollow brush leaves the interior alone whatever the raster operation (an inverting one
    // included); a null pen likewise leaves the outline alone.
    const bool fill = brush.draws();
    if (null_pen) {
        // For a box of 0,0,10,10 the interior fills columns and rows 0 to 8.
        IntRect smaller { box.left, box.top, box.right - 1, box.bottom - 1 };
        if (fill)
            paint_spans(t, clip, shape_spans(shape_of(smaller)), brush, rop);
    } else if (width == 1) {
        // With a one-pixel pen, every pixel of the shape goes either to the outline or to the
        // interior, so no pixel is painted twice.
        std::vector<Span> outline, interior;
        outline_and_interior(shape_of(box), outline, interior);
        if (fill)
            paint_spans(t, clip, interior, brush, rop);
        paint_spans(t, clip, outline, PaintSource::solid_colour(dc.pixel(pen.colour)), rop);
    } else {
        IntRect outer = box;
        if (pen.style != PS_INSIDEFRAME) {
            // The width is split around the edge. For width 4, before = 2 and after = 1, so a box
            // spanning 10..20 grows to 8..21; the inner box is then 12..17, which leaves a ring
            // four pixels thick on each side.
            int32_t before = width / 2, after = width - 1 - before;
            outer = { box.left - before, box.top - before, box.right + after, box.bottom + after };
        }
        IntRect inner { outer.left + width, outer.top + width, outer.right - width, outer.bottom - width };
        RowShape outer_shape = shape_of(outer);
        // If the pen is wider than the box allows, the inner shape is empty and the whole outer
        // shape becomes pen.
        RowShape inner_shape = inner.empty() ? RowShape {} : shape_of(inner);
        if (fill)
            paint_spans(t, clip, shape_spans(inner_shape), brush, rop);
        paint_spans(
            t, clip, ring_spans(outer_shape, inner_shape), PaintSource::solid_colour(dc.pixel(pen.colour)), rop);
    }
    dc.done_painting();
}

void ellipse_path(cairo_t* cr, double l, double t, double r, double b)
{
    cairo_save(cr);
    cairo_translate(cr, (l + r) / 2, (t + b) / 2);
    // A degenerate box would otherwise scale by zero and hand cairo a singular matrix.
    cairo_scale(cr, std::max((r - l) / 2, 0.01), std::max((b - t) / 2, 0.01));
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Fills a rectangle (logical coordinates) with a brush through a ternary operation.
void fill_with(DeviceContext& dc, IntRect r, const PaintSource& source, uint8_t rop)
{
    if (dc.is_printer()) {
        cairo_t* cr = vector_begin(dc);
        if (!cr)
            return;
        // An operation that ignores the pattern, such as inverting the destination, still paints
        // even when there is no brush.
        bool draws = source.draws() || !rop_uses_pattern(rop);
        // A source is set only when there is one; a pattern-free operation needs none.
        if (draws && (!source.draws() || vector_set_source(cr, source)) && vector_set_rop(cr, rop)) {
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_fill(cr);
        }
        vector_end(dc, cr);
        return;
    }
    PixelTarget t = dc.pixels();
    if (!t.data)
        return;
    paint_rect(t, dc.clip_region(), r, source, rop);
    dc.done_painting();
}

} // namespace

DWORD MoveTo(HDC hdc, int16_t x, int16_t y)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    // The old position is packed with x in the low word and y in the high word, each cut to 16
    // bits, so negative coordinates come back as their two's-complement words.
    DWORD old = MAKELONG(static_cast<uint16_t>(dc->state.pos_x), static_cast<uint16_t>(dc->state.pos_y));
    dc->state.pos_x = x;
    dc->state.pos_y = y;
    return old;
}

BOOL LineTo(HDC hdc, int16_t x, int16_t y)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    int32_t x0 = dc->sx(dc->state.pos_x), y0 = dc->sy(dc->state.pos_y), x1 = dc->sx(x), y1 = dc->sy(y);
    if (dc->is_printer()) {
        vector_line(*dc, x0, y0, x1, y1);
    } else {
        // Each LineTo starts the dash pattern afresh, whereas Polyline carries one phase across
        // all of its segments.
        int32_t phase = 0;
        raster_line(*dc, x0, y0, x1, y1, phase);
    }
    // The current position moves even when nothing could be drawn.
    dc->state.pos_x = x;
    dc->state.pos_y = y;
    return 1;
}

BOOL Polyline(HDC hdc, const POINT* points, int16_t count)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !points || count < 2)
        return 0;
    int32_t phase = 0;
    for (int16_t i = 1; i < count; ++i) {
        int32_t x0 = dc->sx(points[i - 1].x), y0 = dc->sy(points[i - 1].y);
        int32_t x1 = dc->sx(points[i].x), y1 = dc->sy(points[i].y);
        if (dc->is_printer())
            vector_line(*dc, x0, y0, x1, y1);
        else
            raster_line(*dc, x0, y0, x1, y1, phase);
    }
    return 1;
}

BOOL Rectangle(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    PenObject& pen = dc->pen();
    IntRect box = logical_rect(*dc, left, top, right, bottom);
    // Only thin dashed or dotted pens on raster targets take this path; other pens, and boxes one
    // pixel wide or high, go through draw_shape.
    if (!dc->is_printer() && pen.width <= 1 && pen.style >= PS_DASH && pen.style <= PS_DASHDOTDOT
        && box.right - box.left > 1 && box.bottom - box.top > 1) {
        // A styled outline runs round the box as one dashed line; the interior takes the brush.
        if (PixelTarget t = dc->pixels(); t.data && dc->brush_source().draws()) {
            // The brush covers the box minus its one-pixel border.
            IntRect inside { box.left + 1, box.top + 1, box.right - 1, box.bottom - 1 };
            paint_spans(t, dc->clip_region(), shape_spans(rect_shape(inside)), dc->brush_source(),
                rop3_of_rop2(dc->state.rop2));
            dc->done_painting();
        }
        // The four sides share one phase, and each side leaves out its own end point, so every
        // corner pixel is drawn exactly once and the dashes flow round the corners.
        const int32_t r = box.right - 1, b = box.bottom - 1;
        int32_t phase = 0;
        raster_line(*dc, box.left, box.top, r, box.top, phase);
        raster_line(*dc, r, box.top, r, b, phase);
        raster_line(*dc, r, b, box.left, b, phase);
        raster_line(*dc, box.left, b, box.left, box.top, phase);
        return 1;
    }
    draw_shape(*dc, dc->surface_rect(left, top, right, bottom), rect_shape,
        [](cairo_t* cr, double l, double t, double r, double b) { cairo_rectangle(cr, l, t, r - l, b - t); });
    return 1;
}

BOOL RoundRect(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t ew, int16_t eh)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    draw_shape(
        *dc, dc->surface_rect(left, top, right, bottom),
        [ew, eh](const IntRect& box) { return round_rect_shape(box, ew, eh); },
        [ew, eh](cairo_t* cr, double l, double t, double r, double b) {
            // The ellipse size is a diameter, so it is halved for the radii, which are then capped
            // at half the box.
            double rx = std::min(std::abs(ew) / 2.0, (r - l) / 2), ry = std::min(std::abs(eh) / 2.0, (b - t) / 2);
            if (rx <= 0 || ry <= 0) {
                cairo_rectangle(cr, l, t, r - l, b - t);
                return;
            }
            auto corner = [&](double cx, double cy, double from) {
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                cairo_scale(cr, rx, ry);
                cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
                cairo_restore(cr);
            };
            // The quarter arcs run from the top-right corner round through bottom-right,
            // bottom-left and top-left, and each arc's end joins the start of the next.
            cairo_new_sub_path(cr);
            corner(r - rx, t + ry, -M_PI / 2);
            corner(r - rx, b - ry, 0);
            corner(l + rx, b - ry, M_PI / 2);
            corner(l + rx, t + ry, M_PI);
            cairo_close_path(cr);
        });
    return 1;
}

BOOL Ellipse(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    draw_shape(*dc, dc->surface_rect(left, top, right, bottom), ellipse_shape, ellipse_path);
    return 1;
}

int16_t FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* dc = find_dc(hdc);
    // This paints with the given brush rather than the selected one, and it fails if that handle
    // is not a brush.
    if (!dc || !rect || !find_brush(brush))
        return 0;
    IntRect r = dc->surface_rect(rect->left, rect->top, rect->right, rect->bottom);
    if (r.empty())
        return 1;
    fill_with(*dc, r, dc->brush_source(brush), kRopPatCopy);
    return 1;
}

int16_t FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !rect || !find_brush(brush))
        return 0;
    IntRect r = dc->surface_rect(rect->left, rect->top, rect->right, rect->bottom);
    if (r.empty())
        return 1;
    PaintSource s = dc->brush_source(brush);
    // The top and bottom edges span the full width. The side edges cover only the rows in between,
    // so no pixel is painted twice, and for a rectangle one pixel high the side fills are empty.
    fill_with(*dc, { r.left, r.top, r.right, r.top + 1 }, s, kRopPatCopy);
    if (r.bottom - r.top > 1)
        fill_with(*dc, { r.left, r.bottom - 1, r.right, r.bottom }, s, kRopPatCopy);
    fill_with(*dc, { r.left, r.top + 1, r.left + 1, r.bottom - 1 }, s, kRopPatCopy);
    if (r.right - r.left > 1)
        fill_with(*dc, { r.right - 1, r.top + 1, r.right, r.bottom - 1 }, s, kRopPatCopy);
    return 1;
}

void InvertRect(HDC hdc, const RECT* rect)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !rect)
        return;
    IntRect r = dc->surface_rect(rect->left, rect->top, rect->right, rect->bottom);
    // An empty source is enough here, because inverting the destination never reads the pattern.
    if (!r.empty())
        fill_with(*dc, r, PaintSource {}, kRopDstInvert);
}

BOOL PatBlt(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop)
{
    DeviceContext* dc = find_dc(hdc);
    uint8_t index = rop3_index(rop);
    // Operations that need a source bitmap are refused, since PatBlt has none.
    if (!dc || rop_uses_source(index))
        return 0;
    // logical_rect orders the corners, so a negative width or height fills towards the left or top
    // of the point.
    fill_with(*dc, logical_rect(*dc, x, y, x + width, y + height), dc->brush_source(), index);
    return 1;
}

COLORREF SetPixel(HDC hdc, int16_t x, int16_t y, COLORREF colour)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0xFFFFFFFFu;
    int32_t px = dc->sx(x), py = dc->sy(y);
    if (dc->is_printer()) {
        fill_with(*dc, { px, py, px + 1, py + 1 }, PaintSource::solid_colour(dc->pixel(colour)), kRopPatCopy);
        // A printer page cannot be read back, so the requested colour is returned without its top
        // byte.
        return colour & 0x00FFFFFFu;
    }
    PixelTarget t = dc->pixels();
    if (!t.data || !dc->clip_region().contains(px, py))
        return 0xFFFFFFFFu;
    uint32_t p = dc->pixel(colour);
    // The device pixel is stored directly, whatever the raster operation, and the colour actually
    // stored is then reported.
    t.row(py)[px] = p;
    dc->done_painting();
    return colorref_of(p);
}

COLORREF GetPixel(HDC hdc, int16_t x, int16_t y)
{
    DeviceContext* dc = find_dc(hdc);
    // Printer pages are never read, so they give the same failure value as a point outside the
    // clip.
    if (!dc || dc->is_printer())
        return 0xFFFFFFFFu;
    int32_t px = dc->sx(x), py = dc->sy(y);
    PixelTarget t = dc->pixels();
    if (!t.data || !dc->clip_region().contains(px, py))
        return 0xFFFFFFFFu;
    return colorref_of(t.row(py)[px]);
}
