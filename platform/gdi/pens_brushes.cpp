// Pens and brushes: solid, hatched and 8 x 8 pattern brushes, and pens of every style and width.
#include "platform/gdi/colour.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/kernel/global_memory.h"

#include <cairo.h>

using namespace gdi;

namespace {

// Every brush constructor registers its object through this one helper.
HBRUSH add_brush(std::unique_ptr<BrushObject> b) { return add_object(std::move(b)); }

// The hatch patterns, top row first, most significant bit leftmost.
std::array<uint8_t, 8> hatch_rows(int16_t hatch)
{
    // Any value that matches no case falls to the last pattern. CreateHatchBrush only passes
    // values from HS_HORIZONTAL to HS_DIAGCROSS.
    switch (hatch) {
    case HS_HORIZONTAL: return { 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00 };
    case HS_VERTICAL: return { 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08 };
    case HS_FDIAGONAL: return { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 };
    case HS_BDIAGONAL: return { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 };
    case HS_CROSS: return { 0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08 };
    default: return { 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 };
    }
}

} // namespace

HPEN CreatePen(int16_t style, int16_t width, COLORREF colour)
{
    // Styles outside 0 to PS_INSIDEFRAME yield handle 0.
    if (style < 0 || static_cast<UINT>(style) > PS_INSIDEFRAME)
        return 0;
    auto p = std::make_unique<PenObject>();
    p->style = static_cast<UINT>(style);
    // A negative width is stored as 0.
    p->width = width < 0 ? 0 : width;
    p->colour = colour;
    return add_object(std::move(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    // Only the x part of lopnWidth sets the width, and a null record gives 0.
    return pen ? CreatePen(static_cast<int16_t>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : 0;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto b = std::make_unique<BrushObject>();
    b->style = BS_SOLID;
    b->colour = colour;
    return add_brush(std::move(b));
}

HBRUSH CreateHatchBrush(int16_t hatch, COLORREF colour)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return 0;
    auto b = std::make_unique<BrushObject>();
    b->style = BS_HATCHED;
    b->colour = colour;
    b->hatch = hatch;
    // A hatch brush is monochrome: mono_rows hold its eight bit rows, and colour is the colour of
    // the set bits.
    b->mono_pattern = true;
    b->mono_rows = hatch_rows(hatch);
    return add_brush(std::move(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    BitmapObject* bm = find_bitmap(bitmap);
    if (!bm)
        return 0;
    auto b = std::make_unique<BrushObject>();
    b->style = BS_PATTERN;
    // The hatch field holds the bitmap handle, cut to 16 bits.
    b->hatch = static_cast<int16_t>(bitmap);
    b->mono_pattern = bm->mono();
    // The brush copies the bitmap's top left 8 x 8 pixels (a smaller bitmap repeats), so the bitmap
    // may be deleted afterwards.
    cairo_surface_flush(bm->surface);
    // The flush makes pending drawing visible in the pixel memory before it is read. The stride is
    // given in bytes, and dividing it by 4 turns it into pixels per row.
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(bm->surface));
    const int stride = cairo_image_surface_get_stride(bm->surface) / 4;
    for (int32_t y = 0; y < 8; ++y) {
        // Rows and columns wrap by modulo. For example, a 3 x 2 bitmap gives source rows 0, 1, 0,
        // 1 and so on, and source columns 0, 1, 2, 0 and so on.
        const uint32_t* row = data + static_cast<ptrdiff_t>(y % bm->height) * stride;
        uint8_t bits = 0;
        for (int32_t x = 0; x < 8; ++x) {
            // kOpaque is set, so every pattern pixel is opaque whatever the source alpha is.
            uint32_t p = row[x % bm->width] | kOpaque;
            b->pixels[static_cast<size_t>(y * 8 + x)] = p;
            // A pixel whose colour bits are all set gives a 1 bit in the monochrome row. The
            // leftmost pixel goes in bit 0x80.
            if ((p & kColourBits) == kColourBits)
                bits = static_cast<uint8_t>(bits | (0x80 >> x));
        }
        b->mono_rows[static_cast<size_t>(y)] = bits;
    }
    return add_brush(std::move(b));
}

HBRUSH CreateDIBPatternBrush(HGLOBAL packed_dib, UINT usage)
{
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(packed_dib));
    // If the lock fails, the function returns at once with 0, so there is nothing to unlock.
    if (!info)
        return 0;
    HBRUSH result = 0;
    DWORD size = GlobalSize(packed_dib);
    std::optional<DibLayout> layout;
    if (size >= sizeof(BITMAPINFOHEADER))
        layout = dib_layout(info->bmiHeader, usage);
    // The two size checks keep the header and the colour table inside the global block before
    // anything is read, so bits_size cannot wrap below zero.
    if (layout && sizeof(BITMAPINFOHEADER) + layout->table_bytes <= size) {
        // Palette indexes in a pattern brush refer to the default palette: the brush is made before
        // any device context uses it.
        std::vector<uint32_t> colours = dib_colours(*info, *layout, usage, stock_object(DEFAULT_PALETTE));
        const auto* bits = reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER) + layout->table_bytes;
        size_t bits_size = size - sizeof(BITMAPINFOHEADER) - layout->table_bytes;
        std::vector<uint32_t> image;
        decode_dib(*layout, colours, bits, bits_size, 0, static_cast<uint32_t>(layout->height), image);
        auto b = std::make_unique<BrushObject>();
        b->style = BS_DIBPATTERN;
        // For this style, the colour field holds the usage value and the hatch field holds the
        // block handle, cut to 16 bits.
        b->colour = usage;
        b->hatch = static_cast<int16_t>(packed_dib);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                b->pixels[static_cast<size_t>(y * 8 + x)]
                    = image[static_cast<size_t>((y % layout->height) * layout->width + (x % layout->width))] | kOpaque;
        result = add_brush(std::move(b));
    }
    // Reached on every path after a successful lock, including the ones where the layout or the
    // sizes were rejected.
    GlobalUnlock(packed_dib);
    return result;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return 0;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // A null brush carries only its style and draws nothing.
    case BS_NULL: {
        auto b = std::make_unique<BrushObject>();
        b->style = BS_NULL;
        return add_brush(std::move(b));
    }
    case BS_HATCHED: return CreateHatchBrush(lb->lbHatch, lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(static_cast<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERN: return CreateDIBPatternBrush(static_cast<HGLOBAL>(lb->lbHatch), static_cast<UINT>(lb->lbColor));
    // Any other style yields handle 0.
    default: return 0;
    }
}
