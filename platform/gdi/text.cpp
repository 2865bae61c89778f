// Text output and measuring: TextOut, ExtTextOut, tabbed text, extents.
#include "platform/gdi/colour.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/text_output.h"
#include "platform/gdi/vector.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace gdi {

// xs holds each character's offset from the cell's left, using the caller's dx advances when given
// and the font's otherwise. xs[count] is the total advance; the returned width adds the font's
// overhang to it. For example, advances 7, 5 and 6 give xs = 0, 7, 12, 18.
int32_t output_text(DeviceContext& dc, RealizedFont& font, const TextPiece& p)
{
    const TEXTMETRIC& tm = font.metrics();
    std::vector<int32_t> xs(p.count + 1);
    int32_t x = 0;
    for (size_t i = 0; i < p.count; ++i) {
        xs[i] = x;
        x += p.dx ? p.dx[i] : font.advance(static_cast<uint8_t>(p.text[i]));
    }
    xs[p.count] = x;
    const int32_t width = x + tm.tmOverhang;
    const int32_t baseline = p.top + tm.tmAscent;
    // Where character i's pen position lies on the surface: along the baseline, turned by the
    // font's escapement about the cell's top left.
    const double c = font.baseline_cos(), s = font.baseline_sin();
    // When baseline_cos is 1 and baseline_sin is 0, character i starts at p.left + xs[i] on the
    // row top + tmAscent, which is the baseline. Other values rotate that offset about the cell's
    // top left.
    auto pen_x = [&](size_t i) { return p.left + xs[i] * c + tm.tmAscent * s; };
    auto pen_y = [&](size_t i) { return p.top - xs[i] * s + tm.tmAscent * c; };
    // The background cell is axis-aligned and covers the full width, overhang included, and
    // tmHeight rows.
    const IntRect cell { p.left, p.top, p.left + width, p.top + tm.tmHeight };
    const uint32_t text_pixel = dc.pixel(dc.state.text_colour);
    const uint32_t bk_pixel = dc.pixel(dc.state.bk_colour);

    // Underline, strike-out and prefix underline are rectangles in the text colour.
    std::vector<IntRect> bars;
    // The underline and strike-out bars span only the advances (left to left + x), not the
    // overhang. They are placed relative to the baseline using the font's offsets and thicknesses.
    if (tm.tmUnderlined)
        bars.push_back({ p.left, baseline + font.underline_offset(), p.left + x,
            baseline + font.underline_offset() + font.underline_thickness() });
    if (tm.tmStruckOut)
        bars.push_back({ p.left, baseline - font.strikeout_offset(), p.left + x,
            baseline - font.strikeout_offset() + font.strikeout_thickness() });
    // FIXME: turned text gets no underline, strike-out or cell background.
    if (font.turned())
        bars.clear();
    // The prefix underline is one row just below the baseline, spanning the given surface x range.
    // An empty or unset range (to not greater than from) adds nothing.
    if (p.underline_from >= 0 && p.underline_to > p.underline_from && !font.turned())
        bars.push_back({ p.underline_from, baseline + 1, p.underline_to, baseline + 2 });

    // For printers the text is drawn as vectors at the unrounded pen positions. The optional clip
    // applies to the background, the glyphs and the bars. The bars become a path filled after the
    // glyphs, in the text colour.
    if (dc.is_printer()) {
        cairo_t* cr = vector_begin(dc);
        // When no vector context is available nothing is drawn, but the width is still returned,
        // so callers get the same measure either way.
        if (!cr)
            return width;
        if (p.clip) {
            cairo_rectangle(cr, p.clip->left, p.clip->top, p.clip->right - p.clip->left, p.clip->bottom - p.clip->top);
            cairo_clip(cr);
        }
        if (p.fill_background && !font.turned()) {
            vector_set_source(cr, PaintSource::solid_colour(bk_pixel));
            cairo_rectangle(cr, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
            cairo_fill(cr);
        }
        vector_set_source(cr, PaintSource::solid_colour(text_pixel));
        std::vector<cairo_glyph_t> glyphs(p.count);
        for (size_t i = 0; i < p.count; ++i)
            glyphs[i] = { font.glyph_index(static_cast<uint8_t>(p.text[i])), pen_x(i), pen_y(i) };
        cairo_set_scaled_font(cr, font.scaled_font());
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        for (const IntRect& b : bars)
            cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
        cairo_fill(cr);
        vector_end(dc, cr);
        return width;
    }

    PixelTarget t = dc.pixels();
    // With no pixel data nothing is drawn, but the width is still returned.
    if (!t.data)
        return width;
    // The context's clip region is narrowed by the piece's own rectangle, as used for ETO_CLIPPED.
    Region clip = dc.clip_region();
    if (p.clip)
        clip.intersect(*p.clip);
    if (p.fill_background && !font.turned())
        paint_rect(t, clip, cell, PaintSource::solid_colour(bk_pixel), kRopPatCopy);
    std::vector<Span> spans;
    // Each glyph's spans are moved by the pen position rounded to whole pixels. Spans from all
    // glyphs and the bars are gathered first and painted in one call.
    for (size_t i = 0; i < p.count; ++i) {
        const GlyphImage& g = font.glyph(static_cast<uint8_t>(p.text[i]));
        const auto gx = static_cast<int32_t>(std::lround(pen_x(i)));
        const auto gy = static_cast<int32_t>(std::lround(pen_y(i)));
        for (const Span& span : g.spans)
            spans.push_back({ span.y + gy, span.x0 + gx, span.x1 + gx });
    }
    for (const IntRect& b : bars)
        for (int32_t y = b.top; y < b.bottom; ++y)
            spans.push_back({ y, b.left, b.right });
    // Text is always copied in the text colour, whatever the binary raster operation.
    paint_spans(t, clip, spans, PaintSource::solid_colour(text_pixel), kRopPatCopy);
    dc.done_painting();
    return width;
}

// Each tab moves x to the first stop greater than the current x. Past the last stop it uses a
// fixed interval: default_tab, or else 8 average character widths (at least 8). When stops holds
// exactly one positive value, that value becomes the interval instead. For example, with stops =
// {40}, a tab at x = 10 goes to 40, and a tab at x = 50 goes to (50 / 40 + 1) * 40 = 80. A tab
// exactly on an interval multiple still moves a full interval.
int32_t tabbed_width(RealizedFont& font, const char* text, size_t count, const std::vector<int32_t>& stops,
    int32_t default_tab, std::vector<int32_t>* positions)
{
    int32_t x = 0;
    if (positions)
        positions->assign(count + 1, 0);
    for (size_t i = 0; i < count; ++i) {
        if (positions)
            (*positions)[i] = x;
        if (text[i] == '\t') {
            int32_t next = -1;
            for (int32_t s : stops)
                if (s > x) {
                    next = s;
                    break;
                }
            if (next < 0) {
                int32_t tab = default_tab > 0 ? default_tab : 8 * std::max<int32_t>(1, font.metrics().tmAveCharWidth);
                if (!stops.empty() && stops.size() == 1 && stops[0] > 0)
                    tab = stops[0];
                next = (x / tab + 1) * tab;
            }
            x = next;
        } else {
            x += font.advance(static_cast<uint8_t>(text[i]));
        }
    }
    if (positions)
        (*positions)[count] = x;
    return x;
}

} // namespace gdi

