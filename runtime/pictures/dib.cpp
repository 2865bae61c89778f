/*
 * Converts between the in-memory Dib and GDI bitmaps or packed-DIB bytes. The Dib holds
 * bottom-first packed rows at 1, 4, 8 or 24 bits, with a colour table of 0xRRGGBB values.
 * fits_picture gates each conversion by bit count, side length, row stride and pixel total.
 * bitmap_info builds the header and colour table that both SetDIBits in bitmap_of and GetDIBits in
 * dib_of_bitmap use to describe the Dib. dib_from_packed parses header, masks, colour table and
 * pixels: 16- and 32-bit pixels are widened to 24, RLE is decoded to indices, and top-down rows
 * are reordered bottom first.
 */
#include "runtime/pictures/dib.h"

#include "platform/coding.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/rle.h"
#include "runtime/pictures/picture_format.h"

#include <algorithm>
#include <cstring>

namespace pictures {

using tav::Operation;
using tav::Result;
using tav::Status;

namespace {

// Colour-table quads are stored blue, green, red, so {0x10, 0x20, 0x30} becomes 0x302010.
uint32_t colour_of_quad(const uint8_t* quad)
{
    return (static_cast<uint32_t>(quad[2]) << 16) | (static_cast<uint32_t>(quad[1]) << 8) | quad[0];
}

Status damaged() { return Status::damaged(Operation::CheckPicture); }

// Puts index values (one byte each, rows bottom first) into packed rows of the DIB.
void pack_indices(Dib& dib, const std::vector<uint8_t>& indices)
{
    for (int32_t y = 0; y < dib.height; ++y)
        for (int32_t x = 0; x < dib.width; ++x)
            dib.set_pixel(x, dib.height - 1 - y,
                indices[static_cast<size_t>(y) * static_cast<size_t>(dib.width) + static_cast<size_t>(x)]);
}

// The value of a channel under a bit mask, scaled to 8 bits.
uint8_t channel(uint32_t value, uint32_t mask)
{
    // A zero mask gives 0. Any other mask has a set bit, so the shift loop ends.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // The channel is shifted down to bit 0 and scaled so the mask's full value is 255. Example:
    // the 16-bit red mask 0x7C00 gives shift 10 and top 31, so value 0x4000 gives v = 16 and 16 ×
    // 255 / 31 = 131.
    uint32_t top = mask >> shift;
    uint32_t v = (value & mask) >> shift;
    return static_cast<uint8_t>(top ? v * 255 / top : 0);
}

struct Masks {
    uint32_t red, green, blue;
};

// 16- and 32-bit rows become 24-bit ones.
void widen_rows(Dib& dib, std::span<const uint8_t> bits, size_t stride, uint16_t in_bits, Masks m, bool top_down)
{
    // Input row `row` starts at row × stride. In a top-down source it is picture line `row`,
    // otherwise line height − 1 − row. The Dib is 24-bit here, so set_pixel stores the 0xRRGGBB
    // value.
    for (int32_t row = 0; row < dib.height; ++row) {
        const uint8_t* in = bits.data() + static_cast<size_t>(row) * stride;
        int32_t y = top_down ? row : dib.height - 1 - row;
        for (int32_t x = 0; x < dib.width; ++x) {
            uint32_t v = in_bits == 16 ? coding::get_u16(in + 2 * x) : coding::get_u32(in + 4 * x);
            dib.set_pixel(x, y,
                (static_cast<uint32_t>(channel(v, m.red)) << 16) | (static_cast<uint32_t>(channel(v, m.green)) << 8)
                    | channel(v, m.blue));
        }
    }
}

} // namespace

// y counts from the top, while rows are stored bottom first. At 1, 4 and 8 bits the pixel is an
// index into colours, and an index past the table yields 0. Example at 4 bits: x = 3 reads the low
// nibble of byte 1. Any other bit count reads three bytes stored blue, green, red.
uint32_t Dib::pixel(int32_t x, int32_t y) const
{
    const uint8_t* row = rows.data() + static_cast<size_t>(height - 1 - y) * row_bytes();
    uint32_t index = 0;
    switch (bits) {
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4; break;
    case 8: index = row[x]; break;
    default:
        return (static_cast<uint32_t>(row[3 * x + 2]) << 16) | (static_cast<uint32_t>(row[3 * x + 1]) << 8)
            | row[3 * x];
    }
    return index < colours.size() ? colours[index] : 0;
}

// Takes an index at 1, 4 and 8 bits and a 0xRRGGBB colour otherwise. The other pixels sharing the
// byte are kept. Example at 1 bit: x = 10 is byte 1, mask 0x80 >> 2 = 0x20.
void Dib::set_pixel(int32_t x, int32_t y, uint32_t value)
{
    uint8_t* row = rows.data() + static_cast<size_t>(height - 1 - y) * row_bytes();
    switch (bits) {
    case 1: {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
        row[x / 8] = static_cast<uint8_t>(value & 1 ? row[x / 8] | bit : row[x / 8] & ~bit);
        break;
    }
    case 4:
        row[x / 2] = static_cast<uint8_t>(
            (x & 1) ? (row[x / 2] & 0xF0) | (value & 0x0F) : (row[x / 2] & 0x0F) | ((value & 0x0F) << 4));
        break;
    case 8: row[x] = static_cast<uint8_t>(value); break;
    default:
        row[3 * x] = static_cast<uint8_t>(value);
        row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
    }
}

// The colour table is a grey ramp, with entry i = i × 255 / (n − 1). Two entries give black and
// white, and a single entry gives black. Rows are zeroed, so every pixel starts as index 0 or
// black.
Dib Dib::blank(int32_t width, int32_t height, uint16_t bits)
{
    Dib d;
    d.width = width;
    d.height = height;
    d.bits = bits;
    uint32_t n = table_entries(bits);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t grey = n > 1 ? i * 255 / (n - 1) : 0;
        d.colours.push_back((grey << 16) | (grey << 8) | grey);
    }
    d.rows.assign(static_cast<size_t>(d.row_bytes()) * static_cast<size_t>(height), 0);
    return d;
}

