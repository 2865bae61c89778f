/*
 * Turns logical font records into realised fonts and answers the font calls. CreateFont and
 * CreateFontIndirect only store the record in a font object; the first FontObject::font call hands
 * it to RealizedFont::get, which reuses a live font with the same record bytes or else matches a
 * face through fontconfig, reads its design metrics with FreeType, computes the text metrics and
 * builds cairo scaled fonts with per-character glyph and advance tables. Every path shares one
 * lazily built FontState holding the fontconfig configuration, the counts of added font files and
 * the font cache. AddFontResource adds files to that configuration, so later matching and
 * enumeration see their faces.
 */
#include "platform/gdi/fonts.h"

#include "platform/ascii.h"
#include "platform/gdi/ansi.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/printer.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace gdi {
namespace {

// File name looked for in the directory of the shared object that holds this code.
constexpr const char* kConfigName = "dravik-fonts.conf";
// Reported and matched as a known face only while the run time's font file is counted as added.
constexpr const char* kRunTimeFace = "Tavrel System Font";
// Compared case-insensitively against the last path component given to AddFontResource and
// RemoveFontResource.
constexpr const char* kRunTimeFontFile = "TAVSYS.FON";

// Faces that the program's configuration provides under the names cards and dialogs use. The run
// time's own face appears only while its font file is added as a font resource.
const char* const kKnownFaces[] = { "System", "MS Sans Serif", "Arial", "Courier New", "Times New Roman" };

// Process-wide font state, created on the first fonts() call and never torn down.
struct FontState {
    FcConfig* config = nullptr;
    std::string config_path;
    int run_time_font_added = 0;            // AddFontResource count of the run time's font file
    std::map<std::string, int> added_files; // other font files by host path
    std::set<std::string> added_families;   // families those files brought
    // Weak records keyed by logfont_key, so equal records share one realised font while any holder
    // lives; expired records are dropped in RealizedFont::get.
    std::map<std::string, std::weak_ptr<RealizedFont>> realized;
    // The fonts realised last stay alive, because cards create and delete the same fonts on every
    // paint and matching a face is far slower than drawing with it.
    std::vector<std::shared_ptr<RealizedFont>> recent;
};

// Once this many fonts are kept in recent, the oldest is released before the next is added; a
// cache hit does not move a font within the list.
constexpr size_t kRecentFonts = 32;

// Finds the configuration file beside the library by asking dladdr which loaded object contains
// font_config_path; returns an empty string when that fails or the file is absent.
std::string config_beside_library()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&font_config_path), &info) && info.dli_fname) {
        std::filesystem::path p = std::filesystem::path(info.dli_fname).parent_path() / kConfigName;
        std::error_code ec;
        if (std::filesystem::exists(p, ec))
            return p.string();
    }
    return {};
}

// The first call loads the configuration; a parse or build failure destroys it and clears the
// path, so font_config_path reports empty whenever the host's default configuration is in use.
FontState& fonts()
{
    static FontState s;
    if (!s.config) {
        s.config_path = config_beside_library();
        if (!s.config_path.empty()) {
            s.config = FcConfigCreate();
            if (!FcConfigParseAndLoad(s.config, reinterpret_cast<const FcChar8*>(s.config_path.c_str()), FcTrue)
                || !FcConfigBuildFonts(s.config)) {
                FcConfigDestroy(s.config);
                s.config = nullptr;
                s.config_path.clear();
            }
        }
        // Without our file (a broken installation) the host's configuration still gives readable text.
        if (!s.config)
            s.config = FcInitLoadConfigAndFonts();
    }
    return s;
}

// Stops at LF_FACESIZE even without a terminator, then converts the ANSI bytes to UTF-8 for
// fontconfig.
std::string face_of(const LOGFONT& lf)
{
    size_t n = strnlen(lf.lfFaceName, LF_FACESIZE);
    return utf8_of_ansi(lf.lfFaceName, n);
}

