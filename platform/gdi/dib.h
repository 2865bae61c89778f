// Device-independent bitmaps: reading a header, colour table and bits (1, 4, 8 or 24 bits per pixel,
// uncompressed or RLE4/RLE8, bottom-up or top-down) into pixels, and writing pixels back into that
// form with a colour table.
#pragma once

#include "platform/gdi/gdi.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace gdi {

struct DibLayout {
    int32_t width = 0;
    int32_t height = 0; // rows, always positive
    bool top_down = false;
    uint16_t bits_per_pixel = 0;
    uint32_t compression = BI_RGB;
    size_t colours = 0;     // entries in the colour table
    size_t table_bytes = 0; // 4 per entry (RGB) or 2 (palette indexes)
    size_t stride = 0;      // bytes per uncompressed row (a multiple of 4)
    size_t image_bytes = 0; // uncompressed size of all rows
};

// The layout a header describes, or none when the header is not one we read (size other than 40,
// bit count other than 1, 4, 8, 24, compression that does not fit the bit count, absurd sizes).
std::optional<DibLayout> dib_layout(const BITMAPINFOHEADER& header, UINT usage);

// The colour table as pixels (palette indexes resolved through `palette`).
std::vector<uint32_t> dib_colours(const BITMAPINFO& info, const DibLayout& layout, UINT usage, HPALETTE palette);

// Decodes scan lines [start, start + lines) (counted from the bottom for bottom-up bitmaps, as the
// system counts them) into `image`: width x height pixels, top row first. Compressed bitmaps decode
// whole and leave skipped pixels unchanged. `bits_size` bounds the reading (SIZE_MAX: trusted).
// Returns the number of scan lines decoded.
int32_t decode_dib(const DibLayout& layout, const std::vector<uint32_t>& colours, const uint8_t* bits, size_t bits_size,
    uint32_t start, uint32_t lines, std::vector<uint32_t>& image);

// The colour table GetDIBits writes for a bit count: black and white; the sixteen standard colours;
// the palette's colours (or, for the default palette, its twenty colours around a colour cube).
std::vector<uint32_t> standard_colours(uint16_t bits_per_pixel, HPALETTE palette);

// Encodes scan lines [start, start + lines) of `image` (top row first) in the layout's form, mapping
// each pixel to the nearest colour of `colours`; compressed layouts give an RLE stream.
std::vector<uint8_t> encode_dib(const DibLayout& layout, const std::vector<uint32_t>& colours,
    const std::vector<uint32_t>& image, uint32_t start, uint32_t lines);

} // namespace gdi
