// The one place where text reaches a target: glyphs from the selected font at a cell position, with the
// background, underline and strike-out, clipped. TextOut, ExtTextOut, TabbedTextOut and DrawText all
// lay out their text and end here.
#pragma once

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"

#include <optional>

namespace gdi {

struct TextPiece {
    int32_t left = 0; // surface coordinates of the top left of the character cell
    int32_t top = 0;
    const char* text = nullptr;
    size_t count = 0;
    const int16_t* dx = nullptr;  // advances to use instead of the font's (ExtTextOut), or null
    bool fill_background = false; // paint the cells with the background colour first
    std::optional<IntRect> clip;  // further clipping (surface coordinates)
    int32_t underline_from = -1;  // a prefix underline: pixels [from, to) on the underline row
    int32_t underline_to = -1;
};

// Draws the piece with the context's font and text and background colours; returns its width.
int32_t output_text(DeviceContext& dc, RealizedFont& font, const TextPiece& piece);

// Width of text whose tabs advance to the next stop: `stops` in pixels from the start of the text
// (empty: every `default_tab` pixels). positions, when given, receives the x of every character.
int32_t tabbed_width(RealizedFont& font, const char* text, size_t count, const std::vector<int32_t>& stops,
    int32_t default_tab, std::vector<int32_t>* positions = nullptr);

} // namespace gdi
