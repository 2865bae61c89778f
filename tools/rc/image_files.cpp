/*
 * Reads PNG files through cairo and BMP files through the platform's DIB decoder into one Image
 * form: unpremultiplied 0xAARRGGBB pixels, top row first, with a BMP's own bits and colour table
 * kept. packed_dib checks size and bits, builds the header and colour table and has
 * gdi::encode_dib write the rows; icon_image first blacks out pixels less than half opaque, calls
 * packed_dib, then appends the one-bit mask and patches the header. Each failure is a CompileError
 * naming the place it was given.
 */
#include "tools/rc/image_files.h"

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_records.h"
#include "tools/rc/source_tokens.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace rc {

namespace {

// ORed into pixels and table entries for full opacity; on its own it is opaque black, the fill for
// rows and table slots nothing else sets.
constexpr uint32_t kOpaque = 0xFF000000;
constexpr size_t kFileHeaderSize = 14; // a BMP file's own header before the packed DIB

// Little-endian, as the BMP and DIB fields are.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16
        | static_cast<uint32_t>(b[at + 3]) << 24;
}

void put_u16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    put_u16(b, at, static_cast<uint16_t>(v));
    put_u16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

Image read_png(const std::string& path, const std::string& where)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // A load that fails still gives a surface, in an error status, which must be destroyed.
        cairo_surface_destroy(surface);
        throw CompileError(where + ": " + path + " is not a PNG file that can be read");
    }
    Image out;
    out.width = cairo_image_surface_get_width(surface);
    out.height = cairo_image_surface_get_height(surface);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.width, out.height);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    // Painting with SOURCE onto a new ARGB32 surface copies rather than blends, so any PNG format
    // ends up as ARGB32 words with alpha intact.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushed so pending drawing reaches the memory read below.
    cairo_surface_flush(argb);
    const uint8_t* data = cairo_image_surface_get_data(argb);
    int stride = cairo_image_surface_get_stride(argb);
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            uint32_t p;
            // Rows are addressed by cairo's stride, which may be wider than four bytes a pixel;
            // ARGB32 keeps each pixel as a native-endian 32-bit word.
            std::memcpy(
                &p, data + static_cast<size_t>(y) * static_cast<size_t>(stride) + 4u * static_cast<size_t>(x), 4);
            // Cairo keeps colours multiplied by their opacity; the bitmap keeps them whole.
            uint32_t a = p >> 24;
            // Alpha 0 and 255 need no change. Example: alpha 128 with stored red 64 gives 64 * 255
            // / 128 = 127; the min keeps rounding from passing 255.
            if (a != 0 && a != 255) {
                auto whole
                    = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift) & 0xFF) * 255 / a) << shift; };
                p = (a << 24) | whole(16) | whole(8) | whole(0);
            }
            out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = p;
        }
    }
    cairo_surface_destroy(argb);
    cairo_surface_destroy(surface);
    return out;
}

Image read_bmp(const std::vector<uint8_t>& file, const std::string& path, const std::string& where)
{
    auto refuse = [&](const std::string& why) { throw CompileError(where + ": " + path + ": " + why); };
    // Needs the 14-byte file header and the 40-byte bitmap header before anything is read.
    if (file.size() < kFileHeaderSize + sizeof(BITMAPINFOHEADER))
        refuse("the BMP file ends before its bitmap header");
    BITMAPINFOHEADER header;
    std::memcpy(&header, file.data() + kFileHeaderSize, sizeof header);
    std::optional<gdi::DibLayout> layout = gdi::dib_layout(header, DIB_RGB_COLORS);
    if (!layout)
        refuse("a bitmap of 1, 4, 8 or 24 bits with a 40-byte header was expected");
    size_t table = kFileHeaderSize + sizeof header;
    if (table + layout->table_bytes > file.size())
        refuse("the BMP file ends in its colour table");
    // Header and colour table, zero-padded to a whole BITMAPINFO so the cast below stays within
    // the buffer even when there is no table.
    std::vector<uint8_t> info(file.begin() + static_cast<long>(kFileHeaderSize),
        file.begin() + static_cast<long>(table + layout->table_bytes));
    info.resize(std::max(info.size(), sizeof(BITMAPINFO)), 0);
    std::vector<uint32_t> colours
        = gdi::dib_colours(*reinterpret_cast<const BITMAPINFO*>(info.data()), *layout, DIB_RGB_COLORS, 0);
    // The file header's offset of the rows, at byte 10; it must lie after the colour table and
    // within the file.
    size_t bits_at = u32_at(file, 10);
    if (bits_at < table + layout->table_bytes || bits_at > file.size())
        refuse("the offset of its rows lies outside the file");
    Image out;
    out.width = layout->width;
    out.height = layout->height;
    out.file_bits = layout->bits_per_pixel;
    out.table = colours;
    // Prefilled opaque black, so any pixel the decoder does not write stays opaque.
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), kOpaque);
    int32_t rows = gdi::decode_dib(*layout, colours, file.data() + bits_at, file.size() - bits_at, 0,
        static_cast<uint32_t>(layout->height), out.pixels);
    // Too few rows are refused only for uncompressed bitmaps; for other compressions the rows
    // decoded are kept.
    if (rows < layout->height && layout->compression == BI_RGB)
        refuse("the BMP file ends in its rows");
    return out;
}

} // namespace

