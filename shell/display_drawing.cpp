/*
 * Adds display objects to the current window through the run time and draws each one at once on a
 * borrowed device context, so it shows before the window next paints. Each DISPLAY_ routine first
 * checks for a current window. It then asks the run time to add the object with its rectangle and
 * style, and hands the returned object to draw_now with the matching run-time drawing routine.
 * Lines, boxes and ellipses get the style values and the packed pen word. Texts and variables get
 * a font record: the caller's, or one that style_font_record builds from the system font and the
 * drawing style and keeps for reuse.
 */
#include "shell/display_drawing.h"

#include "platform/coding.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "runtime/tavlib.h"
#include "shell/drawing_style.h"
#include "shell/window_stack.h"

#include <array>
#include <cstring>
#include <vector>

namespace shell {

namespace {

constexpr size_t kLogicalFont = 50;
// The face name starts at byte 18 of the logical font and has 32 bytes of room; at most 31 are
// copied, so a name copied from the style always keeps a terminator.
constexpr size_t kFaceName = 18;
constexpr size_t kFaceRoom = 32;
// A font record is the 50-byte logical font followed by the text colour as red, green, blue at
// bytes 50 to 52; byte 53 stays zero because the record starts zeroed.
constexpr size_t kFontRecord = 54;
constexpr uint16_t kDescriptorPicture = 3;

// Object offsets of the rectangle that the drawing routines may have changed.
constexpr size_t kLeft = 0x02;
constexpr size_t kTop = 0x04;
constexpr size_t kRight = 0x06;
constexpr size_t kBottom = 0x08;

// Packs the pen into one word, with the style in the low byte and the width in the high byte:
// width 2 with style 1 gives 0x0201.
uint16_t pen_word() { return static_cast<uint16_t>((pen().style & 0xFF) | ((pen().width & 0xFF) << 8)); }

// Callers always get a style-values pointer: when the record could not be allocated, a static
// block of 16 zero bytes is returned, so colours read as 0 instead of through null.
const uint8_t* style_colours()
{
    static const std::array<uint8_t, kDrawStyleValues> none {};
    const uint8_t* style = drawing_style();
    return style ? style : none.data();
}

// Draws a new object on the window's screen at once, as the window's painting will draw it again.
template<typename Draw>
void* draw_now(void* object, Draw draw)
{
    // A null object, when the run time could not add one, is passed back without drawing.
    if (!object)
        return nullptr;
    HWND window = current_window();
    // The context is taken and released around this one drawing; the object stays in the window's
    // chain and is not freed here.
    HDC dc = GetDC(window);
    draw(dc, object);
    ReleaseDC(window, dc);
    return object;
}

} // namespace

const uint8_t* style_font_record()
{
    // One record per style the application used; few styles are ever used, so they are kept.
    static std::vector<uint8_t*> records;
    // Zero-filled, so the bytes the copies below leave untouched compare equal between calls.
    std::array<uint8_t, kFontRecord> wanted {};
    std::memcpy(wanted.data(), GET_SYSTEM_LOGFONT(), kLogicalFont);
    const uint8_t* style = style_colours();
    // The face name is read only from a real style record with a non-empty name. The zero block is
    // just 16 bytes long, so checking drawing_style() first keeps the read at byte 16 inside an
    // allocation. An empty name keeps the system font's face.
    if (drawing_style() && style[kDrawStyleValues] != 0) {
        std::memset(wanted.data() + kFaceName, 0, kFaceRoom);
        std::memcpy(wanted.data() + kFaceName, style + kDrawStyleValues,
            strnlen(reinterpret_cast<const char*>(style + kDrawStyleValues), kFaceRoom - 1));
    }
    // The style's foreground colour (blue, green, red at bytes 1 to 3) as red, green, blue.
    wanted[kLogicalFont] = style[3];
    wanted[kLogicalFont + 1] = style[2];
    wanted[kLogicalFont + 2] = style[1];
    // Linear search over the kept records: a style seen before returns the same pointer as before,
    // so the list grows only with new combinations of face and colour.
    for (uint8_t* record : records)
        if (std::memcmp(record, wanted.data(), kFontRecord) == 0)
            return record;
    auto* record = static_cast<uint8_t*>(TAVALLOC(kFontRecord));
    // A failed allocation caches nothing, so a later call tries again; the caller then passes a
    // null font to the run time.
    if (!record)
        return nullptr;
    std::memcpy(record, wanted.data(), kFontRecord);
    records.push_back(record);
    return record;
}

} // namespace shell

