/*
 * Copies a source rectangle onto a device context through a ternary raster operation, with
 * stretching, mirroring and colour conversion. Negative sizes are first normalised into a
 * destination rectangle and mirror flags. A printer gets the converted source as a cairo image
 * scaled by a transform; any other target has only its clipped, visible pixels computed, each
 * sampled from the source span that source_range gives, converted, buffered and then combined with
 * the brush by blit_pixels.
 */
#include "platform/gdi/blit.h"

#include "platform/gdi/colour.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/vector.h"

#include <cairo.h>

#include <cstdlib>

namespace gdi {
namespace {

uint32_t convert(const DeviceContext& dest, const BlitSource& s, uint32_t p)
{
    // Alpha is forced opaque first so that the comparisons below look only at colour.
    p |= kOpaque;
    const bool dest_mono = dest.mono();
    switch (s.colours) {
    case SourceColours::Mono:
        if (dest_mono)
            return p;
        // A monochrome source on a colour target: white becomes the background colour, black the
        // text colour.
        return (p & kColourBits) == kColourBits ? dest.pixel(dest.state.bk_colour) : dest.pixel(dest.state.text_colour);
    case SourceColours::Colour:
        if (dest_mono)
            return (p & kColourBits) == (s.background & kColourBits) ? kWhitePixel : kBlackPixel;
        return p;
    case SourceColours::Independent: return dest_mono ? mono_pixel_of(p) : p;
    }
    return p;
}

// The source pixel range [first, last) that destination pixel i of n covers, mirrored when asked.
void source_range(int32_t i, int32_t n, int32_t start, int32_t len, bool mirror, int32_t& first, int32_t& last)
{
    int32_t k = mirror ? n - 1 - i : i;
    // With 2 destination pixels over 5 source pixels, pixel 0 covers [0, 2) and pixel 1 covers [2,
    // 5); mirrored, pixel 0 covers [2, 5).
    first = start + static_cast<int32_t>((static_cast<int64_t>(k) * len) / n);
    last = start + static_cast<int32_t>((static_cast<int64_t>(k + 1) * len) / n);
    // When growing, a span can be empty (4 destination pixels over 2 source pixels give [0, 0) for
    // pixel 0), so it is widened to one pixel.
    if (last <= first)
        last = first + 1;
}

} // namespace

bool blit(DeviceContext& dest, int32_t x, int32_t y, int32_t w, int32_t h, const BlitSource* src, int32_t sx,
    int32_t sy, int32_t sw, int32_t sh, uint8_t rop)
{
    if (w == 0 || h == 0)
        return true;
    // Only a sign difference between the two sides mirrors; both sizes negative draw unmirrored.
    const bool mirror_x = (w < 0) != (sw < 0), mirror_y = (h < 0) != (sh < 0);
    // A negative width counts back from x: x = 10 and w = -4 give left 7 and right 11, so the last
    // pixel drawn is 10.
    IntRect d { w < 0 ? x + w + 1 : x, h < 0 ? y + h + 1 : y, 0, 0 };
    d.right = d.left + std::abs(w);
    d.bottom = d.top + std::abs(h);
    if (sw < 0) {
        sx += sw + 1;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh + 1;
        sh = -sh;
    }
    const int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    const bool uses_source = rop_uses_source(rop) && src;
    const PaintSource pattern = dest.brush_source();

    if (dest.is_printer()) {
        cairo_t* cr = vector_begin(dest);
        if (!cr)
            return false;
        // Oversized sources are refused before the image is allocated, and the vector drawing
        // begun above is ended first.
        if (uses_source && static_cast<int64_t>(sw) * sh > kMaxBitmapPixels) {
            vector_end(dest, cr);
            return false;
        }
        if (uses_source) {
            cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
            cairo_surface_flush(img);
            auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
            const int stride = cairo_image_surface_get_stride(img) / 4;
            for (int32_t j = 0; j < sh; ++j)
                for (int32_t i = 0; i < sw; ++i) {
                    int32_t px = sx + i, py = sy + j;
                    uint32_t p = (px >= 0 && py >= 0 && px < src->width && py < src->height)
                        ? src->pixels[static_cast<ptrdiff_t>(py) * src->stride + px]
                        : kWhitePixel;
                    data[j * stride + i] = convert(dest, *src, p);
                }
            cairo_surface_mark_dirty(img);
            cairo_save(cr);
            cairo_translate(cr, mirror_x ? d.right : d.left, mirror_y ? d.bottom : d.top);
            cairo_scale(cr, (mirror_x ? -1.0 : 1.0) * dw / sw, (mirror_y ? -1.0 : 1.0) * dh / sh);
            cairo_set_source_surface(cr, img, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            // The image is installed as cairo's source, so a plain source copy is drawn as a
            // pattern copy of it.
            if (vector_set_rop(cr, rop == kRopSrcCopy ? kRopPatCopy : rop)) {
                cairo_rectangle(cr, 0, 0, sw, sh);
                cairo_fill(cr);
            }
            cairo_restore(cr);
            cairo_surface_destroy(img);
        } else if ((!rop_uses_pattern(rop) || vector_set_source(cr, pattern)) && vector_set_rop(cr, rop)) {
            cairo_rectangle(cr, d.left, d.top, dw, dh);
            cairo_fill(cr);
        }
        vector_end(dest, cr);
        return true;
    }

    PixelTarget t = dest.pixels();
    if (!t.data)
        return false;
    const Region clip = dest.clip_region();
    // Only the destination pixels that can change are computed, however large the rectangle.
    const IntRect area = d.intersected(clip.bounds()).intersected(t.bounds());
    if (area.empty())
        return true;
    const int32_t aw = area.right - area.left, ah = area.bottom - area.top;
    std::vector<uint32_t> buffer;
    if (uses_source) {
        // The source is read into a buffer first, so that a blit within one surface (scrolling,
        // pressed buttons) reads the pixels as they were.
        buffer.resize(static_cast<size_t>(aw) * static_cast<size_t>(ah));
        auto at = [&](int32_t px, int32_t py) {
            if (px < 0 || py < 0 || px >= src->width || py >= src->height)
                return kBlackPixel;
            return src->pixels[static_cast<ptrdiff_t>(py) * src->stride + px] | kOpaque;
        };
        // Rows are copied directly only when nothing is stretched, mirrored or recoloured; any
        // other case samples each pixel through source_range and convert().
        const bool same_size = dw == sw && dh == sh && !mirror_x && !mirror_y;
        const bool same_colours
            = dest.mono() ? src->colours == SourceColours::Mono : src->colours != SourceColours::Mono;
        const bool shrinking = sw > dw || sh > dh;
        const int16_t mode = dest.state.stretch_mode;
        // COLORONCOLOR shrinking keeps just the first pixel of each span; the other modes fold the
        // whole span, OR for WHITEONBLACK and AND otherwise.
        const bool combine = shrinking && mode != COLORONCOLOR;
        for (int32_t j = 0; j < ah; ++j) {
            uint32_t* out = buffer.data() + static_cast<size_t>(j) * static_cast<size_t>(aw);
            const int32_t dj = area.top - d.top + j;
            if (same_size && same_colours) {
                // The common case (pictures, saved button faces): rows copied as they are.
                for (int32_t i = 0; i < aw; ++i)
                    out[i] = at(sx + area.left - d.left + i, sy + dj);
                continue;
            }
            int32_t y0, y1;
            source_range(dj, dh, sy, sh, mirror_y, y0, y1);
            for (int32_t i = 0; i < aw; ++i) {
                int32_t x0, x1;
                source_range(area.left - d.left + i, dw, sx, sw, mirror_x, x0, x1);
                uint32_t p = at(x0, y0);
                if (combine) {
                    // Shrinking keeps black (AND) or white (OR) pixels that would otherwise drop out.
                    for (int32_t py = y0; py < y1; ++py)
                        for (int32_t px = x0; px < x1; ++px)
                            p = mode == WHITEONBLACK ? (p | at(px, py)) : (p & at(px, py));
                }
                out[i] = convert(dest, *src, p);
            }
        }
    }
    // Without a source the buffer is not passed, and blit_pixels combines only the brush pattern
    // and the destination.
    blit_pixels(t, clip, area, uses_source ? buffer.data() : nullptr, pattern, rop);
    dest.done_painting();
    return true;
}

} // namespace gdi