Image read_image(const std::string& path, const std::string& where)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CompileError(where + ": " + path + " cannot be read");
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static constexpr uint8_t kPng[] = { 0x89, 'P', 'N', 'G' };
    // A PNG is told by its first four bytes and a BMP by "BM"; a PNG is then read again from its
    // path by cairo.
    if (file.size() >= 4 && std::equal(std::begin(kPng), std::end(kPng), file.begin()))
        return read_png(path, where);
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M')
        return read_bmp(file, path, where);
    throw CompileError(where + ": " + path + " is neither a PNG nor a BMP file");
}

Dib packed_dib(const Image& image, uint16_t bits, const std::string& where)
{
    // Width and height must fit the uint16_t fields of Dib and the signed header fields.
    if (image.width < 1 || image.height < 1 || image.width > 0x7FFF || image.height > 0x7FFF)
        throw CompileError(where + ": a picture of 1 to 32767 pixels each way was expected");
    BITMAPINFOHEADER h {};
    h.biSize = sizeof h;
    h.biWidth = image.width;
    h.biHeight = image.height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    // dib_layout refuses any bit count it does not know and gives the image bytes and table size
    // used below.
    std::optional<gdi::DibLayout> layout = gdi::dib_layout(h, DIB_RGB_COLORS);
    if (!layout)
        throw CompileError(where + ": bits 1, 4, 8 or 24 was expected");
    h.biSizeImage = static_cast<DWORD>(layout->image_bytes);

    // The colour table: the image's colours as they first appear, opacity left out.
    std::vector<uint32_t> colours;
    // A BMP kept at its own bits keeps its table, padded with opaque black: a 4-bit file with 10
    // entries gets 16.
    if (bits < 24 && bits == image.file_bits && !image.table.empty()) {
        colours = image.table;
        colours.resize(layout->colours, kOpaque);
    } else if (bits < 24) {
        std::map<uint32_t, size_t> seen;
        for (uint32_t p : image.pixels) {
            // Opacity is dropped before counting, so colours differing only in alpha share one
            // entry.
            uint32_t colour = p | kOpaque;
            if (seen.emplace(colour, colours.size()).second)
                colours.push_back(colour);
        }
        // Example: an image of 3 colours at bits 1, whose table holds 2, is refused. At 24 bits
        // the table stays empty.
        if (colours.size() > layout->colours)
            throw CompileError(where + ": the picture has " + std::to_string(colours.size()) + " colours; bits "
                + std::to_string(bits) + " holds at most " + std::to_string(layout->colours));
        colours.resize(layout->colours, kOpaque);
    }
    std::vector<uint32_t> opaque(image.pixels.size());
    std::transform(image.pixels.begin(), image.pixels.end(), opaque.begin(), [](uint32_t p) { return p | kOpaque; });

    Dib out;
    out.width = static_cast<uint16_t>(image.width);
    out.height = static_cast<uint16_t>(image.height);
    out.bits = bits;
    out.bytes.resize(sizeof h);
    std::memcpy(out.bytes.data(), &h, sizeof h);
    // Each entry is written blue, green, red, then a zero byte.
    for (uint32_t c : colours) {
        out.bytes.push_back(static_cast<uint8_t>(c));
        out.bytes.push_back(static_cast<uint8_t>(c >> 8));
        out.bytes.push_back(static_cast<uint8_t>(c >> 16));
        out.bytes.push_back(0);
    }
    std::vector<uint8_t> rows = gdi::encode_dib(*layout, colours, opaque, 0, static_cast<uint32_t>(image.height));
    out.bytes.insert(out.bytes.end(), rows.begin(), rows.end());
    return out;
}

Dib icon_image(const Image& image, uint16_t bits, const std::string& where)
{
    // The icon group entry built in ProgramResources::read keeps width and height in one byte
    // each.
    if (image.width > 255 || image.height > 255)
        throw CompileError(where + ": an icon of at most 255 by 255 pixels was expected");
    Image shown = image;
    for (uint32_t& p : shown.pixels) {
        // Pixels less than half opaque become opaque black in the colour rows; the original image
        // still decides the mask.
        if ((p >> 24) < 0x80)
            p = kOpaque;
    }
    Dib out = packed_dib(shown, bits, where);
    // Mask rows are padded to whole 32-bit words: width 20 gives (20 + 31) / 32 * 4 = 4 bytes.
    size_t mask_stride = ((static_cast<size_t>(image.width) + 31) / 32) * 4;
    std::vector<uint8_t> mask(mask_stride * static_cast<size_t>(image.height), 0);
    for (int32_t y = 0; y < image.height; ++y) {
        // Mask rows go bottom first: image row y is mask row height - 1 - y.
        uint8_t* row = mask.data() + static_cast<size_t>(image.height - 1 - y) * mask_stride;
        for (int32_t x = 0; x < image.width; ++x) {
            // The leftmost pixel is the highest bit: x = 9 sets 0x40 in byte 1.
            if ((image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] >> 24)
                < 0x80)
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    // The header describes colours and mask together: twice the height, and the size of both.
    put_u32(out.bytes, offsetof(BITMAPINFOHEADER, biHeight), static_cast<uint32_t>(image.height * 2));
    // biSizeImage grows by the mask bytes, 64 for a 16 by 16 icon.
    put_u32(out.bytes, offsetof(BITMAPINFOHEADER, biSizeImage),
        static_cast<uint32_t>(u32_at(out.bytes, offsetof(BITMAPINFOHEADER, biSizeImage)) + mask.size()));
    out.bytes.insert(out.bytes.end(), mask.begin(), mask.end());
    return out;
}

} // namespace rc
