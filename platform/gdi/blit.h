// Copying pixels between targets: the source is taken from a memory context, the screen or a decoded
// device-independent bitmap, converted to the destination's colours, stretched, and combined with the
// destination and the brush through a ternary raster operation.
#pragma once

#include "platform/gdi/dc.h"

namespace gdi {

// How source pixels become destination pixels.
enum class SourceColours : uint8_t {
    Colour, // a colour target's pixels (to a monochrome target: the source's background colour is white)
    Mono,   // a monochrome bitmap's pixels (to a colour target: white is the background colour, black the text colour)
    Independent // a device-independent bitmap's colours (to a monochrome target: the nearer of black and white)
};

struct BlitSource {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // in pixels
    SourceColours colours = SourceColours::Colour;
    uint32_t background = 0; // the source context's background colour as a pixel (Colour sources)
};

// Blits source rectangle (sx, sy, sw, sh) to destination rectangle (x, y, w, h) in surface coordinates;
// negative sizes mirror. Returns false when nothing could be drawn at all.
bool blit(DeviceContext& dest, int32_t x, int32_t y, int32_t w, int32_t h, const BlitSource* source, int32_t sx,
    int32_t sy, int32_t sw, int32_t sh, uint8_t rop);

} // namespace gdi