bool fits_picture(int32_t width, int32_t height, uint16_t bits)
{
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return false;
    // Width times height is computed in 64 bits, so large sides cannot overflow before the
    // comparison with kMaxBitmapPixels.
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
        return false;
    if (Dib::stride(width, bits) > 0xFFFF)
        return false;
    return static_cast<int64_t>(width) * height <= gdi::kMaxBitmapPixels;
}

std::vector<uint8_t> bitmap_info(const Dib& dib)
{
    // The buffer is zeroed, so the compression and colours-used fields stay 0. The positive height
    // marks the rows as bottom first, matching Dib storage.
    std::vector<uint8_t> info(kInfoHeaderSize + 4 * dib.colours.size(), 0);
    uint8_t* h = info.data();
    coding::put_u32(h, kInfoHeaderSize);
    coding::put_u32(h + 4, static_cast<uint32_t>(dib.width));
    coding::put_u32(h + 8, static_cast<uint32_t>(dib.height));
    coding::put_u16(h + 12, 1);
    coding::put_u16(h + 14, dib.bits);
    coding::put_u32(h + 20, dib.row_bytes() * static_cast<uint32_t>(dib.height));
    for (size_t i = 0; i < dib.colours.size(); ++i) {
        uint8_t* q = h + kInfoHeaderSize + 4 * i;
        q[0] = static_cast<uint8_t>(dib.colours[i]);
        q[1] = static_cast<uint8_t>(dib.colours[i] >> 8);
        q[2] = static_cast<uint8_t>(dib.colours[i] >> 16);
    }
    return info;
}

HBITMAP bitmap_of(HDC hdc, const Dib& dib)
{
    if (!fits_picture(dib.width, dib.height, dib.bits))
        return 0;
    // A monochrome Dib becomes a 1-bit bitmap and every other Dib a 24-bit one. SetDIBits converts
    // the rows from the Dib's own format.
    HBITMAP bitmap = CreateBitmap(static_cast<int16_t>(dib.width), static_cast<int16_t>(dib.height), 1,
        static_cast<BYTE>(dib.monochrome ? 1 : 24), nullptr);
    if (!bitmap)
        return 0;
    std::vector<uint8_t> info = bitmap_info(dib);
    HDC context = hdc ? hdc : CreateCompatibleDC(0);
    int16_t set = SetDIBits(context, bitmap, 0, static_cast<UINT>(dib.height), dib.rows.data(),
        reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    if (!hdc)
        DeleteDC(context);
    // Unless every row was set, the bitmap is freed and 0 is returned. A temporary DC is used, and
    // deleted, only when the caller passes none.
    if (set != dib.height) {
        DeleteObject(bitmap);
        return 0;
    }
    return bitmap;
}

Result<Dib> dib_of_bitmap(HDC hdc, HBITMAP bitmap)
{
    BITMAP b {};
    if (!hdc || GetObject(bitmap, sizeof b, &b) != sizeof b)
        return Status::dos(Operation::Argument, nullptr, kernel::DosError::InvalidHandle);
    unsigned depth = static_cast<unsigned>(b.bmPlanes) * b.bmBitsPixel;
    // planes × bits is rounded up to a Dib bit count, so 16 and 32 both become 24.
    uint16_t bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    if (!fits_picture(b.bmWidth, b.bmHeight, bits))
        return damaged();
    Dib dib = Dib::blank(b.bmWidth, b.bmHeight, bits);
    std::vector<uint8_t> info = bitmap_info(dib);
    auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
    // The blank Dib's header tells GetDIBits the format wanted. GetDIBits writes the colour table
    // into info, which is then copied into colours.
    if (GetDIBits(hdc, bitmap, 0, static_cast<UINT>(dib.height), dib.rows.data(), header, DIB_RGB_COLORS) != dib.height)
        return Status::dos(Operation::ReadFile, nullptr, kernel::DosError::GeneralFailure);
    for (size_t i = 0; i < dib.colours.size(); ++i)
        dib.colours[i] = colour_of_quad(info.data() + kInfoHeaderSize + 4 * i);
    HPALETTE palette = static_cast<HPALETTE>(GetCurrentObject(hdc, OBJ_PAL));
    // The DC's palette is captured only when it is not the stock default and has between 1 and
    // kPaletteLimit − 1 entries.
    if (palette && palette != static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE))) {
        UINT n = GetPaletteEntries(palette, 0, 0, nullptr);
        if (n > 0 && n < kPaletteLimit) {
            dib.palette.resize(n);
            GetPaletteEntries(palette, 0, n, dib.palette.data());
        }
    }
    return dib;
}

