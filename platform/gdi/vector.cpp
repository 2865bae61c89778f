/*
 * Draws on a printer page with cairo paths and sources, so the PDF keeps vectors. Callers bracket
 * drawing with vector_begin and vector_end, and between them set the operator with vector_set_rop
 * and the source or line with vector_set_source or vector_set_pen. Begin saves the cairo state and
 * end restores it, so the clip, operator, source and dashes set in between do not reach the next
 * call.
 */
#include "platform/gdi/vector.h"

#include "platform/gdi/colour.h"
#include "platform/gdi/printer.h"
#include "platform/gdi/raster_ops.h"

#include <cairo.h>

namespace gdi {

cairo_t* vector_begin(DeviceContext& dc)
{
    if (!dc.job)
        return nullptr;
    cairo_t* cr = dc.job->page();
    if (!cr)
        return nullptr;
    cairo_save(cr);
    const Region clip = dc.clip_region();
    // Each rectangle of the region adds a subpath, and the single cairo_clip keeps their union; an
    // empty region gives an empty clip, so nothing is drawn.
    for (const IntRect& r : clip.rects())
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    dc.job->page_marked = true;
    return cr;
}

void vector_end(DeviceContext&, cairo_t* cr)
{
    if (cr)
        cairo_restore(cr);
}

bool vector_set_source(cairo_t* cr, const PaintSource& s)
{
    // Reads one byte of the value as 0 to 1: for 0x00FF8000, shift 16 gives 1.0, shift 8 gives
    // 128/255 (about 0.5) and shift 0 gives 0.
    auto channel = [](uint32_t p, int shift) { return ((p >> shift) & 0xFF) / 255.0; };
    switch (s.kind) {
    case PaintSource::Kind::None: return false;
    case PaintSource::Kind::Solid:
        cairo_set_source_rgb(cr, channel(s.solid, 16), channel(s.solid, 8), channel(s.solid, 0));
        return true;
    case PaintSource::Kind::Pattern: {
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        // Cairo needs a flush before its image data is written directly and a mark_dirty
        // afterwards.
        cairo_surface_flush(tile);
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile));
        // The stride is in bytes, so dividing by 4 gives 32-bit pixels per row.
        int stride = cairo_image_surface_get_stride(tile) / 4;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Bit y*8+x of the mask chooses the pixel; cleared bits leave 0, which is fully
                // transparent, so the page shows through.
                bool drawn = (s.pattern_mask >> (y * 8 + x)) & 1;
                data[y * stride + x] = drawn ? (s.pattern[static_cast<size_t>(y * 8 + x)] | kOpaque) : 0;
            }
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m;
        // Moves pattern space so that the tile's pixel (0,0) falls on the origin: with origin
        // (3,5), user point (3,5) maps to tile (0,0).
        cairo_matrix_init_translate(&m, -s.origin_x, -s.origin_y);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        // cairo_set_source keeps its own reference to the pattern, and the pattern keeps one to
        // the tile, so both can be released here.
        cairo_pattern_destroy(p);
        cairo_surface_destroy(tile);
        return true;
    }
    }
    return false;
}

bool vector_set_rop(cairo_t* cr, uint8_t rop)
{
    switch (rop) {
    // False tells the caller to skip the drawing.
    case kRopNop: return false;
    case kRopBlackness:
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0, 0, 0);
        return true;
    case kRopWhiteness:
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 1, 1, 1);
        return true;
    case kRopDstInvert:
        // Difference against white gives one minus the destination, which is an inversion.
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        return true;
    case kRopPatInvert:
    case kRopSrcInvert:
    case 0x0A: // R2_NOTXORPEN's neighbours keep the inverting look
        // These cases keep the caller's source and change only how it combines with the page.
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        return true;
    case kRopSrcAnd:
    case 0xA0: // pen AND destination
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        return true;
    case kRopSrcPaint:
    case 0xFA: // pen OR destination
        cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN);
        return true;
    default: cairo_set_operator(cr, CAIRO_OPERATOR_OVER); return true;
    }
}

bool vector_set_pen(DeviceContext& dc, cairo_t* cr)
{
    PenObject& pen = dc.pen();
    if (pen.style == PS_NULL)
        return false;
    cairo_set_line_width(cr, pen.width > 1 ? pen.width : 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    static const double dash[] = { 18, 6 }, dot[] = { 3, 3 }, dash_dot[] = { 9, 6, 3, 6 },
                        dash_dot_dot[] = { 9, 3, 3, 3, 3, 3 };
    // Only thin pens get dashes, with butt caps so that round ends do not lengthen each dash;
    // wider pens draw solid with round ends.
    if (pen.width <= 1) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        switch (pen.style) {
        case PS_DASH: cairo_set_dash(cr, dash, 2, 0); break;
        case PS_DOT: cairo_set_dash(cr, dot, 2, 0); break;
        case PS_DASHDOT: cairo_set_dash(cr, dash_dot, 4, 0); break;
        case PS_DASHDOTDOT: cairo_set_dash(cr, dash_dot_dot, 6, 0); break;
        default: break;
        }
    }
    return vector_set_source(cr, PaintSource::solid_colour(dc.pixel(pen.colour)));
}

} // namespace gdi