// Collects family names from both the system set and the application set, so files added by
// AddFontResource appear; the std::set removes duplicates and sorts them. The list is rebuilt on
// every call.
std::vector<std::string> installed_families()
{
    std::set<std::string> families;
    FcConfig* cfg = fonts().config;
    for (FcSetName which : { FcSetSystem, FcSetApplication }) {
        FcFontSet* set = FcConfigGetFonts(cfg, which);
        if (!set)
            continue;
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
                families.insert(reinterpret_cast<const char*>(family));
        }
    }
    return { families.begin(), families.end() };
}

// Known means the run time face while its file is added, one of kKnownFaces, or any installed
// family, all compared ignoring ASCII case.
bool face_known(const std::string& face)
{
    if (ascii::equal_ignoring_case(face, kRunTimeFace))
        return fonts().run_time_font_added > 0;
    for (const char* k : kKnownFaces)
        if (ascii::equal_ignoring_case(face, k))
            return true;
    for (const std::string& f : installed_families())
        if (ascii::equal_ignoring_case(f, face))
            return true;
    return false;
}

// FreeType is initialised once; if that fails the library stays null and each caller checks it
// before use.
FT_Library ft_library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

// The face's vertical design metrics in font units.
struct DesignMetrics {
    double units_per_em = 2048;
    double win_ascent = 1854;
    double win_descent = 434;
    double line_gap = 0;
    double hhea_ascent = 1854;
    double hhea_descent = 434;
    double avg_width = 1176;
    double bbox_width = 2000;
    double strikeout_position = 530;
    double strikeout_size = 102;
    double underline_position = -217;
    double underline_thickness = 150;
    bool fixed_pitch = false;
};

// Opens the face at index in the file, fills every field of m and closes it; returns false when
// FreeType is missing or cannot open the face.
bool read_design_metrics(const char* file, int index, DesignMetrics& m)
{
    FT_Face face = nullptr;
    if (!ft_library() || FT_New_Face(ft_library(), file, index, &face))
        return false;
    // A face reporting zero units per em gets 1000, so the divisions by units_per_em in load never
    // divide by zero.
    m.units_per_em = face->units_per_EM ? face->units_per_EM : 1000;
    m.hhea_ascent = face->ascender;
    // FreeType gives the descender as a negative number; it is stored positive, like the Windows
    // descent.
    m.hhea_descent = -face->descender;
    // The line gap is whatever the face's line height adds beyond ascender plus descent, e.g.
    // height 2355, ascender 1854, descender -434 gives 67.
    m.line_gap = face->height - (face->ascender - face->descender);
    m.bbox_width = static_cast<double>(face->bbox.xMax - face->bbox.xMin);
    m.underline_position = face->underline_position;
    m.underline_thickness = face->underline_thickness;
    m.fixed_pitch = FT_IS_FIXED_WIDTH(face);
    // Without a usable OS/2 table the Windows cell falls back to the hhea extents, the average
    // width to half an em and the strike-out to a quarter em high and a twentieth thick.
    m.win_ascent = m.hhea_ascent;
    m.win_descent = m.hhea_descent;
    m.avg_width = m.units_per_em / 2;
    m.strikeout_position = m.units_per_em / 4;
    m.strikeout_size = m.units_per_em / 20;
    // An OS/2 version of 0xFFFF is treated like an absent table.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        m.win_ascent = os2->usWinAscent;
        m.win_descent = os2->usWinDescent;
        m.avg_width = os2->xAvgCharWidth;
        m.strikeout_position = os2->yStrikeoutPosition;
        m.strikeout_size = os2->yStrikeoutSize;
    }
    FT_Done_Face(face);
    return true;
}

// The fontconfig weight for a logical font weight (100..900).
int fc_weight(int16_t weight)
{
    // A weight of zero (FW_DONTCARE) or less asks for FW_NORMAL; larger values are clamped into
    // the range the conversion accepts.
    if (weight <= 0)
        weight = FW_NORMAL;
    return static_cast<int>(FcWeightFromOpenTypeDouble(std::clamp<int>(weight, 1, 1000)));
}