Result<Dib> dib_from_packed(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kInfoHeaderSize)
        return damaged();
    const uint8_t* h = bytes.data();
    uint32_t header_size = coding::get_u32(h);
    int32_t width = coding::get_i32(h + 4);
    int32_t raw_height = coding::get_i32(h + 8);
    uint16_t in_bits = coding::get_u16(h + 14);
    uint32_t compression = coding::get_u32(h + 16);
    uint32_t image_size = coding::get_u32(h + 20);
    uint32_t used = coding::get_u32(h + 32);
    // Height INT32_MIN is rejected because negating it would overflow.
    if (header_size < kInfoHeaderSize || header_size > bytes.size() || raw_height == INT32_MIN)
        return damaged();
    bool top_down = raw_height < 0;
    int32_t height = top_down ? -raw_height : raw_height;
    // 16 and 32 bits map to 24. Other odd counts map to a size up but are rejected on the next
    // line.
    uint16_t bits = in_bits <= 1 ? 1 : in_bits <= 4 ? 4 : in_bits <= 8 ? 8 : 24;
    if (in_bits != 1 && in_bits != 4 && in_bits != 8 && in_bits != 16 && in_bits != 24 && in_bits != 32)
        return damaged();
    if (!fits_picture(width, height, bits))
        return damaged();
    bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    // RLE8 must be 8-bit and RLE4 4-bit, and neither may be top-down. Compression 3 (bit fields)
    // is allowed only at 16 and 32 bits, and anything above 3 is rejected.
    if ((compression == BI_RLE8 && in_bits != 8) || (compression == BI_RLE4 && in_bits != 4) || (rle && top_down)
        || (compression == 3 && in_bits != 16 && in_bits != 32) || (compression > 3))
        return damaged();
    size_t offset = header_size;
    Masks masks = in_bits == 16 ? Masks { 0x7C00, 0x03E0, 0x001F } : Masks { 0xFF0000, 0x00FF00, 0x0000FF };
    if (compression == 3) {
        // The masks follow a short header, or lie inside a longer one.
        size_t at = header_size >= kInfoHeaderSize + 12 ? kInfoHeaderSize : header_size;
        if (at + 12 > bytes.size())
            return damaged();
        masks = { coding::get_u32(h + at), coding::get_u32(h + at + 4), coding::get_u32(h + at + 8) };
        if (at == header_size)
            offset += 12;
    }
    Dib dib = Dib::blank(width, height, bits);
    // Entries is colours-used, or 1 << bits when that is 0: 16 for a 4-bit picture. More than the
    // bit count allows, or a table running past the data, is damaged. Table slots past `entries`
    // stay black.
    uint32_t entries = in_bits <= 8 ? (used ? used : 1u << in_bits) : 0;
    if (entries > (1u << std::min<uint16_t>(in_bits, 8)) || offset + 4ull * entries > bytes.size())
        return damaged();
    for (uint32_t i = 0; i < dib.colours.size(); ++i)
        dib.colours[i] = i < entries ? colour_of_quad(h + offset + 4 * i) : 0;
    offset += 4ull * entries;
    std::span<const uint8_t> bits_in = bytes.subspan(offset);
    if (rle) {
        // A non-zero image size trims the RLE data, so the decoder does not read past the image.
        if (image_size && image_size < bits_in.size())
            bits_in = bits_in.first(image_size);
        gdi::RleImage image;
        image.width = width;
        image.height = height;
        gdi::rle_decode(bits_in, in_bits, image);
        pack_indices(dib, image.indices);
        return dib;
    }
    size_t stride = Dib::stride(width, in_bits);
    // Every row must be present in full, or the picture is damaged.
    if (bits_in.size() < stride * static_cast<size_t>(height))
        return damaged();
    if (in_bits == 16 || in_bits == 32) {
        widen_rows(dib, bits_in, stride, in_bits, masks, top_down);
        return dib;
    }
    // Both sides use the same stride, because for 1, 4, 8 and 24 bits the Dib keeps the input's
    // bit count. Top-down input is written in reverse row order.
    for (int32_t row = 0; row < height; ++row) {
        int32_t target = top_down ? height - 1 - row : row;
        std::memcpy(dib.rows.data() + static_cast<size_t>(target) * stride,
            bits_in.data() + static_cast<size_t>(row) * stride, stride);
    }
    return dib;
}

} // namespace pictures
