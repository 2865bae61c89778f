// Device-dependent bitmaps and the blits between contexts (BitBlt, StretchBlt).
#include "platform/gdi/blit.h"
#include "platform/gdi/colour.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/raster_ops.h"

#include <cairo.h>

#include <cstring>

using namespace gdi;

namespace {

// Bytes per row of the device-dependent bits: 1 bit or 3 bytes per pixel, padded to 16 bits.
int32_t ddb_row_bytes(const BitmapObject& bm)
{
    // The width in bits is rounded up to a whole 16-bit word: a monochrome bitmap 10 wide gives 2
    // bytes, a colour one gives 240 bits and 30 bytes.
    int32_t bits = bm.width * (bm.mono() ? 1 : 24);
    return ((bits + 15) / 16) * 2;
}

// The stride is counted in 32-bit pixels, not bytes, so rows are indexed as data + y * stride.
struct SurfacePixels {
    uint32_t* data;
    int stride;
};

SurfacePixels pixels_of(BitmapObject& bm)
{
    // Flushing puts cairo's pending drawing into memory before the pixels are read or written
    // directly; callers that write mark the surface dirty afterwards.
    cairo_surface_flush(bm.surface);
    return { reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(bm.surface)),
        cairo_image_surface_get_stride(bm.surface) / 4 };
}

BlitSource source_of(DeviceContext& dc)
{
    BlitSource s;
    PixelTarget t = dc.pixels();
    s.pixels = t.data;
    s.width = t.width;
    s.height = t.height;
    s.stride = t.stride;
    s.colours = dc.mono() ? SourceColours::Mono : SourceColours::Colour;
    // The source context's background colour travels with the pixels, because convert() needs it
    // when a colour source lands on a monochrome destination.
    s.background = dc.pixel(dc.state.bk_colour);
    return s;
}

BOOL stretch(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC source, int32_t sx, int32_t sy, int32_t sw,
    int32_t sh, DWORD rop)
{
    DeviceContext* d = find_dc(dest);
    if (!d)
        return 0;
    const uint8_t index = rop3_index(rop);
    // Raster operations that ignore the source never look up the source context and pass no source
    // to blit.
    if (!rop_uses_source(index))
        return blit(*d, d->sx(x), d->sy(y), w, h, nullptr, 0, 0, 1, 1, index) ? 1 : 0;
    DeviceContext* s = find_dc(source);
    // A printer context has no pixels to read, so it cannot be a source.
    if (!s || s->is_printer())
        return 0;
    BlitSource src = source_of(*s);
    if (!src.pixels)
        return 0;
    // A copy within one surface reads through a snapshot, which blit() takes before it writes.
    return blit(*d, d->sx(x), d->sy(y), w, h, &src, s->sx(sx), s->sy(sy), sw, sh, index) ? 1 : 0;
}

} // namespace

