// Reading a picture: the header is checked against the picture format's own rules before its sizes
// are trusted, the picture's extent against the bytes that are there, and compressed rows are
// decoded bounded by the stream.
#include "platform/coding.h"
#include "platform/gdi/rle.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/pictures/picture_file.h"
#include "runtime/pictures/picture_format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pictures {

using tav::Operation;
using tav::Result;
using tav::Status;
namespace io = cardfile::io;

namespace {

// Every refusal in this file is reported as damage under CheckPicture, which is what the tests
// check.
Status damaged() { return Status::damaged(Operation::CheckPicture); }

// What the header says, once it has been found consistent.
struct Parsed {
    PictureHead head;
    PictureLayout layout;
    uint32_t palette_entries = 0;
    uint32_t extent = 0; // bytes of the whole picture
};

// Checks run in order: the head words, then the full 0xB8-byte header, then the information header
// against the head. Only then are the sizes derived from it trusted.
Result<Parsed> parse_header(std::span<const uint8_t> bytes)
{
    TRY(PictureHead head, read_head(bytes));
    if (bytes.size() < kHeaderSize)
        return damaged();
    const uint8_t* h = bytes.data();
    const uint8_t* info = h + kInfoHeaderField;
    uint32_t compression = coding::get_u32(info + 16);
    // The information header must be 40 bytes long and repeat the head's width, height and bit
    // count.
    if (coding::get_u32(info) != kInfoHeaderSize || coding::get_i32(info + 4) != head.width
        || coding::get_i32(info + 8) != head.height || coding::get_u16(info + 14) != head.bits)
        return damaged();
    bool compressed = compression != BI_RGB;
    // The only compressed pairs accepted are RLE8 with 8 bits and RLE4 with 4 bits; any other
    // nonzero compression is refused.
    if (compressed && !((compression == BI_RLE8 && head.bits == 8) || (compression == BI_RLE4 && head.bits == 4)))
        return damaged();
    Parsed p;
    p.head = head;
    uint32_t colour_info = coding::get_u16(h + kColourInfoField);
    uint32_t table = 4 * Dib::table_entries(head.bits);
    // After 40 bytes and the colour table, the rest must be whole 4-byte palette entries. For
    // example, at 8 bits the table is 1024 bytes, so 1076 gives 3 entries while 1066 is refused.
    if (colour_info < kInfoHeaderSize + table || (colour_info - kInfoHeaderSize - table) % 4)
        return damaged();
    p.palette_entries = (colour_info - kInfoHeaderSize - table) / 4;
    p.layout = layout_of(head.width, head.height, head.bits, p.palette_entries);
    // The compression flag comes from the header itself, not from the bit count.
    p.layout.compressed = compressed;
    if (coding::get_u16(h + kRowBytesField) != p.layout.row_bytes)
        return damaged();
    // For example, 20 x 10 at 24 bits has 60-byte rows, so the extent is 184 + 600 = 784.
    if (!compressed) {
        p.extent = p.layout.data_offset() + p.layout.row_bytes * static_cast<uint32_t>(head.height);
        return p;
    }
    // The band table's totals grow; the largest is where the last band ended, before the end mark.
    uint32_t last = 0;
    // Band totals end at the first zero. They must never fall and never point before the rows, and
    // the last one is where the rows end.
    for (uint32_t band = 0; band < kBandCount; ++band) {
        uint32_t total = coding::get_u32(h + kBandTableField + 4 * band);
        if (total == 0)
            break;
        if (total < last || total < p.layout.data_offset())
            return damaged();
        last = total;
    }
    // The check against UINT32_MAX - 2 keeps the 2 bytes added for the end mark (0, 1) from
    // wrapping.
    if (last == 0 || last > UINT32_MAX - 2)
        return damaged();
    p.extent = last + 2;
    return p;
}

// Index bytes (rows bottom first) into the DIB's packed rows.
void pack(Dib& dib, const std::vector<uint8_t>& indices)
{
    // This is only reached for compressed pictures, so the bit count is 4 or 8. At 4 bits, pixels
    // are packed high nibble first; with width 5, the last byte is in[4] << 4.
    for (int32_t y = 0; y < dib.height; ++y) {
        uint8_t* row = dib.rows.data() + static_cast<size_t>(y) * dib.row_bytes();
        const uint8_t* in = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(dib.width);
        if (dib.bits == 8) {
            std::memcpy(row, in, static_cast<size_t>(dib.width));
            continue;
        }
        for (int32_t x = 0; x < dib.width; x += 2) {
            uint8_t hi = in[x] & 0x0F;
            uint8_t lo = x + 1 < dib.width ? in[x + 1] & 0x0F : 0;
            row[x / 2] = static_cast<uint8_t>((hi << 4) | lo);
        }
    }
}

} // namespace

