/*
 * Turns PNG and BMP bytes, DOS files and the clipboard's bitmaps into Dib pictures, and turns a
 * Dib back into PNG bytes or a PNG file. PNG input goes through libpng's simplified API:
 * dib_from_png checks the size with fits_picture, then picks one of three readers by the image's
 * own format, and each reader sets the output format before it finishes the read. BMP input is cut
 * down to a packed DIB, with any gap before the bits closed, and passed to dib_from_packed. The
 * file and cardfile entry points chain these steps through TRY, so the first step that fails
 * decides the status returned.
 */
#include "runtime/pictures/image_files.h"

#include "platform/coding.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/pictures/picture_table.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace pictures {

using tav::Operation;
using tav::Result;
using tav::Status;
namespace io = cardfile::io;

namespace {

// Every malformed or unreadable image reports this same damaged status under CheckPicture, so
// callers cannot tell which check refused it.
Status damaged() { return Status::damaged(Operation::CheckPicture); }

// Frees a libpng image on every path.
struct PngImage {
    // Zero-initialised, so png_image_free has no opaque state to release when begin_read was never
    // called or failed; libpng also needs the version set before any call.
    png_image image {};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    // Copying is deleted because two copies would free the same libpng state twice.
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

// The smallest picture bit count whose table holds the colours: up to 2 gives 1 bit, 3 to 16 give
// 4, and more give 8. For example, a 5-entry palette becomes a 4-bit picture.
uint16_t bits_for_colours(uint32_t colours) { return colours <= 2 ? 1 : colours <= 16 ? 4 : 8; }

// One index (or grey level) byte per pixel, rows top first, into the DIB.
void put_indices(Dib& dib, const std::vector<uint8_t>& values)
{
    // values must hold width × height bytes in top-first order; set_pixel places each one into the
    // bottom-first rows.
    for (int32_t y = 0; y < dib.height; ++y)
        for (int32_t x = 0; x < dib.width; ++x)
            dib.set_pixel(
                x, y, values[static_cast<size_t>(y) * static_cast<size_t>(dib.width) + static_cast<size_t>(x)]);
}

Result<Dib> read_colour_mapped(PngImage& png)
{
    // With this format, finish_read delivers one index byte per pixel and an RGB map of entries,
    // with any alpha composed onto the white background given below.
    png.image.format = PNG_FORMAT_RGB_COLORMAP;
    const uint32_t entries = png.image.colormap_entries;
    // A map with 0 entries or more than 256 cannot become a colour table; the 768-byte map buffer
    // covers every count accepted here.
    if (entries == 0 || entries > 256)
        return damaged();
    std::vector<uint8_t> map(3 * 256);
    std::vector<uint8_t> indices(static_cast<size_t>(png.image.width) * png.image.height);
    png_color white { 255, 255, 255 };
    if (!png_image_finish_read(&png.image, &white, indices.data(), 0, map.data()))
        return damaged();
    Dib dib = Dib::blank(
        static_cast<int32_t>(png.image.width), static_cast<int32_t>(png.image.height), bits_for_colours(entries));
    // The blank picture's grey ramp is cleared so that table slots past the PNG's entries are
    // black. For example, 5 entries at 4 bits leave entries 5 to 15 at 0.
    std::fill(dib.colours.begin(), dib.colours.end(), 0);
    for (uint32_t i = 0; i < entries; ++i)
        dib.colours[i]
            = (static_cast<uint32_t>(map[3 * i]) << 16) | (static_cast<uint32_t>(map[3 * i + 1]) << 8) | map[3 * i + 2];
    put_indices(dib, indices);
    return dib;
}

Result<Dib> read_grey(PngImage& png)
{
    // Any greyscale PNG, with or without alpha, is read as one 8-bit level per pixel over white.
    png.image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> levels(static_cast<size_t>(png.image.width) * png.image.height);
    png_color white { 255, 255, 255 };
    if (!png_image_finish_read(&png.image, &white, levels.data(), 0, nullptr))
        return damaged();
    // When every level is 0 or 255 the picture drops to 1 bit and the levels become indices 0 and
    // 1 into the blank two-entry table. Otherwise each level is used directly as an index into the
    // 256-step grey ramp, so 128 reads back as 0x808080.
    bool two_levels = std::all_of(levels.begin(), levels.end(), [](uint8_t v) { return v == 0 || v == 255; });
    Dib dib
        = Dib::blank(static_cast<int32_t>(png.image.width), static_cast<int32_t>(png.image.height), two_levels ? 1 : 8);
    if (two_levels)
        std::transform(
            levels.begin(), levels.end(), levels.begin(), [](uint8_t v) { return static_cast<uint8_t>(v ? 1 : 0); });
    put_indices(dib, levels);
    return dib;
}

Result<Dib> read_true_colour(PngImage& png)
{
    // BGR is the byte order of a 24-bit DIB row, so libpng can write straight into rows.
    png.image.format = PNG_FORMAT_BGR;
    // The blank picture supplies rows already sized at row_bytes each, padding included, which the
    // negative stride below relies on.
    Dib dib = Dib::blank(static_cast<int32_t>(png.image.width), static_cast<int32_t>(png.image.height), 24);
    png_color white { 255, 255, 255 };
    // DIB rows are stored bottom first: a negative row stride has libpng write them so.
    if (!png_image_finish_read(&png.image, &white, dib.rows.data(), -static_cast<png_int_32>(dib.row_bytes()), nullptr))
        return damaged();
    return dib;
}

Result<std::vector<uint8_t>> read_dos_file(const char* path)
{
    // A null path is opened as an empty name, which fails like any other missing file.
    auto file = io::open_shared(path ? path : "");
    if (!file)
        return Status::dos(Operation::OpenFile, path, file.error());
    auto length = io::length(*file);
    // A length that cannot be found, or one above kLargestImageFile, counts as damaged; the file
    // is closed on this path and on every later one.
    if (!length || *length > kLargestImageFile) {
        io::close(*file);
        return damaged();
    }
    std::vector<uint8_t> bytes(*length);
    bool read = io::read_all(*file, 0, bytes);
    io::close(*file);
    if (!read)
        return Status::dos(Operation::ReadFile, path, kernel::DosError::ReadFault);
    return bytes;
}

} // namespace

Result<Dib> dib_from_png(std::span<const uint8_t> bytes)
{
    PngImage png;
    // begin_read parses only the header. No pixels are decoded until a reader calls finish_read.
    if (bytes.empty() || !png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
        return damaged();
    // Sides are capped at 0x8000 before the cast, so huge unsigned values cannot wrap to small or
    // negative int32 values; 0x8000 is itself above the side limit and is refused. Checking at 24
    // bits tests the longest row, so a size that passes also fits at 1, 4 or 8 bits.
    if (!fits_picture(static_cast<int32_t>(std::min<png_uint_32>(png.image.width, 0x8000)),
            static_cast<int32_t>(std::min<png_uint_32>(png.image.height, 0x8000)), 24))
        return damaged();
    // A colour-mapped PNG goes to the palette reader even when its palette is grey; other grey
    // images go to read_grey, and all the rest become 24-bit.
    if (png.image.format & PNG_FORMAT_FLAG_COLORMAP)
        return read_colour_mapped(png);
    if (!(png.image.format & PNG_FORMAT_FLAG_COLOR))
        return read_grey(png);
    return read_true_colour(png);
}

Result<Dib> dib_from_bmp(std::span<const uint8_t> bytes)
{
    constexpr size_t kFileHeader = 14;
    // The 14-byte file header and a 40-byte information header must both be present before any
    // field is read.
    if (bytes.size() < kFileHeader + 40 || bytes[0] != 'B' || bytes[1] != 'M')
        return damaged();
    uint32_t bits_at = coding::get_u32(bytes.data() + 10);
    std::span<const uint8_t> packed = bytes.subspan(kFileHeader);
    uint32_t header = coding::get_u32(packed.data());
    uint16_t bit_count = coding::get_u16(packed.data() + 14);
    uint32_t compression = coding::get_u32(packed.data() + 16);
    // Colours used, at offset 32 of the information header; 0 means a full table of 2^bits
    // entries.
    uint32_t used = coding::get_u32(packed.data() + 32);
    if (header < 40 || header > packed.size() || bit_count == 0 || used > 256)
        return damaged();
    // The colour table and masks lie between the header and the bits; the bits start at the offset the
    // file header gives, which may leave a gap.
    size_t table = bit_count <= 8 ? 4 * (used ? used : 1u << bit_count) : 0;
    // With compression 3 (bit fields), three 4-byte masks follow a 40-byte header; larger headers
    // hold the masks inside themselves.
    size_t masks = compression == 3 && header == 40 ? 12 : 0;
    size_t before_bits = kFileHeader + header + masks + table;
    if (bits_at < before_bits || bits_at > bytes.size())
        return damaged();
    // With no gap, the bytes after the file header already form a packed DIB and are passed on
    // without copying.
    if (bits_at == before_bits)
        return dib_from_packed(packed);
    // Otherwise a copy joins the header, masks and table to the bits and drops the gap. For
    // example, an 8-bit file with a 10-byte gap keeps 40 + 1024 bytes, then the bits that start at
    // 1088.
    std::vector<uint8_t> joined(bytes.begin() + kFileHeader, bytes.begin() + static_cast<ptrdiff_t>(before_bits));
    joined.insert(joined.end(), bytes.begin() + bits_at, bytes.end());
    return dib_from_packed(joined);
}

Result<Dib> dib_from_image_file(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    // Anything that does not start with the PNG signature is tried as a BMP, whose own checks
    // refuse other files.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
        return dib_from_png(bytes);
    return dib_from_bmp(bytes);
}

Result<std::vector<uint8_t>> png_of(const Dib& dib)
{
    if (!fits_picture(dib.width, dib.height, dib.bits))
        return damaged();
    PngImage png;
    png.image.width = static_cast<png_uint_32>(dib.width);
    png.image.height = static_cast<png_uint_32>(dib.height);
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> map;
    png_int_32 stride = 0;
    const void* buffer = nullptr;
    // 24-bit rows are handed over as they are: the negative stride makes libpng take the
    // bottom-first rows in top-first order.
    if (dib.bits == 24) {
        png.image.format = PNG_FORMAT_BGR;
        stride = -static_cast<png_int_32>(dib.row_bytes());
        buffer = dib.rows.data();
    } else {
        // Palette pictures become colour-mapped PNGs: the table is unpacked into RGB triples, and
        // every pixel's index is unpacked into its own byte, in top-first order.
        png.image.format = PNG_FORMAT_RGB_COLORMAP;
        png.image.colormap_entries = static_cast<png_uint_32>(dib.colours.size());
        for (uint32_t c : dib.colours)
            map.insert(
                map.end(), { static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c) });
        for (int32_t y = 0; y < dib.height; ++y)
            for (int32_t x = 0; x < dib.width; ++x) {
                // y counts from the top, so row y lies height − 1 − y rows into the buffer. For
                // example, with height 19, y = 0 reads the last stored row.
                const uint8_t* row = dib.rows.data() + static_cast<size_t>(dib.height - 1 - y) * dib.row_bytes();
                // At 4 bits the high nibble is the left pixel, and at 1 bit bit 7 is the leftmost,
                // as in DIB rows.
                pixels.push_back(dib.bits == 8 ? row[x]
                        : dib.bits == 4        ? static_cast<uint8_t>((x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4)
                                               : static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1));
            }
        buffer = pixels.data();
    }
    png_alloc_size_t size = 0;
    // With a null buffer, this first call only reports the size needed; the second call writes
    // into a buffer of that size and sets size to the bytes actually written.
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, buffer, stride, map.empty() ? nullptr : map.data()))
        return Status::no_memory();
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(
            &png.image, out.data(), &size, 0, buffer, stride, map.empty() ? nullptr : map.data()))
        return Status::no_memory();
    out.resize(size);
    return out;
}

