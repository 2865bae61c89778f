// The device-independent bitmap calls: reading and writing a bitmap's bits in that form, creating a
// bitmap from it, and drawing it on a context.
#include "platform/coding.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/colour.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/raster_ops.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

using namespace gdi;

namespace {

// Copies the bitmap's cairo surface into a packed width x height vector, top row first, without
// the surface's row padding; cairo gives the stride in bytes, so dividing by 4 gives pixels per
// row.
std::vector<uint32_t> read_bitmap(BitmapObject& bm)
{
    // Flushing first makes any pending cairo drawing land in the data before it is copied.
    cairo_surface_flush(bm.surface);
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(bm.surface));
    const int stride = cairo_image_surface_get_stride(bm.surface) / 4;
    std::vector<uint32_t> image(static_cast<size_t>(bm.width) * static_cast<size_t>(bm.height));
    for (int32_t y = 0; y < bm.height; ++y)
        std::memcpy(&image[static_cast<size_t>(y) * static_cast<size_t>(bm.width)],
            data + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(bm.width) * 4);
    return image;
}

// Writes a packed image back over the whole surface, forcing each pixel opaque and, for monochrome
// bitmaps, passing it through mono_pixel_of so the surface keeps to that depth.
void write_bitmap(BitmapObject& bm, const std::vector<uint32_t>& image)
{
    cairo_surface_flush(bm.surface);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(bm.surface));
    const int stride = cairo_image_surface_get_stride(bm.surface) / 4;
    for (int32_t y = 0; y < bm.height; ++y)
        for (int32_t x = 0; x < bm.width; ++x) {
            uint32_t p
                = image[static_cast<size_t>(y) * static_cast<size_t>(bm.width) + static_cast<size_t>(x)] | kOpaque;
            data[y * stride + x] = bm.mono() ? mono_pixel_of(p) : p;
        }
    // The data was changed outside cairo's drawing calls, so the surface must be marked dirty
    // afterwards.
    cairo_surface_mark_dirty(bm.surface);
}

// When the handle finds no context, the stock default palette is used, so colour lookups still get
// a palette.
HPALETTE palette_of(HDC hdc)
{
    DeviceContext* dc = find_dc(hdc);
    return dc ? dc->state.palette : stock_object(DEFAULT_PALETTE);
}

// Draws scan lines of a DIB on a context: the part (sx, sy, sw, sh) of the DIB, with sy counted from
// the bottom row for bottom-up bitmaps, onto (x, y, w, h).
int16_t draw_dib(HDC hdc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
    UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage, uint8_t rop)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !info || !bits)
        return 0;
    std::optional<DibLayout> layout = dib_layout(info->bmiHeader, usage);
    if (!layout)
        return 0;
    std::vector<uint32_t> colours = dib_colours(*info, *layout, usage, dc->state.palette);
    // Pixels that no decoded scan line covers stay black: rows outside [start, start + lines) and
    // pixels an RLE stream skips.
    std::vector<uint32_t> image(static_cast<size_t>(layout->width) * static_cast<size_t>(layout->height), kBlackPixel);
    // Only compressed bits are bounded by biSizeImage. Uncompressed bits, or a biSizeImage of
    // zero, are read unbounded.
    size_t size = layout->compression != BI_RGB && info->bmiHeader.biSizeImage ? info->bmiHeader.biSizeImage : SIZE_MAX;
    int32_t decoded = decode_dib(*layout, colours, static_cast<const uint8_t*>(bits), size, start, lines, image);
    BlitSource src;
    src.pixels = image.data();
    src.width = layout->width;
    src.height = layout->height;
    src.stride = layout->width;
    src.colours = SourceColours::Independent;
    // Converts sy into a row of the decoded image, which is stored top row first. For example, a
    // bottom-up image of height 10 with sy 2 and sh 3 gives top 10 - 2 - 3 = 5, so image rows 5..7
    // are the stored rows 2..4.
    int32_t top = layout->top_down ? sy : layout->height - sy - std::abs(sh);
    if (layout->compression == BI_RGB && w == sw && h == sh && w > 0 && h > 0) {
        // Unstretched (SetDIBitsToDevice): only the scan lines given are drawn, so a picture can be
        // drawn band by band.
        int32_t first = static_cast<int32_t>(start), last = first + decoded; // stored rows
        // Stored rows [first, last) become image rows. For example, a bottom-up image of height 4
        // with start 1 and 2 rows decoded gives the band 4 - 3 = 1 up to 4 - 1 = 3, which is the
        // middle two rows.
        int32_t band_top = layout->top_down ? first : layout->height - last;
        int32_t band_bottom = layout->top_down ? last : layout->height - first;
        // The requested rows are clipped to the band, and the destination moves down by from -
        // top, so each band lands where a full draw would put it.
        int32_t from = std::max(top, band_top), to = std::min(top + sh, band_bottom);
        if (from >= to)
            return static_cast<int16_t>(decoded);
        blit(*dc, dc->sx(x), dc->sy(y) + (from - top), w, to - from, &src, sx, from, sw, to - from, rop);
        return static_cast<int16_t>(decoded);
    }
    blit(*dc, dc->sx(x), dc->sy(y), w, h, &src, sx, top, sw, sh, rop);
    return static_cast<int16_t>(decoded);
}

} // namespace

