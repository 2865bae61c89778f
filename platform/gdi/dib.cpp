/*
 * Reads and writes device-independent bitmaps. dib_layout checks a header and derives the row
 * stride, the number of colours and the table size. dib_colours turns the colour table into
 * pixels, and standard_colours supplies tables for a given depth. decode_dib unpacks raw or RLE
 * bits into a top-row-first pixel image. encode_dib maps each pixel to its nearest table index and
 * packs or RLE-compresses the rows. The layout must come first, because the other functions rely
 * on its sizes and flags.
 */
#include "platform/gdi/dib.h"

#include "platform/coding.h"
#include "platform/gdi/colour.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/rle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <unordered_map>

namespace gdi {

std::optional<DibLayout> dib_layout(const BITMAPINFOHEADER& h, UINT usage)
{
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0)
        return std::nullopt;
    // Our 16-bit coordinates bound every bitmap, and pictures come from files: a header asking for
    // more pixels than any bitmap may hold is refused rather than trusted.
    if (h.biWidth > 0x7FFF || h.biHeight > 0x7FFF || h.biHeight < -0x7FFF)
        return std::nullopt;
    // The product is taken in 64 bits, so even 0x7FFF by 0x7FFF cannot overflow before it is
    // compared.
    if (static_cast<int64_t>(h.biWidth) * std::abs(static_cast<int64_t>(h.biHeight)) > kMaxBitmapPixels)
        return std::nullopt;
    DibLayout l;
    l.width = h.biWidth;
    l.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    l.top_down = h.biHeight < 0;
    l.bits_per_pixel = h.biBitCount;
    l.compression = h.biCompression;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24: break;
    default: return std::nullopt;
    }
    // Top-down rows are accepted only uncompressed, and each RLE form only at its own depth.
    if ((l.compression == BI_RLE8 && l.bits_per_pixel != 8) || (l.compression == BI_RLE4 && l.bits_per_pixel != 4)
        || l.compression > BI_RLE4 || (l.top_down && l.compression != BI_RGB))
        return std::nullopt;
    // biClrUsed may shorten the table but never lengthen it beyond 1 << bits; 0 means the full
    // table, e.g. 16 entries at 4 bits.
    size_t max_colours = l.bits_per_pixel == 24 ? 0 : (size_t { 1 } << l.bits_per_pixel);
    l.colours = h.biClrUsed ? std::min<size_t>(h.biClrUsed, max_colours ? max_colours : 256) : max_colours;
    if (l.bits_per_pixel == 24)
        l.colours = 0;
    // DIB_PAL_COLORS tables hold 2-byte palette indices, and other tables hold 4-byte blue, green,
    // red, reserved entries.
    l.table_bytes = l.colours * (usage == DIB_PAL_COLORS ? 2 : 4);
    // Rows are padded to 4 bytes: 10 pixels at 4 bits are 40 bits, (40 + 31) / 32 = 2 words, so 8
    // bytes.
    l.stride = ((static_cast<size_t>(l.width) * l.bits_per_pixel + 31) / 32) * 4;
    l.image_bytes = l.stride * static_cast<size_t>(l.height);
    return l;
}