// Returns the best fontconfig match for the record, owned by the caller, or null when fontconfig
// finds nothing.
FcPattern* match_logfont(const LOGFONT& lf)
{
    FontState& s = fonts();
    FcPattern* pat = FcPatternCreate();
    std::string face = face_of(lf);
    if (!face.empty())
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    // Without a face (or an unknown one), the pitch and family choose the kind of face.
    BYTE family = lf.lfPitchAndFamily & 0xF0;
    const char* generic = "sans-serif";
    // The low two bits hold the pitch: FIXED_PITCH or FF_MODERN picks monospace, FF_ROMAN picks
    // serif, anything else sans-serif.
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN)
        generic = "monospace";
    else if (family == FF_ROMAN)
        generic = "serif";
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcPatternAddInteger(pat, FC_WEIGHT, fc_weight(lf.lfWeight));
    FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only outline faces are wanted, since load scales them to any pixel size.
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Configuration substitutions, then defaults, must both run on the pattern before FcFontMatch
    // for the match to follow the configuration's aliases.
    FcConfigSubstitute(s.config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(s.config, pat, &result);
    FcPatternDestroy(pat);
    return match;
}

// The cache key is the record's raw bytes; bytes after the face name's terminator are zeroed so
// leftovers there cannot give equal records different keys.
std::string logfont_key(const LOGFONT& lf)
{
    LOGFONT copy = lf;
    size_t n = strnlen(copy.lfFaceName, LF_FACESIZE);
    std::memset(copy.lfFaceName + n, 0, LF_FACESIZE - n);
    return std::string(reinterpret_cast<const char*>(&copy), sizeof copy);
}

} // namespace

const std::string& font_config_path() { return fonts().config_path; }

// Returns null without caching when loading fails, so a later request with the same record tries
// again.
std::shared_ptr<RealizedFont> RealizedFont::get(const LOGFONT& lf)
{
    FontState& s = fonts();
    std::string key = logfont_key(lf);
    if (auto it = s.realized.find(key); it != s.realized.end())
        if (auto alive = it->second.lock())
            return alive;
    // Built with new because the constructor is private to the class, which make_shared could not
    // reach.
    std::shared_ptr<RealizedFont> font(new RealizedFont());
    if (!font->load(lf))
        return nullptr;
    // Forget the records of fonts that nothing holds any more before adding one.
    for (auto it = s.realized.begin(); it != s.realized.end();)
        it = it->second.expired() ? s.realized.erase(it) : std::next(it);
    s.realized[key] = font;
    if (s.recent.size() >= kRecentFonts)
        s.recent.erase(s.recent.begin());
    s.recent.push_back(font);
    return font;
}

RealizedFont::~RealizedFont()
{
    if (m_scaled)
        cairo_scaled_font_destroy(m_scaled);
    if (m_turned)
        cairo_scaled_font_destroy(m_turned);
}

