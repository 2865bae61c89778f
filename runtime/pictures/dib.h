// A device-independent bitmap as the picture code handles it: size, bit count, a full colour table,
// uncompressed rows bottom row first, and the logical palette that goes with the picture. Pictures
// are written from this form and read back into it, whatever the source or target.
#pragma once

#include "platform/gdi/gdi.h"
#include "runtime/status.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pictures {

struct Dib {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bits = 24;                // 1, 4, 8 or 24
    std::vector<uint32_t> colours;     // 0x00RRGGBB, 2^bits entries (none for 24 bits)
    std::vector<uint8_t> rows;         // row_bytes() each, bottom row first
    std::vector<PALETTEENTRY> palette; // the logical palette taken with the picture, often none
    bool monochrome = false;           // read from a picture of the monochrome variant

    uint32_t row_bytes() const { return stride(width, bits); }
    // The colour of pixel (x, y), y counted from the top, as 0x00RRGGBB.
    uint32_t pixel(int32_t x, int32_t y) const;
    // Sets the colour index (or, at 24 bits, the colour) of pixel (x, y), y counted from the top.
    void set_pixel(int32_t x, int32_t y, uint32_t value);

    // Bytes per stored row: (width x bits + 7) / 8 rounded up to a multiple of 4.
    static uint32_t stride(int32_t width, uint16_t bits)
    {
        return ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
    }
    // Colour-table entries of a bit count: 2, 16, 256, or none for 24 bits.
    static uint32_t table_entries(uint16_t bits) { return bits == 24 ? 0 : 1u << bits; }
    // A blank picture of the size and bit count, with a grey ramp for its colour table.
    static Dib blank(int32_t width, int32_t height, uint16_t bits);
};

// Whether a size and bit count make a picture this system keeps: 1, 4, 8 or 24 bits, sides from 1 to
// 32767, rows whose stored length fits a word, and no more pixels than a bitmap may hold.
bool fits_picture(int32_t width, int32_t height, uint16_t bits);

// The header and colour table of a BITMAPINFO for the DIB (uncompressed), ready for SetDIBits.
std::vector<uint8_t> bitmap_info(const Dib& dib);

// A bitmap of the DIB's size holding its pixels: monochrome for the monochrome variant, else in the
// screen's colours. 0 when the bitmap cannot be made.
HBITMAP bitmap_of(HDC hdc, const Dib& dib);

// The DIB of a bitmap at the bit count its colour depth gives (1, or 24 for colour bitmaps), with the
// palette selected in the context when it is not the default one.
tav::Result<Dib> dib_of_bitmap(HDC hdc, HBITMAP bitmap);

// A packed DIB (information header, colour table, bits) such as the clipboard, a bitmap resource or a
// BMP file holds, bounded by `bytes`. Bit counts other than 1, 4, 8 and 24 and top-down rows are
// brought to the picture format's forms; compressed bits are expanded.
tav::Result<Dib> dib_from_packed(std::span<const uint8_t> bytes);

} // namespace pictures