// The table must follow the header directly and hold table_bytes bytes; palette indices are
// resolved through the given palette.
std::vector<uint32_t> dib_colours(const BITMAPINFO& info, const DibLayout& l, UINT usage, HPALETTE palette)
{
    std::vector<uint32_t> out(l.colours);
    const auto* table = reinterpret_cast<const uint8_t*>(&info) + sizeof(BITMAPINFOHEADER);
    for (size_t i = 0; i < l.colours; ++i) {
        if (usage == DIB_PAL_COLORS) {
            uint16_t index = coding::get_u16(table + 2 * i);
            out[i] = resolve_colour(PALETTEINDEX(index), palette);
        } else {
            const uint8_t* q = table + 4 * i;
            out[i] = kOpaque | (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
        }
    }
    return out;
}

namespace {

// An index past the table gives black instead of reading past the end.
uint32_t colour_at(const std::vector<uint32_t>& colours, size_t index)
{
    return index < colours.size() ? colours[index] : kBlackPixel;
}

// The image row (top row first) that stored row r holds.
int32_t image_row(const DibLayout& l, int32_t stored_row)
{
    // Bottom-up storage reverses the rows: with height 4, stored row 0 is image row 3.
    return l.top_down ? stored_row : l.height - 1 - stored_row;
}

} // namespace

// The image is always resized to the full size. The result is the number of rows decoded: all of
// them for RLE, or the rows that fit in bits_size when uncompressed.
int32_t decode_dib(const DibLayout& l, const std::vector<uint32_t>& colours, const uint8_t* bits, size_t bits_size,
    uint32_t start, uint32_t lines, std::vector<uint32_t>& image)
{
    image.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height));
    if (!bits)
        return 0;
    if (l.compression != BI_RGB) {
        RleImage rle;
        rle.width = l.width;
        rle.height = l.height;
        // SIZE_MAX means the size is unknown, so an upper bound is derived from the layout. Pixels
        // the RLE stream does not write keep what the image held, which is zero for newly added
        // elements.
        size_t n = bits_size == SIZE_MAX ? l.image_bytes * 2 + 2 * static_cast<size_t>(l.height) + 2 : bits_size;
        rle_decode(std::span<const uint8_t>(bits, n), l.bits_per_pixel, rle);
        for (int32_t y = 0; y < l.height; ++y) {
            uint32_t* out = image.data() + static_cast<size_t>(image_row(l, y)) * static_cast<size_t>(l.width);
            for (int32_t x = 0; x < l.width; ++x) {
                size_t i = static_cast<size_t>(y) * static_cast<size_t>(l.width) + static_cast<size_t>(x);
                if (rle.written[i])
                    out[x] = colour_at(colours, rle.indices[i]);
            }
        }
        return l.height;
    }
    if (start >= static_cast<uint32_t>(l.height))
        return 0;
    lines = std::min<uint32_t>(lines, static_cast<uint32_t>(l.height) - start);
    for (uint32_t k = 0; k < lines; ++k) {
        // Decoding stops at the first row that does not lie fully within bits_size.
        if ((k + 1) * l.stride > bits_size)
            return static_cast<int32_t>(k);
        const uint8_t* row = bits + k * l.stride;
        int32_t stored = static_cast<int32_t>(start + k);
        uint32_t* out = image.data() + static_cast<size_t>(image_row(l, stored)) * static_cast<size_t>(l.width);
        for (int32_t x = 0; x < l.width; ++x) {
            switch (l.bits_per_pixel) {
            // At 1 bit the leftmost pixel is the byte's high bit; at 4 bits an even x takes the
            // high nibble.
            case 1: out[x] = colour_at(colours, (row[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: out[x] = colour_at(colours, (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4); break;
            case 8: out[x] = colour_at(colours, row[x]); break;
            default: {
                const uint8_t* p = row + 3 * x;
                // 24-bit pixels are stored blue, green, red.
                out[x] = kOpaque | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
                break;
            }
            }
        }
    }
    return static_cast<int32_t>(lines);
}

// At 8 bits, a non-stock palette gives its entries and leaves the rest black. Otherwise the first
// twenty default entries fill indices 0-9 and 246-255, around a cube at 0, 51, ..., 255 in indices
// 10-225, and 226-245 stay black. Depths other than 1, 4 and 8 give an empty table.
std::vector<uint32_t> standard_colours(uint16_t bits_per_pixel, HPALETTE palette)
{
    auto px = [](uint8_t r, uint8_t g, uint8_t b) { return pixel_of(RGB(r, g, b)); };
    switch (bits_per_pixel) {
    case 1: return { kBlackPixel, kWhitePixel };
    case 4:
        return { px(0, 0, 0), px(0x80, 0, 0), px(0, 0x80, 0), px(0x80, 0x80, 0), px(0, 0, 0x80), px(0x80, 0, 0x80),
            px(0, 0x80, 0x80), px(0x80, 0x80, 0x80), px(0xC0, 0xC0, 0xC0), px(0xFF, 0, 0), px(0, 0xFF, 0),
            px(0xFF, 0xFF, 0), px(0, 0, 0xFF), px(0xFF, 0, 0xFF), px(0, 0xFF, 0xFF), px(0xFF, 0xFF, 0xFF) };
    case 8: {
        std::vector<uint32_t> out(256, kBlackPixel);
        PaletteObject* pal = find_palette(palette);
        if (pal && !pal->stock) {
            for (size_t i = 0; i < pal->entries.size() && i < 256; ++i) {
                const PALETTEENTRY& e = pal->entries[i];
                out[i] = px(e.peRed, e.peGreen, e.peBlue);
            }
            return out;
        }
        const auto& sys = default_palette_entries();
        for (size_t i = 0; i < 10; ++i) {
            out[i] = px(sys[i].peRed, sys[i].peGreen, sys[i].peBlue);
            out[246 + i] = px(sys[10 + i].peRed, sys[10 + i].peGreen, sys[10 + i].peBlue);
        }
        // A 6 x 6 x 6 cube of colours fills the middle, so photographs keep their colours roughly.
        size_t i = 10;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    out[i++]
                        = px(static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51));
        return out;
    }
    default: return {};
    }
}

namespace {

// Picks the index with the smallest squared RGB distance; on a tie the lower index wins, and an
// exact match stops the search. Each answer is cached per colour, so repeated pixels cost one
// lookup. It holds a reference, so the table must outlive it, and an empty table gives index 0.
class NearestColour {
public:
    explicit NearestColour(const std::vector<uint32_t>& colours) : m_colours(colours) { }

    uint8_t operator()(uint32_t pixel)
    {
        pixel &= kColourBits;
        if (auto it = m_cache.find(pixel); it != m_cache.end())
            return it->second;
        uint8_t best = 0;
        int64_t best_distance = INT64_MAX;
        for (size_t i = 0; i < m_colours.size() && i < 256; ++i) {
            int64_t dr = static_cast<int64_t>((pixel >> 16) & 0xFF) - ((m_colours[i] >> 16) & 0xFF);
            int64_t dg = static_cast<int64_t>((pixel >> 8) & 0xFF) - ((m_colours[i] >> 8) & 0xFF);
            int64_t db = static_cast<int64_t>(pixel & 0xFF) - (m_colours[i] & 0xFF);
            int64_t d = dr * dr + dg * dg + db * db;
            if (d < best_distance) {
                best_distance = d;
                best = static_cast<uint8_t>(i);
                if (d == 0)
                    break;
            }
        }
        m_cache.emplace(pixel, best);
        return best;
    }

private:
    const std::vector<uint32_t>& m_colours;
    std::unordered_map<uint32_t, uint8_t> m_cache;
};

} // namespace

// Returns nothing when start is past the last row. The requested rows are turned into indices and
// RLE-compressed, or packed into zeroed rows padded to the stride.
std::vector<uint8_t> encode_dib(const DibLayout& l, const std::vector<uint32_t>& colours,
    const std::vector<uint32_t>& image, uint32_t start, uint32_t lines)
{
    if (start >= static_cast<uint32_t>(l.height))
        return {};
    lines = std::min<uint32_t>(lines, static_cast<uint32_t>(l.height) - start);
    NearestColour nearest(colours);
    auto image_row_of = [&](uint32_t k) {
        int32_t stored = static_cast<int32_t>(start + k);
        return image.data() + static_cast<size_t>(image_row(l, stored)) * static_cast<size_t>(l.width);
    };
    if (l.compression != BI_RGB) {
        std::vector<uint8_t> indices(static_cast<size_t>(l.width) * lines);
        for (uint32_t k = 0; k < lines; ++k) {
            const uint32_t* in = image_row_of(k);
            for (int32_t x = 0; x < l.width; ++x)
                indices[k * static_cast<size_t>(l.width) + static_cast<size_t>(x)] = nearest(in[x]);
        }
        auto rows = static_cast<int32_t>(lines);
        return l.compression == BI_RLE8 ? rle8_encode(indices.data(), l.width, rows)
                                        : rle4_encode(indices.data(), l.width, rows);
    }
    std::vector<uint8_t> out(l.stride * lines, 0);
    for (uint32_t k = 0; k < lines; ++k) {
        const uint32_t* in = image_row_of(k);
        uint8_t* row = out.data() + k * l.stride;
        for (int32_t x = 0; x < l.width; ++x) {
            switch (l.bits_per_pixel) {
            case 1:
                // The rows start zeroed, so only set bits and nibbles need OR-ing in.
                if (nearest(in[x]) & 1)
                    row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
                break;
            case 4:
                row[x / 2] = static_cast<uint8_t>(row[x / 2] | ((nearest(in[x]) & 0x0F) << ((x & 1) ? 0 : 4)));
                break;
            case 8: row[x] = nearest(in[x]); break;
            default:
                // Written blue, green, red; the alpha byte is dropped.
                row[3 * x] = static_cast<uint8_t>(in[x]);
                row[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
                break;
            }
        }
    }
    return out;
}

} // namespace gdi