// Matches a face, derives the TEXTMETRIC and line positions from its design metrics and the
// requested height, then builds the upright and, when turned, the rotated scaled font; false means
// no usable face.
bool RealizedFont::load(const LOGFONT& lf)
{
    FcPattern* match = match_logfont(lf);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    DesignMetrics dm;
    if (!file || !read_design_metrics(reinterpret_cast<const char*>(file), index, dm)) {
        FcPatternDestroy(match);
        return false;
    }
    int matched_weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &matched_weight);
    // A bold request that found only a regular face is emboldened, as the system synthesised bold.
    if (fc_weight(lf.lfWeight) >= FC_WEIGHT_DEMIBOLD && matched_weight < FC_WEIGHT_DEMIBOLD)
        FcPatternAddBool(match, FC_EMBOLDEN, FcTrue);

    const double u = dm.units_per_em;
    // The cell is the Windows ascent plus descent; a positive height fills it, a negative one sets
    // the em size.
    const double cell_units = dm.win_ascent + dm.win_descent;
    // Font records come from card designs and cardfiles; sizes beyond any page are cut to one, so a
    // damaged record cannot ask for glyph images of gigabytes.
    constexpr int32_t kLargestHeight = 1200;
    // A zero height means a 16-pixel cell.
    int32_t height = lf.lfHeight == 0 ? 16 : std::clamp<int32_t>(lf.lfHeight, -kLargestHeight, kLargestHeight);
    double ppem;
    TEXTMETRIC& tm = m_metrics;
    if (height > 0) {
        // Example with 2048 units, ascent 1854 and descent 434 (cell 2288): height 16 gives ppem
        // 14.32, ascent round(12.97) = 13, descent 3.
        ppem = height * u / cell_units;
        tm.tmHeight = static_cast<int16_t>(height);
        tm.tmAscent = static_cast<int16_t>(std::lround(dm.win_ascent * ppem / u));
        tm.tmDescent = static_cast<int16_t>(height - tm.tmAscent);
    } else {
        // Same face at height -16: ppem 16, ascent round(14.48) = 14, descent round(3.39) = 3, so
        // the cell is 17 pixels.
        ppem = -height;
        tm.tmAscent = static_cast<int16_t>(std::lround(dm.win_ascent * ppem / u));
        tm.tmDescent = static_cast<int16_t>(std::lround(dm.win_descent * ppem / u));
        tm.tmHeight = static_cast<int16_t>(tm.tmAscent + tm.tmDescent);
    }
    // Internal leading is the cell above the em: 16 - 14 = 2 and 17 - 16 = 1 in the two examples
    // above; never negative.
    tm.tmInternalLeading = static_cast<int16_t>(std::max<long>(0, tm.tmHeight - std::lround(ppem)));
    // The part of the hhea line gap not already absorbed by the Windows cell being taller than the
    // hhea extents becomes external leading.
    double external = dm.line_gap - (cell_units - (dm.hhea_ascent + dm.hhea_descent));
    tm.tmExternalLeading = static_cast<int16_t>(std::max<long>(0, std::lround(external * ppem / u)));
    double avg = dm.avg_width * ppem / u;
    // A width in the record stretches or narrows the glyphs horizontally to that average width.
    double x_scale = (lf.lfWidth > 0 && avg > 0) ? std::min(lf.lfWidth / avg, 16.0) : 1.0;
    tm.tmAveCharWidth = static_cast<int16_t>(std::lround(avg * x_scale));
    tm.tmMaxCharWidth = static_cast<int16_t>(std::lround(dm.bbox_width * ppem / u * x_scale));
    tm.tmWeight = static_cast<int16_t>(lf.lfWeight ? lf.lfWeight : FW_NORMAL);
    // A face matched as bold reports at least FW_BOLD even when the record asked for less.
    if (matched_weight >= FC_WEIGHT_BOLD && tm.tmWeight < FW_BOLD)
        tm.tmWeight = FW_BOLD;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    BYTE family = lf.lfPitchAndFamily & 0xF0;
    // With no family in the record, the face's own pitch decides between modern and swiss.
    if (family == FF_DONTCARE)
        family = dm.fixed_pitch ? FF_MODERN : FF_SWISS;
    tm.tmPitchAndFamily
        = static_cast<BYTE>(family | TMPF_VECTOR | TMPF_TRUETYPE | (dm.fixed_pitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = ANSI_CHARSET;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;

    // The face's underline position is negative below the baseline, so it is negated into a
    // downward pixel offset of at least 1.
    m_underline_offset = std::max<int32_t>(1, static_cast<int32_t>(std::lround(-dm.underline_position * ppem / u)));
    m_underline_thickness = std::max<int32_t>(1, static_cast<int32_t>(std::lround(dm.underline_thickness * ppem / u)));
    m_strikeout_offset = static_cast<int32_t>(std::lround(dm.strikeout_position * ppem / u));
    m_strikeout_thickness = std::max<int32_t>(1, static_cast<int32_t>(std::lround(dm.strikeout_size * ppem / u)));

    std::string requested = face_of(lf);
    // The requested name is reported when it is known, so GetTextFace returns what the program
    // asked for even when the configuration maps it to another family; otherwise the matched
    // family is reported.
    if (!requested.empty() && face_known(requested)) {
        m_face_name = requested;
    } else {
        FcChar8* fam = nullptr;
        FcPatternGetString(match, FC_FAMILY, 0, &fam);
        m_face_name = fam ? reinterpret_cast<const char*>(fam) : "";
    }

    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    // The pattern is released here; the early return above for a failed metrics read releases it
    // as well.
    FcPatternDestroy(match);
    cairo_matrix_t font_matrix, ctm;
    // The horizontal scale carries x_scale, so glyphs and advances are stretched together.
    cairo_matrix_init_scale(&font_matrix, ppem * x_scale, ppem);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    // Cards are designed in pixels: glyphs are drawn without smoothing, on whole-pixel advances.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    m_scaled = cairo_scaled_font_create(face, &font_matrix, &ctm, options);
    // Multiples of 3600 are whole turns and keep the upright font.
    if (lf.lfEscapement % 3600 != 0) {
        // The escapement turns the baseline counter-clockwise, in tenths of a degree.
        const double angle = lf.lfEscapement * M_PI / 1800.0;
        m_cos = std::cos(angle);
        m_sin = std::sin(angle);
        cairo_matrix_t turned = font_matrix;
        // Cairo's y axis points down, so a counter-clockwise turn on screen is a negative rotation
        // of the font matrix.
        cairo_matrix_rotate(&turned, -angle);
        m_turned = cairo_scaled_font_create(face, &turned, &ctm, options);
    }
    cairo_font_options_destroy(options);
    // Each scaled font keeps its own reference to the face, so this only drops the local one.
    cairo_font_face_destroy(face);
    if (cairo_scaled_font_status(m_scaled) != CAIRO_STATUS_SUCCESS)
        return false;
    // The glyph tables come from the upright font, so advances are measured along the baseline
    // even for turned text.
    return map_glyphs();
}

bool RealizedFont::map_glyphs()
{
    // The face must be locked from the scaled font while FreeType is queried, and unlocked before
    // cairo is used again.
    FT_Face ft = cairo_ft_scaled_font_lock_face(m_scaled);
    if (!ft)
        return false;
    for (unsigned ch = 0; ch < 256; ++ch)
        m_glyphs[ch] = FT_Get_Char_Index(ft, unicode_of_ansi(static_cast<uint8_t>(ch)));
    cairo_ft_scaled_font_unlock_face(m_scaled);
    // Characters the face lacks are drawn as the default character, the space when it too is missing.
    unsigned long fallback = m_glyphs[m_metrics.tmDefaultChar] ? m_glyphs[m_metrics.tmDefaultChar] : m_glyphs[' '];
    for (unsigned ch = 0; ch < 256; ++ch) {
        if (!m_glyphs[ch])
            m_glyphs[ch] = fallback;
        cairo_glyph_t g { m_glyphs[ch], 0, 0 };
        cairo_text_extents_t ext;
        cairo_scaled_font_glyph_extents(m_scaled, &g, 1, &ext);
        m_advances[ch] = static_cast<int32_t>(std::lround(ext.x_advance));
    }
    return true;
}

// Sums the whole-pixel advances byte by byte, with no kerning, so the result equals the pen travel
// when drawing the same bytes.
int32_t RealizedFont::text_width(const char* text, size_t count) const
{
    int32_t w = 0;
    for (size_t i = 0; i < count; ++i)
        w += m_advances[static_cast<uint8_t>(text[i])];
    return w;
}

// Rendered once per character and cached; the slot is filled before rendering, so a blank glyph
// such as space is cached with no spans. Images come from scaled_font, so a turned font caches
// turned glyphs.
const GlyphImage& RealizedFont::glyph(uint8_t ch)
{
    std::optional<GlyphImage>& slot = m_images[ch];
    if (slot)
        return *slot;
    slot.emplace();
    cairo_glyph_t g { m_glyphs[ch], 0, 0 };
    cairo_text_extents_t ext;
    cairo_scaled_font_glyph_extents(scaled_font(), &g, 1, &ext);
    if (ext.width <= 0 || ext.height <= 0)
        return *slot;
    // Render into an A8 mask with a pixel of margin; unsmoothed glyphs give only 0 and 255.
    const int32_t left = static_cast<int32_t>(std::floor(ext.x_bearing)) - 1;
    const int32_t top = static_cast<int32_t>(std::floor(ext.y_bearing)) - 1;
    const int32_t w = static_cast<int32_t>(std::ceil(ext.width)) + 3;
    const int32_t h = static_cast<int32_t>(std::ceil(ext.height)) + 3;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_scaled_font(cr, scaled_font());
    // Drawing the pen at (-left, -top) puts mask pixel (x, y) at (x + left, y + top) relative to
    // the pen, which is how the spans are stored.
    g.x = -left;
    g.y = -top;
    cairo_show_glyphs(cr, &g, 1);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    const uint8_t* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
        int32_t x = 0;
        while (x < w) {
            // Pixels of 128 or more count as set; each run yields a span from its first set pixel
            // to one past its last.
            while (x < w && row[x] < 128)
                ++x;
            int32_t start = x;
            while (x < w && row[x] >= 128)
                ++x;
            if (x > start)
                slot->spans.push_back({ y + top, start + left, x + left });
        }
    }
    cairo_surface_destroy(mask);
    return *slot;
}