// Needs only 14 bytes, up to the bit-count word. The sizes are read as unsigned words, and both
// marks are accepted.
Result<PictureHead> read_head(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kBitsField + 2)
        return damaged();
    PictureHead head;
    head.mark = coding::get_u16(bytes.data() + kMarkField);
    head.height = coding::get_u16(bytes.data() + kHeightField);
    head.width = coding::get_u16(bytes.data() + kWidthField);
    head.bits = coding::get_u16(bytes.data() + kBitsField);
    if ((head.mark != kMark && head.mark != kMonochromeMark) || !fits_picture(head.width, head.height, head.bits))
        return damaged();
    return head;
}

// Lets a caller learn a picture's full size from its header alone, before reading the rest.
Result<uint32_t> picture_extent(std::span<const uint8_t> header)
{
    TRY(Parsed p, parse_header(header));
    return p.extent;
}

Result<Dib> read_picture(std::span<const uint8_t> bytes)
{
    TRY(Parsed p, parse_header(bytes));
    // The picture must lie wholly inside the bytes; any bytes after the extent are ignored.
    if (p.extent > bytes.size())
        return damaged();
    Dib dib = Dib::blank(p.head.width, p.head.height, p.head.bits);
    dib.monochrome = p.head.mark == kMonochromeMark;
    const uint8_t* table = bytes.data() + kColourTableField;
    // Colour-table entries are stored blue, green, red, reserved and are rebuilt as 0x00RRGGBB.
    for (size_t i = 0; i < dib.colours.size(); ++i)
        dib.colours[i] = (static_cast<uint32_t>(table[4 * i + 2]) << 16)
            | (static_cast<uint32_t>(table[4 * i + 1]) << 8) | table[4 * i];
    const uint8_t* palette = table + p.layout.table_bytes;
    for (uint32_t i = 0; i < p.palette_entries; ++i)
        dib.palette.push_back({ palette[4 * i], palette[4 * i + 1], palette[4 * i + 2], palette[4 * i + 3] });
    // The data runs from the data offset to the extent, so a compressed stream includes its end
    // mark.
    std::span<const uint8_t> data = bytes.subspan(p.layout.data_offset(), p.extent - p.layout.data_offset());
    if (!p.layout.compressed) {
        std::copy(data.begin(), data.end(), dib.rows.begin());
        return dib;
    }
    gdi::RleImage image;
    image.width = dib.width;
    image.height = dib.height;
    gdi::rle_decode(data, dib.bits, image);
    pack(dib, image.indices);
    return dib;
}

// The header is read and checked first, so no more than the extent, and never more than the limit,
// is allocated or read. A failed read gives a DOS status and a short read gives damage.
Result<Dib> read_picture(HFILE file, uint32_t limit)
{
    std::array<uint8_t, kHeaderSize> header {};
    if (limit < kHeaderSize)
        return damaged();
    auto got = io::read_here(file, header);
    if (!got)
        return Status::dos(Operation::ReadFile, nullptr, got.error());
    if (*got != header.size())
        return damaged();
    TRY(Parsed p, parse_header(header));
    if (p.extent > limit)
        return damaged();
    std::vector<uint8_t> bytes(p.extent);
    std::copy(header.begin(), header.end(), bytes.begin());
    auto rest = io::read_here(file, std::span(bytes).subspan(kHeaderSize));
    if (!rest)
        return Status::dos(Operation::ReadFile, nullptr, rest.error());
    if (*rest != bytes.size() - kHeaderSize)
        return damaged();
    // The whole buffer is parsed again, and the extent check there now holds by construction.
    return read_picture(bytes);
}

} // namespace pictures