// Fills in the caller's header from the bitmap and writes the colour table. With no buffer it only
// reports the size; otherwise it encodes the clamped scan lines into the buffer and returns how
// many it wrote.
int16_t GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    BitmapObject* bm = find_bitmap(bitmap);
    if (!find_dc(hdc) || !bm || !info || info->bmiHeader.biSize != sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biWidth = bm->width;
    h.biHeight = bm->height;
    h.biPlanes = 1;
    // When an RLE compression does not match the bit count, the call falls back to uncompressed
    // instead of failing.
    if (h.biCompression == BI_RLE8 && h.biBitCount != 8)
        h.biCompression = BI_RGB;
    if (h.biCompression == BI_RLE4 && h.biBitCount != 4)
        h.biCompression = BI_RGB;
    std::optional<DibLayout> layout = dib_layout(h, usage);
    if (!layout)
        return 0;
    // A monochrome bitmap read at 1 bit per pixel gets a black-and-white table. Every other case
    // uses the standard table for that depth, taken from the context's palette.
    std::vector<uint32_t> colours = bm->mono() && layout->bits_per_pixel == 1
        ? std::vector<uint32_t> { kBlackPixel, kWhitePixel }
        : standard_colours(layout->bits_per_pixel, palette_of(hdc));
    // The colour table follows the header: colours, or for palette use the indexes 0 .. n - 1.
    auto* table = reinterpret_cast<uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
    for (size_t i = 0; i < layout->colours; ++i) {
        // With palette usage, entry i is the 16-bit index i, so each entry refers to the palette
        // slot of the same number.
        if (usage == DIB_PAL_COLORS) {
            coding::put_u16(table + 2 * i, static_cast<uint16_t>(i));
        } else {
            // Entries beyond the standard colours are written as zero.
            uint32_t c = i < colours.size() ? colours[i] : 0;
            // The pixel's bytes go low to high into RGBQUAD order, which is blue, green, red, then
            // a zero reserved byte.
            table[4 * i] = static_cast<uint8_t>(c);
            table[4 * i + 1] = static_cast<uint8_t>(c >> 8);
            table[4 * i + 2] = static_cast<uint8_t>(c >> 16);
            table[4 * i + 3] = 0;
        }
    }
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    const uint32_t rows = static_cast<uint32_t>(bm->height);
    if (layout->compression == BI_RGB)
        h.biSizeImage = static_cast<DWORD>(layout->image_bytes);
    // With no buffer the call only measures. A compressed layout is encoded in full just to learn
    // its size, and the full height is returned whatever lines was.
    if (!bits) {
        if (layout->compression != BI_RGB)
            h.biSizeImage = static_cast<DWORD>(encode_dib(*layout, colours, read_bitmap(*bm), 0, rows).size());
        return static_cast<int16_t>(bm->height);
    }
    // A start at or past the last row writes nothing and returns 0.
    if (start >= rows)
        return 0;
    lines = std::min<UINT>(lines, static_cast<UINT>(rows - start));
    std::vector<uint8_t> encoded = encode_dib(*layout, colours, read_bitmap(*bm), start, lines);
    if (layout->compression != BI_RGB) {
        // The caller's image size, when given, is the room in its buffer.
        if (h.biSizeImage && encoded.size() > h.biSizeImage)
            return 0;
        h.biSizeImage = static_cast<DWORD>(encoded.size());
    }
    std::memcpy(bits, encoded.data(), encoded.size());
    return static_cast<int16_t>(lines);
}