using namespace gdi;

namespace {

// A negative count means the text runs to its terminating NUL; null text gives length 0.
size_t length_of(const char* text, int32_t count)
{
    if (!text)
        return 0;
    return count < 0 ? std::strlen(text) : static_cast<size_t>(count);
}

// The cell's top left for a reference point and the context's alignment.
void align(const DeviceContext& dc, const TEXTMETRIC& tm, int32_t width, int32_t& x, int32_t& y)
{
    UINT a = dc.state.text_align;
    if ((a & TA_CENTER) == TA_CENTER)
        x -= width / 2;
    else if (a & TA_RIGHT)
        x -= width;
    if ((a & TA_BASELINE) == TA_BASELINE)
        y -= tm.tmAscent;
    else if (a & TA_BOTTOM)
        y -= tm.tmHeight;
}

// Measures the text exactly as output_text does, aligns the cell to the reference point (or to the
// current position under TA_UPDATECP), and converts it to surface coordinates. For ETO_OPAQUE it
// first fills the given rectangle in the background colour, whatever the background mode. The
// opaque fill and the position update still happen when count is 0, but no text is drawn.
BOOL text_out(
    HDC hdc, int16_t x, int16_t y, UINT options, const RECT* rect, const char* text, size_t count, const int16_t* dx)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    RealizedFont* font = dc->font().font();
    if (!font)
        return 0;
    const bool update_cp = dc->state.text_align & TA_UPDATECP;
    int32_t lx = update_cp ? dc->state.pos_x : x, ly = update_cp ? dc->state.pos_y : y;
    int32_t width = 0;
    for (size_t i = 0; i < count; ++i)
        width += dx ? dx[i] : font->advance(static_cast<uint8_t>(text[i]));
    width += font->metrics().tmOverhang;
    int32_t cx = lx, cy = ly;
    align(*dc, font->metrics(), width, cx, cy);
    std::optional<IntRect> r;
    if (rect)
        r = dc->surface_rect(rect->left, rect->top, rect->right, rect->bottom);
    if (r && (options & ETO_OPAQUE)) {
        if (dc->is_printer()) {
            if (cairo_t* cr = vector_begin(*dc)) {
                vector_set_source(cr, PaintSource::solid_colour(dc->pixel(dc->state.bk_colour)));
                cairo_rectangle(cr, r->left, r->top, r->right - r->left, r->bottom - r->top);
                cairo_fill(cr);
                vector_end(*dc, cr);
            }
        } else if (PixelTarget t = dc->pixels(); t.data) {
            paint_rect(
                t, dc->clip_region(), *r, PaintSource::solid_colour(dc->pixel(dc->state.bk_colour)), kRopPatCopy);
            dc->done_painting();
        }
    }
    TextPiece piece;
    piece.left = dc->sx(cx);
    piece.top = dc->sy(cy);
    piece.text = text;
    piece.count = count;
    piece.dx = dx;
    piece.fill_background = dc->state.bk_mode == OPAQUE;
    if (r && (options & ETO_CLIPPED))
        piece.clip = r;
    if (count)
        output_text(*dc, *font, piece);
    // Left-aligned text moves the current position right by the width, right-aligned text moves it
    // left, and centred text leaves it in place. The result is truncated to 16 bits.
    if (update_cp) {
        UINT a = dc->state.text_align;
        if ((a & TA_CENTER) != TA_CENTER && !(a & TA_RIGHT))
            dc->state.pos_x = static_cast<int16_t>(lx + width);
        else if ((a & TA_CENTER) != TA_CENTER)
            dc->state.pos_x = static_cast<int16_t>(lx - width);
    }
    return 1;
}

} // namespace