BOOL BitBlt(
    HDC dest, int16_t x, int16_t y, int16_t width, int16_t height, HDC source, int16_t sx, int16_t sy, DWORD rop)
{
    // Source and destination sizes are the same, so blit copies without stretching.
    return stretch(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dest, int16_t x, int16_t y, int16_t width, int16_t height, HDC source, int16_t sx, int16_t sy,
    int16_t swidth, int16_t sheight, DWORD rop)
{
    // A zero source size is refused before any drawing, whereas a zero destination size is left to
    // blit, which treats it as done.
    if (swidth == 0 || sheight == 0)
        return 0;
    return stretch(dest, x, y, width, height, source, sx, sy, swidth, sheight, rop);
}

HBITMAP CreateBitmap(int16_t width, int16_t height, BYTE planes, BYTE bits_per_pixel, const void* bits)
{
    // A zero size gives the one-pixel monochrome bitmap, as on the system.
    if (width == 0 || height == 0)
        return stock_bitmap();
    // The depth is planes times bits per pixel: 1 plane of 4 bits gives 4, 3 planes of 8 bits give
    // 24; any other total than 1, 4, 8 or 24 is refused.
    const unsigned depth = static_cast<unsigned>(planes) * bits_per_pixel;
    if (width < 0 || height < 0 || (depth != 1 && depth != 4 && depth != 8 && depth != 24))
        return 0;
    // The surface itself holds only monochrome or 24-bit pixels; 4- and 8-bit data is expanded
    // into 24-bit colour below.
    auto bm = make_bitmap(width, height, depth == 1 ? 1 : 24);
    if (!bm)
        return 0;
    if (bits) {
        if (depth == 1 || depth == 24) {
            // The bitmap is registered first because SetBitmapBits works through a handle; its
            // byte count is exactly height whole rows.
            HBITMAP h = add_object(std::move(bm));
            SetBitmapBits(h, ddb_row_bytes(*find_bitmap(h)) * height, bits);
            return h;
        }
        // Packed 4- and 8-bit pixels index the standard colours; rows are padded to 16 bits.
        std::vector<uint32_t> colours = standard_colours(static_cast<uint16_t>(depth), stock_object(DEFAULT_PALETTE));
        // A row of 5 pixels at depth 4 is 20 bits, padded to 32, so 4 bytes.
        const int32_t row_bytes = ((width * static_cast<int32_t>(depth) + 15) / 16) * 2;
        SurfacePixels px = pixels_of(*bm);
        const auto* in = static_cast<const uint8_t*>(bits);
        for (int32_t yy = 0; yy < height; ++yy)
            for (int32_t xx = 0; xx < width; ++xx) {
                const uint8_t* row = in + static_cast<ptrdiff_t>(yy) * row_bytes;
                // In 4-bit rows the even pixel is the high nibble of its byte and the odd pixel
                // the low nibble.
                size_t index = depth == 8 ? row[xx] : ((xx & 1) ? row[xx / 2] & 0x0F : row[xx / 2] >> 4);
                // An index beyond the standard colours becomes black.
                px.data[yy * px.stride + xx] = index < colours.size() ? colours[index] : kBlackPixel;
            }
        // The pixels were written behind cairo's back, so the surface must be marked dirty before
        // it is drawn from.
        cairo_surface_mark_dirty(bm->surface);
    }
    return add_object(std::move(bm));
}

HBITMAP CreateBitmapIndirect(const BITMAP* b)
{
    if (!b)
        return 0;
    return CreateBitmap(b->bmWidth, b->bmHeight, b->bmPlanes, b->bmBitsPixel, nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int16_t width, int16_t height)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    if (width == 0 || height == 0)
        return stock_bitmap();
    if (width < 0 || height < 0)
        return 0;
    // A memory context is compatible with its bitmap: a monochrome one gives a monochrome bitmap.
    auto bm = make_bitmap(width, height, dc->mono() ? 1 : 24);
    return bm ? add_object(std::move(bm)) : 0;
}

int32_t GetBitmapBits(HBITMAP bitmap, int32_t size, void* bits)
{
    BitmapObject* bm = find_bitmap(bitmap);
    if (!bm || !bits || size <= 0)
        return 0;
    const int32_t row_bytes = ddb_row_bytes(*bm);
    // Only whole rows are copied: with 30-byte rows a 50-byte buffer takes 1 row and the call
    // returns 30.
    const int32_t rows = std::min(bm->height, size / row_bytes);
    SurfacePixels px = pixels_of(*bm);
    auto* out = static_cast<uint8_t*>(bits);
    // The rows are cleared first because monochrome pixels are only ever OR-ed in, and padding
    // bytes must read as zero.
    std::memset(out, 0, static_cast<size_t>(rows * row_bytes));
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = out + static_cast<ptrdiff_t>(y) * row_bytes;
        const uint32_t* in = px.data + static_cast<ptrdiff_t>(y) * px.stride;
        for (int32_t x = 0; x < bm->width; ++x) {
            if (bm->mono()) {
                // A monochrome pixel counts as a set bit only when all its colour bits are set;
                // bit 7 of each byte is the leftmost pixel.
                if ((in[x] & kColourBits) == kColourBits)
                    row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
            } else {
                // Colour pixels are stored three bytes each, starting with the pixel's lowest
                // byte.
                row[3 * x] = static_cast<uint8_t>(in[x]);
                row[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
            }
        }
    }
    return rows * row_bytes;
}

int32_t SetBitmapBits(HBITMAP bitmap, int32_t size, const void* bits)
{
    BitmapObject* bm = find_bitmap(bitmap);
    // Stock bitmaps are never written, so the shared one-pixel bitmap stays as it is.
    if (!bm || !bits || size <= 0 || bm->stock)
        return 0;
    const int32_t row_bytes = ddb_row_bytes(*bm);
    const int32_t rows = std::min(bm->height, size / row_bytes);
    SurfacePixels px = pixels_of(*bm);
    const auto* in = static_cast<const uint8_t*>(bits);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = in + static_cast<ptrdiff_t>(y) * row_bytes;
        uint32_t* out = px.data + static_cast<ptrdiff_t>(y) * px.stride;
        for (int32_t x = 0; x < bm->width; ++x) {
            if (bm->mono())
                out[x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? kWhitePixel : kBlackPixel;
            else
                out[x] = kOpaque | (static_cast<uint32_t>(row[3 * x + 2]) << 16)
                    | (static_cast<uint32_t>(row[3 * x + 1]) << 8) | row[3 * x];
        }
    }
    cairo_surface_mark_dirty(bm->surface);
    return rows * row_bytes;
}

DWORD GetBitmapDimension(HBITMAP bitmap)
{
    BitmapObject* bm = find_bitmap(bitmap);
    // The x dimension goes in the low word and y in the high word; an unknown handle gives 0.
    return bm ? MAKELONG(static_cast<uint16_t>(bm->dimension_x), static_cast<uint16_t>(bm->dimension_y)) : 0;
}

namespace gdi {

cairo_surface_t* bitmap_surface(HBITMAP bitmap)
{
    BitmapObject* bm = find_bitmap(bitmap);
    // An unknown handle gives a null surface.
    return bm ? bm->surface : nullptr;
}

} // namespace gdi