// The DIB must have the bitmap's exact width and height, and stock bitmaps are refused. Decoding
// goes over the current pixels, so rows outside the range and skipped RLE pixels keep their old
// values.
int16_t SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    BitmapObject* bm = find_bitmap(bitmap);
    if (!bm || bm->stock || !info || !bits)
        return 0;
    std::optional<DibLayout> layout = dib_layout(info->bmiHeader, usage);
    if (!layout || layout->width != bm->width || layout->height != bm->height)
        return 0;
    std::vector<uint32_t> colours = dib_colours(*info, *layout, usage, palette_of(hdc));
    std::vector<uint32_t> image = read_bitmap(*bm);
    size_t size = layout->compression != BI_RGB && info->bmiHeader.biSizeImage ? info->bmiHeader.biSizeImage : SIZE_MAX;
    int32_t decoded = decode_dib(*layout, colours, static_cast<const uint8_t*>(bits), size, start, lines, image);
    write_bitmap(*bm, image);
    return static_cast<int16_t>(decoded);
}

HBITMAP CreateDIBitmap(
    HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info, UINT usage)
{
    DeviceContext* dc = find_dc(hdc);
    // Both sizes are limited to 0x7FFF. A negative height marks a top-down bitmap, so only its
    // magnitude sets the size.
    if (!dc || !header || header->biWidth <= 0 || header->biHeight == 0 || header->biWidth > 0x7FFF)
        return 0;
    int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (height > 0x7FFF)
        return 0;
    // The bitmap is compatible with the context: a memory context holding a monochrome bitmap makes a
    // monochrome one, as on the system.
    auto bm = make_bitmap(header->biWidth, height, dc->mono() ? 1 : 24);
    if (!bm)
        return 0;
    HBITMAP h = add_object(std::move(bm));
    // Bits are decoded only when CBM_INIT is set and both bits and info are given; otherwise the
    // new bitmap is returned as make_bitmap left it.
    if ((init & CBM_INIT) && bits && info)
        SetDIBits(hdc, h, 0, static_cast<UINT>(height), bits, info, usage);
    return h;
}

int16_t SetDIBitsToDevice(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, int16_t sx, int16_t sy,
    UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    // The source size is passed equal to the destination size, so uncompressed bits take
    // draw_dib's band-by-band path.
    return draw_dib(hdc, x, y, width, height, sx, sy, width, height, start, lines, bits, info, usage, kRopSrcCopy);
}

int16_t StretchDIBits(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, int16_t sx, int16_t sy,
    int16_t swidth, int16_t sheight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    if (!info || swidth == 0 || sheight == 0)
        return 0;
    // Every row is decoded, because stretching reads from the whole image.
    int32_t rows = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    int16_t decoded = draw_dib(hdc, x, y, width, height, sx, sy, swidth, sheight, 0, static_cast<UINT>(rows), bits,
        info, usage, rop3_index(rop));
    // Success reports the magnitude of the source height rather than the number of lines decoded.
    return decoded ? static_cast<int16_t>(std::abs(sheight)) : 0;
}
