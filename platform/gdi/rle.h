// Run-length compression of device-independent bitmaps, 4 and 8 bits per pixel (RLE4, RLE8).
//
// A stream is a sequence of byte pairs. A pair (n, v) with n > 0 is a run of n pixels: for RLE8 all of
// value v, for RLE4 alternating the high and the low nibble of v. A pair (0, c) is an escape: c = 0 ends
// the line, c = 1 ends the bitmap, c = 2 moves by the next two bytes (right, up), and c >= 3 is an
// absolute stretch of c pixels (c bytes for RLE8, c nibbles for RLE4) padded to a 16-bit boundary.
//
// Pixels are handled here as one index byte per pixel, rows in the stored order (bottom row first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gdi {

struct RleImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indices; // width * height, bottom row first
    std::vector<uint8_t> written; // 1 where the stream set the pixel (skipped pixels keep their value)
};

// Decodes into `image` (whose size is set by the caller). Pixels outside the image are dropped; the
// stream ends at its end-of-bitmap escape, at the end of the input, or below the last row. Returns
// true when an end-of-bitmap escape was reached.
bool rle_decode(std::span<const uint8_t> stream, int bits_per_pixel, RleImage& image);

// Encodes rows of index bytes (bottom row first, `width` per row) as the picture format writes them:
// runs of equal values of up to 255 as count and value; stretches of at least three values that differ
// from their neighbours in absolute mode, padded to a word; one or two such values as runs of one;
// each row ended by an end-of-line escape and the whole by an end-of-bitmap escape.
std::vector<uint8_t> rle8_encode(const uint8_t* indices, int32_t width, int32_t rows);
// The same scheme for 4-bit values (each index byte holds one value 0..15).
std::vector<uint8_t> rle4_encode(const uint8_t* indices, int32_t width, int32_t rows);

} // namespace gdi
