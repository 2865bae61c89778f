// Writing a picture in the picture format at an open file's position, and reading one back.
//
// Readers take their bytes from files that other programs wrote, so every size the header states is
// checked against the picture's own rules and against the bytes that are there before anything is
// allocated or read; a picture that does not fit is refused, never half read.
#pragma once

#include "platform/types.h"
#include "runtime/pictures/dib.h"
#include "runtime/status.h"

#include <cstdint>
#include <span>

namespace pictures {

// The header values the picture format derives from a size, bit count and palette.
struct PictureLayout {
    uint32_t row_bytes = 0;   // bytes per stored row
    uint32_t band_buffer = 0; // bytes per row plus the worst growth of a compressed row
    uint32_t band_rows = 0;   // rows per band, so that there are at most 30 bands
    uint32_t table_bytes = 0; // colour table
    uint32_t colour_info = 0; // 40 + table + 4 x palette entries
    bool compressed = false;  // 4 and 8 bits
    // Where the rows start: after the header, the colour table and the palette.
    uint32_t data_offset() const { return 0xB8 + colour_info - 40; }
};
PictureLayout layout_of(int32_t width, int32_t height, uint16_t bits, uint32_t palette_entries);

// Writes the picture at the file's position and returns the length of the picture data written. A
// short write leaves the file position where it was and reports the full disk.
tav::Result<uint32_t> write_picture(HFILE file, const Dib& dib);

// The fields a picture's first header words give, checked.
struct PictureHead {
    uint16_t mark = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bits = 0;
};
tav::Result<PictureHead> read_head(std::span<const uint8_t> bytes);

// The bytes of the whole picture whose header (the first 0xB8 bytes) is given, once the header has
// been found consistent.
tav::Result<uint32_t> picture_extent(std::span<const uint8_t> header);

// Reads the picture at the file's position, at most `limit` bytes of it; the position is left after
// the picture.
tav::Result<Dib> read_picture(HFILE file, uint32_t limit);
// The same from bytes in memory.
tav::Result<Dib> read_picture(std::span<const uint8_t> bytes);

} // namespace pictures