Result<Dib> read_image_file(const char* path)
{
    TRY(std::vector<uint8_t> bytes, read_dos_file(path));
    return dib_from_image_file(bytes);
}

Status write_png_file(const Dib& dib, const char* path)
{
    TRY(std::vector<uint8_t> png, png_of(dib));
    // Replace overwrites an existing file of that name.
    auto file = io::create(path ? path : "", io::Create::Replace);
    if (!file)
        return Status::dos(Operation::CreateFile, path, file.error());
    bool written = io::write_all(*file, 0, png);
    io::close(*file);
    // After a failed write the partial file is removed, the removal's own result is ignored, and
    // the failure is reported as a full disk.
    if (!written) {
        (void)io::remove(path);
        return Status::dos(Operation::WriteFile, path, kernel::DosError::DiskFull);
    }
    return {};
}

Result<Dib> clipboard_picture(HWND owner)
{
    // The check comes before opening, so an empty clipboard is never held open; no picture is
    // reported as FileNotFound.
    if (!IsClipboardFormatAvailable(CF_DIB) && !IsClipboardFormatAvailable(CF_BITMAP))
        return Status::dos(Operation::ReadFile, nullptr, kernel::DosError::FileNotFound);
    if (!OpenClipboard(owner))
        return Status::dos(Operation::OpenFile, nullptr, kernel::DosError::AccessDenied);
    // Starts as damaged, so a handle that cannot be got or locked leaves this status.
    Result<Dib> dib = damaged();
    // CF_DIB is preferred. GlobalSize bounds the bytes that dib_from_packed may read.
    if (HGLOBAL packed = GetClipboardData(CF_DIB)) {
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(packed));
        if (bytes)
            dib = dib_from_packed({ bytes, GlobalSize(packed) });
        GlobalUnlock(packed);
    } else if (HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) {
        // The clipboard's palette, when it offers one, is selected with the bitmap and goes with it.
        HDC dc = CreateCompatibleDC(0);
        HPALETTE palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
        // The third argument 1 selects the palette as a background palette; the previous one is
        // put back before the context is deleted.
        HPALETTE old = palette ? SelectPalette(dc, palette, 1) : 0;
        dib = dib_of_bitmap(dc, bitmap);
        if (palette)
            SelectPalette(dc, old, 1);
        DeleteDC(dc);
    }
    // The clipboard is closed on every path after a successful open; the Dib returned holds its
    // own vectors, not clipboard memory.
    CloseClipboard();
    return dib;
}

Result<uint32_t> add_image_file(cardfile::HandleView& h, const char* path)
{
    TRY(Dib dib, read_image_file(path));
    return add_picture(h, dib);
}

Status export_picture_png(cardfile::HandleView& h, uint32_t number, const char* path)
{
    TRY(Dib dib, read_cardfile_picture(h, number));
    return write_png_file(dib, path);
}

} // namespace pictures