using namespace shell;

void* DISPLAY_TEXT(int16_t left, int16_t top, int16_t right, int16_t bottom, uintptr_t text, uint16_t text_flags,
    HINSTANCE module, const void* font)
{
    if (!current_window())
        return nullptr;
    void* object = ADDDISPLAYTEXTOBJECT(
        current_window(), left, top, right, bottom, text, text_flags, module, font ? font : style_font_record());
    return draw_now(object, [](HDC dc, void* o) { DRAWWINDOWOBJECTTEXT(dc, o, 0); });
}

void* DISPLAY_VARIABLE(int16_t left, int16_t top, int16_t right, int16_t bottom, const void* value, uint16_t type_flags,
    uint16_t format, const void* font)
{
    if (!current_window())
        return nullptr;
    void* object = ADDDISPLAYVAROBJECT(
        current_window(), left, top, right, bottom, value, type_flags, format, font ? font : style_font_record());
    // The first drawing places a right-aligned value's right edge at the given left.
    return draw_now(object, [](HDC dc, void* o) { DRAWWINDOWOBJECTVAR(dc, o, 1); });
}

void* DISPLAY_LINE(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t mode)
{
    if (!current_window())
        return nullptr;
    void* object = ADDDISPLAYLINEOBJECT(current_window(), x1, y1, x2, y2, mode, style_colours(), pen_word());
    return draw_now(object, [](HDC dc, void* o) { DRAWWINDOWOBJECTLINE(dc, o); });
}

void* DISPLAY_BOX(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t fill, uint16_t rop)
{
    if (!current_window())
        return nullptr;
    void* object
        = ADDDISPLAYBOXOBJECT(current_window(), left, top, right, bottom, fill, rop, style_colours(), pen_word());
    return draw_now(object, [](HDC dc, void* o) { DRAWWINDOWOBJECTBOX(dc, o); });
}

void* DISPLAY_ELLIPSE(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t fill, uint16_t rop)
{
    if (!current_window())
        return nullptr;
    void* object
        = ADDDISPLAYELLIPSEOBJECT(current_window(), left, top, right, bottom, fill, rop, style_colours(), pen_word());
    return draw_now(object, [](HDC dc, void* o) { DRAWWINDOWOBJECTBOX(dc, o); });
}

void* DISPLAY_PICTURE(int16_t left, int16_t top, int16_t right, int16_t bottom, const void* picture, uint16_t kind)
{
    HWND window = current_window();
    if (!window)
        return nullptr;
    void* object = ADDDISPLAYPICOBJECT(window, left, top, right, bottom, picture, kind);
    // The drawing callback receives only the context and the object, so the window, picture and
    // kind are captured here.
    return draw_now(object, [window, picture, kind](HDC dc, void* o) {
        const auto* bytes = static_cast<const uint8_t*>(o);
        // The rectangle is read back from the object rather than taken from the arguments.
        auto x = static_cast<int16_t>(coding::get_u16(bytes + kLeft));
        auto y = static_cast<int16_t>(coding::get_u16(bytes + kTop));
        // Edges are inclusive: left 10 and right 19 give a width of 10.
        auto width = static_cast<int16_t>(coding::get_u16(bytes + kRight) - x + 1);
        auto height = static_cast<int16_t>(coding::get_u16(bytes + kBottom) - y + 1);
        if (kind == kDescriptorPicture)
            DISPLAY_IMAGE(window, dc, picture, x, y, width, height);
        else
            DISPLAY_IMAGE_VAR(window, dc, picture, x, y, width, height);
    });
}
