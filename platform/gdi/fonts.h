// Fonts: logical fonts matched through the program's fontconfig file and realised as FreeType faces
// through cairo. Metrics are computed as the system computed them for outline fonts: the cell from the
// face's Windows ascent and descent, a negative height naming the character (em) height and a positive
// one the cell height; glyph advances are whole pixels, so measuring and drawing always agree.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/pixels.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo_scaled_font cairo_scaled_font_t;

namespace gdi {

// A glyph's pixels as spans relative to the pen position on the baseline (y < 0 is above it).
struct GlyphImage {
    std::vector<Span> spans;
};

class RealizedFont {
public:
    // The realised font for a logical font (shared between font objects with equal records), or null
    // when no face at all could be loaded.
    static std::shared_ptr<RealizedFont> get(const LOGFONT& logfont);
    ~RealizedFont();
    RealizedFont(const RealizedFont&) = delete;
    RealizedFont& operator=(const RealizedFont&) = delete;

    const TEXTMETRIC& metrics() const { return m_metrics; }
    int32_t advance(uint8_t ch) const { return m_advances[ch]; }
    int32_t text_width(const char* text, size_t count) const;
    const GlyphImage& glyph(uint8_t ch);
    unsigned long glyph_index(uint8_t ch) const { return m_glyphs[ch]; }
    // The font that draws: turned by the escapement when the record asks for one. Metrics and advances
    // always come from the upright font, as the system measures text along its baseline.
    cairo_scaled_font_t* scaled_font() const { return m_turned ? m_turned : m_scaled; }
    bool turned() const { return m_turned != nullptr; }
    // The direction of the baseline: a pen step of d pixels moves (d * cos, -d * sin) on the surface.
    double baseline_cos() const { return m_cos; }
    double baseline_sin() const { return m_sin; }
    const std::string& face_name() const { return m_face_name; }

    // Lines below (underline) and above (strike-out) the baseline, in pixels.
    int32_t underline_offset() const { return m_underline_offset; }
    int32_t underline_thickness() const { return m_underline_thickness; }
    int32_t strikeout_offset() const { return m_strikeout_offset; }
    int32_t strikeout_thickness() const { return m_strikeout_thickness; }

private:
    RealizedFont() = default;
    bool load(const LOGFONT& logfont);
    // Fills the glyph and advance tables of the 256 ANSI characters from the scaled font.
    bool map_glyphs();

    TEXTMETRIC m_metrics {};
    std::array<int32_t, 256> m_advances {};
    std::array<unsigned long, 256> m_glyphs {};
    std::array<std::optional<GlyphImage>, 256> m_images;
    cairo_scaled_font_t* m_scaled = nullptr;
    cairo_scaled_font_t* m_turned = nullptr;
    double m_cos = 1.0;
    double m_sin = 0.0;
    std::string m_face_name;
    int32_t m_underline_offset = 1;
    int32_t m_underline_thickness = 1;
    int32_t m_strikeout_offset = 3;
    int32_t m_strikeout_thickness = 1;
};

// The path of the fontconfig file in use (beside the library), empty when none was found.
const std::string& font_config_path();

} // namespace gdi