// Negative counts are refused here, unlike the tabbed calls, which read them as NUL-terminated.
BOOL TextOut(HDC hdc, int16_t x, int16_t y, const char* text, int16_t count)
{
    if (count < 0 || (count > 0 && !text))
        return 0;
    return text_out(hdc, x, y, 0, nullptr, text, static_cast<size_t>(count), nullptr);
}

BOOL ExtTextOut(
    HDC hdc, int16_t x, int16_t y, UINT options, const RECT* rect, const char* text, UINT count, const int16_t* dx)
{
    if (count > 0 && !text)
        return 0;
    return text_out(hdc, x, y, options, rect, text, count, dx);
}

// Width goes in the low word and height in the high word. On failure both are 0.
DWORD GetTextExtent(HDC hdc, const char* text, int16_t count)
{
    SIZE size {};
    if (!GetTextExtentPoint(hdc, text, count, &size))
        return 0;
    return MAKELONG(static_cast<uint16_t>(size.cx), static_cast<uint16_t>(size.cy));
}

BOOL GetTextExtentPoint(HDC hdc, const char* text, int16_t count, SIZE* size)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !size || count < 0 || (count > 0 && !text))
        return 0;
    RealizedFont* font = dc->font().font();
    if (!font)
        return 0;
    // The font's width plus the overhang, matching the width output_text returns when no dx is
    // given.
    size->cx = static_cast<int16_t>(font->text_width(text, static_cast<size_t>(count)) + font->metrics().tmOverhang);
    size->cy = font->metrics().tmHeight;
    return 1;
}

