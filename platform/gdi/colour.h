// Colours inside the drawing code: a pixel of our ARGB32 surfaces is 0xFFRRGGBB (always opaque), and
// raster operations work on its 24 colour bits. COLORREFs (0x00BBGGRR) are turned into pixels once,
// when a drawing call starts.
#pragma once

#include "platform/gdi/gdi_records.h"

#include <cstdint>

namespace gdi {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColourBits = 0x00FFFFFFu;
constexpr uint32_t kBlackPixel = kOpaque;
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;

constexpr uint32_t pixel_of(COLORREF c)
{
    return kOpaque | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8)
        | GetBValue(c);
}

constexpr COLORREF colorref_of(uint32_t pixel)
{
    return RGB(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel));
}

// A colour drawn into a monochrome bitmap becomes white when it is light, black otherwise, as the
// system's monochrome drivers map it.
constexpr uint32_t mono_pixel_of(uint32_t pixel)
{
    unsigned sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return sum > 0x17F ? kWhitePixel : kBlackPixel;
}

} // namespace gdi
