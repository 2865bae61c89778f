// Writing a picture: the header, the colour table and palette, then the rows band by band, each band
// compressed on its own (4 and 8 bits) and its running total entered in the band table; at the end
// the header is written again with the band table filled in.
#include "platform/coding.h"
#include "platform/gdi/rle.h"
#include "platform/kernel/dos_file_table.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/pictures/picture_file.h"
#include "runtime/pictures/picture_format.h"

#include <algorithm>
#include <array>

namespace pictures {

using tav::Operation;
using tav::Result;
using tav::Status;
namespace io = cardfile::io;

PictureLayout layout_of(int32_t width, int32_t height, uint16_t bits, uint32_t palette_entries)
{
    PictureLayout l;
    l.row_bytes = Dib::stride(width, bits);
    l.compressed = bits == 4 || bits == 8;
    // Room for a compressed row at its worst: escapes and padding around absolute stretches.
    if (bits == 4)
        l.band_buffer = l.row_bytes + 2 + 4 * ((l.row_bytes + 255) / 256);
    else if (bits == 8)
        l.band_buffer = l.row_bytes + l.row_bytes / 8 + 8;
    else
        l.band_buffer = l.row_bytes;
    l.band_rows = std::max<uint32_t>(1, kBandBytesLimit / std::max<uint32_t>(1, l.band_buffer));
    uint32_t rows = static_cast<uint32_t>(height);
    if ((rows + l.band_rows - 1) / l.band_rows > kBandCount)
        l.band_rows = (rows + kBandCount - 1) / kBandCount;
    l.table_bytes = 4 * Dib::table_entries(bits);
    l.colour_info = kInfoHeaderSize + l.table_bytes + 4 * palette_entries;
    return l;
}

namespace {

// The header, the information header, the colour table and the palette, as first written.
std::vector<uint8_t> header_bytes(const Dib& dib, const PictureLayout& l)
{
    std::vector<uint8_t> out(l.data_offset(), 0);
    uint8_t* h = out.data();
    coding::put_u16(h + kMarkField, kMark);
    coding::put_u16(h + kHeightField, static_cast<uint16_t>(dib.height));
    coding::put_u16(h + kWidthField, static_cast<uint16_t>(dib.width));
    coding::put_u16(h + kMonoRowBytesField, static_cast<uint16_t>((dib.width + 7) / 8));
    coding::put_u16(h + kBitsField, dib.bits);
    coding::put_u16(h + kColourInfoField, static_cast<uint16_t>(l.colour_info));
    coding::put_u16(h + kRowBytesField, static_cast<uint16_t>(l.row_bytes));
    coding::put_u16(h + kBandRowsField, static_cast<uint16_t>(std::min<uint32_t>(l.band_rows, 0xFFFF)));
    coding::put_u16(h + kBandBufferField, static_cast<uint16_t>(std::min<uint32_t>(l.band_buffer, 0xFFFF)));
    std::vector<uint8_t> info = bitmap_info(dib);
    if (l.compressed)
        coding::put_u32(info.data() + 16, dib.bits == 8 ? BI_RLE8 : BI_RLE4);
    std::copy(info.begin(), info.end(), out.begin() + kInfoHeaderField);
    uint8_t* palette = h + kColourTableField + l.table_bytes;
    for (size_t i = 0; i < dib.palette.size(); ++i) {
        palette[4 * i] = dib.palette[i].peRed;
        palette[4 * i + 1] = dib.palette[i].peGreen;
        palette[4 * i + 2] = dib.palette[i].peBlue;
        palette[4 * i + 3] = dib.palette[i].peFlags;
    }
    return out;
}

// Rows [first, first + count) counted from the bottom, as stored: raw, or compressed without the
// stream's own end-of-bitmap escape so that the bands join into one stream.
std::vector<uint8_t> band_bytes(const Dib& dib, uint32_t first, uint32_t count, bool compressed)
{
    const size_t stride = dib.row_bytes();
    const uint8_t* start = dib.rows.data() + first * stride;
    if (!compressed)
        return { start, start + count * stride };
    std::vector<uint8_t> indices(static_cast<size_t>(dib.width) * count);
    for (uint32_t r = 0; r < count; ++r)
        for (int32_t x = 0; x < dib.width; ++x) {
            const uint8_t* row = start + r * stride;
            indices[r * static_cast<size_t>(dib.width) + static_cast<size_t>(x)]
                = dib.bits == 8 ? row[x] : static_cast<uint8_t>((x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4);
        }
    std::vector<uint8_t> stream = dib.bits == 8
        ? gdi::rle8_encode(indices.data(), dib.width, static_cast<int32_t>(count))
        : gdi::rle4_encode(indices.data(), dib.width, static_cast<int32_t>(count));
    stream.resize(stream.size() - 2);
    return stream;
}

Status short_write() { return Status::dos(Operation::WriteFile, nullptr, kernel::DosError::DiskFull); }

} // namespace

Result<uint32_t> write_picture(HFILE file, const Dib& dib)
{
    if (!fits_picture(dib.width, dib.height, dib.bits) || dib.colours.size() != Dib::table_entries(dib.bits)
        || dib.rows.size() < static_cast<size_t>(dib.row_bytes()) * static_cast<size_t>(dib.height))
        return Status::dos(Operation::Argument, nullptr, kernel::DosError::InvalidData);
    auto start = kernel::dos_seek(file, 0, kernel::SeekOrigin::Current);
    if (!start)
        return Status::dos(Operation::SeekFile, nullptr, start.error());
    uint32_t palette = dib.palette.size() < kPaletteLimit ? static_cast<uint32_t>(dib.palette.size()) : 0;
    Dib shown = dib;
    shown.palette.resize(palette);
    PictureLayout l = layout_of(dib.width, dib.height, dib.bits, palette);
    std::vector<uint8_t> header = header_bytes(shown, l);

    auto fail = [&]() {
        (void)kernel::dos_seek(file, static_cast<int32_t>(*start), kernel::SeekOrigin::Start);
        return short_write();
    };
    if (!io::write_all(file, *start, header))
        return fail();
    uint32_t written = static_cast<uint32_t>(header.size());
    const uint32_t rows = static_cast<uint32_t>(dib.height);
    uint32_t band = 0;
    for (uint32_t first = 0; first < rows; first += l.band_rows, ++band) {
        std::vector<uint8_t> bytes = band_bytes(dib, first, std::min(l.band_rows, rows - first), l.compressed);
        if (!io::write_all(file, *start + written, bytes))
            return fail();
        written += static_cast<uint32_t>(bytes.size());
        if (band < kBandCount)
            coding::put_u32(header.data() + kBandTableField + 4 * band, written);
    }
    if (l.compressed) {
        static constexpr std::array<uint8_t, 2> kEnd { 0, 1 };
        if (!io::write_all(file, *start + written, kEnd))
            return fail();
        written += 2;
    }
    coding::put_u32(header.data() + kInfoHeaderField + 20, written - l.data_offset());
    // The information header's image size lies past the rewritten part; it goes out with it here.
    if (!io::write_all(file, *start, std::span(header).first(kInfoHeaderField + kInfoHeaderSize)))
        return fail();
    (void)kernel::dos_seek(file, static_cast<int32_t>(*start + written), kernel::SeekOrigin::Start);
    return written;
}

} // namespace pictures