// widths must hold last - first + 1 entries. Only codes 0 to 255 are accepted.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int16_t* widths)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !widths || first > last || last > 0xFF)
        return 0;
    RealizedFont* font = dc->font().font();
    if (!font)
        return 0;
    for (UINT ch = first; ch <= last; ++ch)
        widths[ch - first] = static_cast<int16_t>(font->advance(static_cast<uint8_t>(ch)));
    return 1;
}

namespace {

// With several stops, each is moved by origin_shift so that it counts from where the text starts.
// For example, x = 100 with tab_origin = 20 turns a stop at 120 into 40. A single entry is an
// interval, so it is not moved.
std::vector<int32_t> tab_stops_of(int16_t tab_count, const int16_t* tab_stops, int32_t origin_shift)
{
    std::vector<int32_t> stops;
    if (tab_count > 0 && tab_stops) {
        if (tab_count == 1) {
            stops.push_back(tab_stops[0]); // one entry: the distance between stops
        } else {
            for (int16_t i = 0; i < tab_count; ++i)
                stops.push_back(tab_stops[i] - origin_shift);
        }
    }
    return stops;
}

} // namespace

DWORD TabbedTextOut(HDC hdc, int16_t x, int16_t y, const char* text, int16_t count, int16_t tab_count,
    const int16_t* tab_stops, int16_t tab_origin)
{
    DeviceContext* dc = find_dc(hdc);
    size_t n = length_of(text, count);
    if (!dc || !text)
        return 0;
    RealizedFont* font = dc->font().font();
    if (!font)
        return 0;
    std::vector<int32_t> stops = tab_stops_of(tab_count, tab_stops, x - tab_origin);
    std::vector<int32_t> xs;
    // xs receives every character's offset. The difference between neighbours becomes that
    // character's advance, so a tab is given the whole distance to its stop.
    int32_t width = tabbed_width(*font, text, n, stops, 0, &xs);
    // Each stretch between tabs is drawn where the tab stops put it; the gaps get the background.
    std::vector<int16_t> dx(n);
    for (size_t i = 0; i < n; ++i)
        dx[i] = static_cast<int16_t>(xs[i + 1] - xs[i]);
    std::vector<char> shown(text, text + n);
    for (char& c : shown)
        if (c == '\t')
            c = ' ';
    text_out(hdc, x, y, 0, nullptr, shown.data(), n, dx.data());
    // The width is measured with tab stops, whereas text_out's own width sums the same advances.
    // Height comes from the font's cell height.
    return MAKELONG(static_cast<uint16_t>(width), static_cast<uint16_t>(font->metrics().tmHeight));
}

DWORD GetTabbedTextExtent(HDC hdc, const char* text, int16_t count, int16_t tab_count, const int16_t* tab_stops)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !text)
        return 0;
    RealizedFont* font = dc->font().font();
    if (!font)
        return 0;
    // No origin shift here: stops count from the start of the text.
    int32_t width = tabbed_width(*font, text, length_of(text, count), tab_stops_of(tab_count, tab_stops, 0), 0);
    return MAKELONG(static_cast<uint16_t>(width), static_cast<uint16_t>(font->metrics().tmHeight));
}
