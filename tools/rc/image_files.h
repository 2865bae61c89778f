// Pictures a program carries as resources, made at build time from PNG or BMP files: the system's
// packed device-independent bitmaps (a 40-byte header, the colour table, the rows bottom first) for
// bitmap resources, and icon images (the same with the height doubled, then the transparency mask).
// Pixels are encoded by the platform's own DIB writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

// An image as read from its file: width x height pixels 0xAARRGGBB, top row first.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint16_t file_bits = 24;     // a BMP file's own bits per pixel; 24 for PNG files
    std::vector<uint32_t> table; // a BMP file's own colour table (0xFFRRGGBB)
};

// Reads a PNG or BMP file (told apart by their first bytes). Throws CompileError naming `where` when
// the file cannot be read or is neither, or holds a bitmap the system does not know.
Image read_image(const std::string& path, const std::string& where);

struct Dib {
    std::vector<uint8_t> bytes; // header, colour table, rows
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t bits = 0;
};

// The image as a packed DIB of `bits` (1, 4, 8 or 24) bits per pixel, uncompressed. A BMP file kept at
// its own bits keeps its colour table; otherwise the table holds the image's own colours, in the order
// they first appear from the top left, and an image with more colours than the table holds is
// refused, naming `where`.
Dib packed_dib(const Image& image, uint16_t bits, const std::string& where);

// An icon image: the packed DIB with its height doubled in the header, followed by the one-bit mask
// in which a pixel less than half opaque is 1 (the screen shows through) and black in the colours.
Dib icon_image(const Image& image, uint16_t bits, const std::string& where);

} // namespace rc