// Realises lazily on first use; when realising fails it returns null and tries again on the next
// call.
RealizedFont* FontObject::font()
{
    if (!realized)
        realized = RealizedFont::get(logfont);
    return realized.get();
}

namespace {

bool is_run_time_font_file(const char* file)
{
    std::string name = file;
    // Drive, host and Windows separators are all stripped, so any directory and case name the run
    // time's file.
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return ascii::equal_ignoring_case(name, kRunTimeFontFile);
}

} // namespace

} // namespace gdi

using namespace gdi;

// Only copies the record into a new font object; matching waits until the font is first used.
HFONT CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf)
        return 0;
    auto f = std::make_unique<FontObject>();
    f->logfont = *lf;
    return add_object(std::move(f));
}

HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight, BYTE italic,
    BYTE underline, BYTE strike_out, BYTE charset, BYTE out_precision, BYTE clip_precision, BYTE quality,
    BYTE pitch_and_family, const char* face)
{
    LOGFONT lf {};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strike_out;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = out_precision;
    lf.lfClipPrecision = clip_precision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitch_and_family;
    // The zeroed record keeps the face name terminated when it is truncated to LF_FACESIZE - 1
    // bytes.
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int16_t AddFontResource(const char* file)
{
    if (!file || !*file)
        return 0;
    FontState& s = fonts();
    // The run time's file is only counted; its face is served by the shipped configuration.
    if (is_run_time_font_file(file)) {
        ++s.run_time_font_added;
        return 1;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return 0;
    FT_Face face = nullptr;
    // The file is opened once with FreeType to count its faces and note its family before
    // fontconfig is told about it.
    if (!ft_library() || FT_New_Face(ft_library(), file, 0, &face))
        return 0;
    long faces = face->num_faces;
    if (face->family_name)
        s.added_families.insert(face->family_name);
    FT_Done_Face(face);
    // Fontconfig gets each file only once; repeated adds just raise its count.
    if (!s.added_files.count(file) && !FcConfigAppFontAddFile(s.config, reinterpret_cast<const FcChar8*>(file)))
        return 0;
    ++s.added_files[file];
    // At least 1, even if FreeType reports no faces.
    return static_cast<int16_t>(std::max<long>(1, faces));
}

BOOL RemoveFontResource(const char* file)
{
    if (!file)
        return 0;
    FontState& s = fonts();
    if (is_run_time_font_file(file)) {
        if (s.run_time_font_added == 0)
            return 0;
        --s.run_time_font_added;
        return 1;
    }
    // fontconfig cannot forget one application font; the file stays matchable, but is no longer
    // counted as added.
    auto it = s.added_files.find(file);
    if (it == s.added_files.end())
        return 0;
    // The count's last removal drops the file's record; removing an unknown file returns 0.
    if (--it->second == 0)
        s.added_files.erase(it);
    return 1;
}

int16_t EnumFonts(HDC hdc, const char* face, FONTENUMPROC proc, LPARAM data)
{
    if (!find_dc(hdc) || !proc)
        return 0;
    // Reports one face and style realised at a 16-pixel cell; a face that cannot be realised is
    // skipped by returning 1, so enumeration continues.
    auto report = [&](const std::string& name, int16_t weight, BYTE italic) -> int16_t {
        LOGFONT lf {};
        lf.lfHeight = 16;
        lf.lfWeight = weight;
        lf.lfItalic = italic;
        lf.lfCharSet = ANSI_CHARSET;
        lf.lfOutPrecision = OUT_STRING_PRECIS;
        lf.lfClipPrecision = CLIP_STROKE_PRECIS;
        lf.lfQuality = DRAFT_QUALITY;
        std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        auto font = RealizedFont::get(lf);
        if (!font)
            return 1;
        lf.lfPitchAndFamily = static_cast<BYTE>((font->metrics().tmPitchAndFamily & 0xF0)
            | ((font->metrics().tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
        return proc(&lf, &font->metrics(), TRUETYPE_FONTTYPE, data);
    };
    int16_t last = 0;
    if (face && *face) {
        if (!face_known(face))
            return 0;
        const std::pair<int16_t, BYTE> styles[]
            = { { FW_NORMAL, 0 }, { FW_BOLD, 0 }, { FW_NORMAL, 1 }, { FW_BOLD, 1 } };
        for (auto [weight, italic] : styles)
            if ((last = report(face, weight, italic)) == 0)
                return 0;
        return last;
    }
    // Without a face, names are listed in order run time face, kKnownFaces, installed families; a
    // known face also installed is reported twice.
    std::vector<std::string> faces;
    if (fonts().run_time_font_added > 0)
        faces.emplace_back(kRunTimeFace);
    for (const char* k : kKnownFaces)
        faces.emplace_back(k);
    for (const std::string& f : installed_families())
        faces.push_back(f);
    for (const std::string& f : faces)
        if ((last = report(f, FW_NORMAL, 0)) == 0)
            return 0;
    return last;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !metrics)
        return 0;
    RealizedFont* f = dc->font().font();
    if (!f)
        return 0;
    *metrics = f->metrics();
    // Printer contexts report their resolution as the digitised aspect instead of the screen's 96.
    if (dc->is_printer()) {
        metrics->tmDigitizedAspectX = kPrinterDpi;
        metrics->tmDigitizedAspectY = kPrinterDpi;
    }
    return 1;
}

int16_t GetTextFace(HDC hdc, int16_t size, char* out)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !out || size <= 0)
        return 0;
    RealizedFont* f = dc->font().font();
    std::string name = f ? f->face_name() : std::string();
    // The name is cut to size - 1 bytes and always zero-terminated; the count returned excludes
    // the terminator, and a context whose font cannot be realised gives an empty name.
    size_t n = std::min<size_t>(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, name.data(), n);
    out[n] = 0;
    return static_cast<int16_t>(n);
}
