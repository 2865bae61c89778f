// The exported display-object routines: the adding routines, removal of unknown objects, the
// drawing of each type and CENTERCOORDINATES.
#include "platform/gdi/gdi.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/display_objects.h"
#include "runtime/windows/fonts_format.h"
#include "runtime/windows/library_state.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>

namespace windows {

using namespace cards;
namespace dobj = display_object;

namespace {

using Object = std::array<uint8_t, 32>;

// Builds a zeroed 32-byte display-object record with its type, cover byte and rectangle as 16-bit
// words. Fields a caller does not set stay zero, so a null colour set or procedure reads back as
// 0.
Object with_rect(uint8_t type, uint8_t cover, int16_t l, int16_t t, int16_t r, int16_t b)
{
    Object o {};
    o[dobj::kType] = type;
    o[dobj::kCover] = cover;
    put_u16(o.data() + dobj::kLeft, static_cast<uint16_t>(l));
    put_u16(o.data() + dobj::kTop, static_cast<uint16_t>(t));
    put_u16(o.data() + dobj::kRight, static_cast<uint16_t>(r));
    put_u16(o.data() + dobj::kBottom, static_cast<uint16_t>(b));
    return o;
}

// The pen colour and colour bytes 8-15 of a line or outline, from the colour set.
void put_pen_colours(Object& o, const uint8_t* colours)
{
    if (!colours)
        return;
    // The three colour bytes are stored in reverse order. The draw routines read this field back
    // as a 32-bit value and mask it to 24 bits for the pen colour.
    o[dobj::kLineColour] = colours[3];
    o[dobj::kLineColour + 1] = colours[2];
    o[dobj::kLineColour + 2] = colours[1];
    // Eight bytes starting at the colour set's kPattern offset go to kColourTail.
    std::memcpy(o.data() + dobj::kColourTail, colours + fonts_format::kPattern, 8);
}

// The low byte of pen is the style and the high byte the width. For example, 0x0200 gives style 0
// and width 2, as later passed to CreatePen.
void put_pen(Object& o, uint16_t pen)
{
    o[dobj::kPenStyle] = static_cast<uint8_t>(pen & 0xFF);
    o[dobj::kPenWidth] = static_cast<uint8_t>(pen >> 8);
}

void* add_shape(uint8_t type, HWND window, int16_t l, int16_t t, int16_t r, int16_t b, uint16_t fill, uint16_t rop,
    const uint8_t* colours, uint16_t pen)
{
    // Fill 0–2 is an outline with cover 0. A higher fill covers the area: cover 2 for a box, 1 for
    // an ellipse. For example, a box with fill 6 gets cover 2.
    uint8_t cover = fill <= 2 ? 0 : type == dobj::kBox ? 2 : 1;
    Object o = with_rect(type, cover, l, t, r, b);
    put_u16(o.data() + dobj::kMode, fill);
    put_u16(o.data() + dobj::kRop, rop);
    // This split matches DRAWWINDOWOBJECTBOX. A filled shape keeps the whole colour set for its
    // brush, and an outline keeps only pen colours.
    if (fill > 2) {
        if (colours)
            std::memcpy(o.data() + dobj::kColours, colours, fonts_format::kColoursSize);
    } else {
        put_pen_colours(o, colours);
    }
    put_pen(o, pen);
    return add_display_object(window, o.data());
}

// Holds what begin_text changed in the DC, so that end_text can put it back and delete the created
// font.
struct TextStyle {
    HFONT font = 0;
    COLORREF old_colour = 0;
    int16_t old_mode = 0;
    HGDIOBJ old_font = 0;
};

TextStyle begin_text(HDC dc, const uint8_t* object)
{
    TextStyle s;
    uint32_t colour = fonts_format::kNoColour;
    // The font handle comes from the object's far font pointer. colour stays kNoColour unless the
    // font reports one, and then the DC's text colour is kept.
    s.font = GETTAVFONTHANDLE(kernel::near_of(get_u32(object + dobj::kFont)), &colour);
    s.old_font = SelectObject(dc, s.font);
    s.old_colour = GetTextColor(dc);
    if (colour != fonts_format::kNoColour)
        SetTextColor(dc, colour & 0xFFFFFF);
    // The transparent-back flag of the text flags selects TRANSPARENT; otherwise the text is drawn
    // with an opaque background.
    s.old_mode = SetBkMode(dc, (object[dobj::kTextFlags] & dobj::kTransparentBack) ? TRANSPARENT : OPAQUE);
    return s;
}

void end_text(HDC dc, const TextStyle& s)
{
    SetBkMode(dc, s.old_mode);
    SetTextColor(dc, s.old_colour);
    SelectObject(dc, s.old_font);
    // The font is deleted only after the old font has been selected back, so it is no longer in
    // the DC.
    DELTAVFONTHANDLE(s.font);
}

std::string text_of(const uint8_t* object)
{
    auto module = static_cast<HINSTANCE>(get_u16(object + dobj::kModule));
    // The resource id is the second 16-bit word of the pointer field.
    uint16_t id = get_u16(object + dobj::kPointer + 2);
    // The low two bits of the mode pick the source. 0 is a string-table id, 1 an RCDATA resource
    // and 2 a far pointer. 3 yields empty text.
    switch (object[dobj::kMode] & 0x03) {
    case 0: {
        char buffer[256] {};
        LoadString(module, id, buffer, sizeof buffer);
        return buffer;
    }
    case 1: {
        HRSRC found = FindResource(module, MAKEINTRESOURCE(id), kernel::RT_RCDATA);
        HGLOBAL loaded = found ? LoadResource(module, found) : HGLOBAL { 0 };
        auto* bytes = static_cast<const char*>(loaded ? LockResource(loaded) : nullptr);
        // strnlen is bounded by the resource size, so resource data without a terminator is not
        // read past its end.
        std::string text = bytes ? std::string(bytes, strnlen(bytes, SizeofResource(module, found))) : std::string();
        if (loaded) {
            UnlockResource(loaded);
            FreeResource(loaded);
        }
        return text;
    }
    case 2: {
        uint32_t far = get_u32(object + dobj::kPointer);
        auto* text = kernel::near_as<const char>(far);
        // The length is bounded by the bytes left in the far block, and a null pointer gives empty
        // text.
        return text ? std::string(text, strnlen(text, kernel::bytes_after(far))) : std::string();
    }
    default: return {};
    }
}

RECT rect_of(const uint8_t* object)
{
    // Coordinates are read back as signed 16-bit values, so negative positions survive the round
    // trip.
    return { static_cast<int16_t>(get_u16(object + dobj::kLeft)), static_cast<int16_t>(get_u16(object + dobj::kTop)),
        static_cast<int16_t>(get_u16(object + dobj::kRight)), static_cast<int16_t>(get_u16(object + dobj::kBottom)) };
}

void put_rect(uint8_t* object, const RECT& r)
{
    put_u16(object + dobj::kLeft, static_cast<uint16_t>(r.left));
    put_u16(object + dobj::kTop, static_cast<uint16_t>(r.top));
    put_u16(object + dobj::kRight, static_cast<uint16_t>(r.right));
    put_u16(object + dobj::kBottom, static_cast<uint16_t>(r.bottom));
}

} // namespace

} // namespace windows

extern "C" {

void* ADDDISPLAYTEXTOBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, uintptr_t text,
    uint16_t text_flags, HINSTANCE module, const void* font)
{
    using namespace windows;
    // Text objects get cover 1. The low two bits of text_flags select the source that text_of
    // reads.
    auto o = with_rect(dobj::kText, 1, left, top, right, bottom);
    put_u16(o.data() + dobj::kMode, text_flags);
    put_u16(o.data() + dobj::kModule, module);
    // Only mode 2 converts text to a far address. Other modes store the value as given, and
    // text_of takes the resource id from its second word.
    bool pointer = (text_flags & 0x03) == 2;
    put_u32(o.data() + dobj::kPointer,
        pointer ? kernel::far_of(reinterpret_cast<const void*>(text)) : static_cast<uint32_t>(text));
    put_u32(o.data() + dobj::kFont, kernel::far_of(font));
    return add_display_object(window, o.data());
}

void* ADDDISPLAYVAROBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, const void* value,
    uint16_t type_flags, uint16_t format, const void* font)
{
    using namespace windows;
    // A variable object reuses kModule for its display format, and kMode holds the variable's type
    // flags.
    auto o = with_rect(dobj::kVariable, 1, left, top, right, bottom);
    put_u16(o.data() + dobj::kMode, type_flags);
    put_u16(o.data() + dobj::kModule, format);
    put_u32(o.data() + dobj::kPointer, kernel::far_of(value));
    put_u32(o.data() + dobj::kFont, kernel::far_of(font));
    return add_display_object(window, o.data());
}

void* ADDDISPLAYLINEOBJECT(
    HWND window, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t mode, const uint8_t* colour, uint16_t pen)
{
    using namespace windows;
    // A line has cover 0, and its rectangle fields hold the two endpoints. It is drawn from (left,
    // top) to (right, bottom).
    auto o = with_rect(dobj::kLine, 0, x1, y1, x2, y2);
    put_u16(o.data() + dobj::kMode, mode);
    put_pen_colours(o, colour);
    put_pen(o, pen);
    return add_display_object(window, o.data());
}

void* ADDDISPLAYBOXOBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t fill,
    uint16_t rop, const uint8_t* colour, uint16_t pen)
{
    return windows::add_shape(windows::dobj::kBox, window, left, top, right, bottom, fill, rop, colour, pen);
}

void* ADDDISPLAYELLIPSEOBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t fill,
    uint16_t rop, const uint8_t* colour, uint16_t pen)
{
    return windows::add_shape(windows::dobj::kEllipse, window, left, top, right, bottom, fill, rop, colour, pen);
}

void* ADDDISPLAYPICOBJECT(
    HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, const void* picture, uint16_t kind)
{
    using namespace windows;
    // Pictures get cover 2. The kind goes in kMode, where DRAWWINDOWOBJECTS tells a descriptor
    // from a picture variable.
    auto o = with_rect(dobj::kPicture, 2, left, top, right, bottom);
    put_u16(o.data() + dobj::kMode, kind);
    put_u32(o.data() + dobj::kPointer, kernel::far_of(picture));
    return add_display_object(window, o.data());
}

void* ADDDISPLAYUNKNOWNOBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t cover,
    uint32_t data, DisplayObjectProc paint, DisplayObjectProc destroy)
{
    using namespace windows;
    // The paint and destroy procedures are stored as far procedures, or 0 when null. data is
    // handed back to paint on every draw.
    auto o = with_rect(dobj::kUnknown, static_cast<uint8_t>(cover), left, top, right, bottom);
    put_u32(o.data() + dobj::kPaintProc, paint ? kernel::far_proc(paint) : 0);
    put_u32(o.data() + dobj::kDestroyProc, destroy ? kernel::far_proc(destroy) : 0);
    put_u32(o.data() + dobj::kData, data);
    return add_display_object(window, o.data());
}

} // extern "C"

extern "C" {

int16_t DELDISPLAYUNKNOWNOBJECT(HWND window, DisplayObjectProc key, uint32_t value, DisplayObjectTestProc test)
{
    // The key is turned into a far procedure in the same way, so that it can match what
    // ADDDISPLAYUNKNOWNOBJECT stored. The result is 1 when an object was removed.
    return windows::remove_unknown_object(window, key ? kernel::far_proc(key) : 0, value, test) ? 1 : 0;
}

void DRAWWINDOWOBJECTTEXT(HDC dc, void* object_address, int16_t fit)
{
    using namespace windows;
    auto* object = static_cast<uint8_t*>(object_address);
    if (!dc || !object)
        return;
    TextStyle style = begin_text(dc, object);
    std::string text = text_of(object);
    // DT_NOPREFIX prints an ampersand as itself rather than underlining the next letter.
    constexpr UINT kFormat = DT_WORDBREAK | DT_NOPREFIX;
    RECT r = rect_of(object);
    // With fit set, DT_CALCRECT measures the word-wrapped text and writes that size back into the
    // object, so the stored rectangle follows the text. Empty text neither resizes the object nor
    // draws.
    if (fit && !text.empty()) {
        DrawText(dc, text.c_str(), static_cast<int16_t>(text.size()), &r, kFormat | DT_CALCRECT);
        put_rect(object, r);
    }
    if (!text.empty())
        DrawText(dc, text.c_str(), static_cast<int16_t>(text.size()), &r, kFormat);
    end_text(dc, style);
}

void DRAWWINDOWOBJECTVAR(HDC dc, void* object_address, int16_t first_draw)
{
    using namespace windows;
    auto* object = static_cast<uint8_t*>(object_address);
    if (!dc || !object)
        return;
    // The value is read no further than its block holds: at most 255 bytes of a text, 8 of a number.
    uint32_t far = get_u32(object + dobj::kPointer);
    uint8_t value[256] {};
    uint32_t room = kernel::bytes_after(far);
    // A pointer with no readable bytes draws nothing, and the DC is not touched.
    if (!room)
        return;
    // At most 255 bytes are copied, so the last byte of value stays 0 as a terminator.
    std::memcpy(value, kernel::near_of(far), std::min<uint32_t>(room, sizeof value - 1));
    TextStyle style = begin_text(dc, object);
    char text[256] {};
    uint16_t format = get_u16(object + dobj::kModule);
    VAR2STRING(object[dobj::kMode], format, value, sizeof text, text);
    auto length = static_cast<int16_t>(strnlen(text, sizeof text));
    SIZE size {};
    GetTextExtentPoint(dc, text, length, &size);
    RECT r = rect_of(object);
    // The rectangle is fitted to the formatted text: its height is the text height and its width
    // the text extent.
    r.bottom = static_cast<int16_t>(r.top + size.cy);
    // Format bit 0 keeps the right edge fixed. On a first draw the right edge is taken from the
    // stored left. For example, left 100 and width 30 give right 100 and left 70, and later draws
    // keep right 100. Without the bit, left stays and right becomes left plus width.
    if (format & 0x01) {
        if (first_draw)
            r.right = r.left;
        r.left = static_cast<int16_t>(r.right - size.cx);
    } else {
        r.right = static_cast<int16_t>(r.left + size.cx);
    }
    // The fitted rectangle is saved so that later draws start from it.
    put_rect(object, r);
    TextOut(dc, r.left, r.top, text, length);
    end_text(dc, style);
}

void DRAWWINDOWOBJECTLINE(HDC dc, void* object_address)
{
    using namespace windows;
    auto* object = static_cast<uint8_t*>(object_address);
    if (!dc || !object)
        return;
    // Mode 2 draws with NOT-XOR. Drawing the same line twice gives ~(pen ^ ~(pen ^ dest)) = dest,
    // so the second draw restores what was beneath.
    int16_t old_rop = SetROP2(dc, get_u16(object + dobj::kMode) == 2 ? R2_NOTXORPEN : R2_COPYPEN);
    HPEN pen
        = CreatePen(object[dobj::kPenStyle], object[dobj::kPenWidth], get_u32(object + dobj::kLineColour) & 0xFFFFFF);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    RECT r = rect_of(object);
    MoveTo(dc, r.left, r.top);
    LineTo(dc, r.right, r.bottom);
    // The old pen is selected back before DeleteObject, so the pen is no longer in the DC when it
    // is deleted.
    SelectObject(dc, old_pen);
    SetROP2(dc, old_rop);
    DeleteObject(pen);
}

void DRAWWINDOWOBJECTBOX(HDC dc, void* object_address)
{
    using namespace windows;
    auto* object = static_cast<uint8_t*>(object_address);
    if (!dc || !object)
        return;
    uint16_t fill = get_u16(object + dobj::kMode);
    // Collects every GDI object created here. They are deleted only after the original pen and
    // brush are back in the DC.
    std::vector<HGDIOBJ> made;
    HGDIOBJ old_pen = 0, old_brush = 0;
    // A filled shape has no outline and starts with the black stock brush. Fill 6 or more replaces
    // it with a brush made from the colour set when CREATECOLORBRUSH succeeds. Fill 3–5, or a
    // failed brush, stays black.
    if (fill > 2) {
        old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
        old_brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        if (fill >= 6)
            if (HBRUSH brush = CREATECOLORBRUSH(object + dobj::kColours)) {
                made.push_back(brush);
                SelectObject(dc, brush);
            }
    } else {
        HPEN pen = CreatePen(
            object[dobj::kPenStyle], object[dobj::kPenWidth], get_u32(object + dobj::kLineColour) & 0xFFFFFF);
        made.push_back(pen);
        old_pen = SelectObject(dc, pen);
        old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    }
    uint16_t rop = get_u16(object + dobj::kRop);
    // Values 1–16 are used as the raster operation, and anything else falls back to R2_COPYPEN.
    // For example, rop 0 draws as a plain copy.
    int16_t old_rop = SetROP2(dc, static_cast<int16_t>(rop >= 1 && rop <= 16 ? rop : R2_COPYPEN));
    // For black or white operations a solid brush of that colour is selected, even over the hollow
    // brush of an outline.
    if (rop == R2_BLACK || rop == R2_WHITE) {
        HBRUSH solid = CreateSolidBrush(rop == R2_BLACK ? 0x000000 : 0xFFFFFF);
        made.push_back(solid);
        SelectObject(dc, solid);
    }
    RECT r = rect_of(object);
    // Rectangle and Ellipse leave out their right and bottom edges, while the stored rectangle
    // includes them. For example, left 10 and right 20 give an 11-pixel-wide shape.
    auto right = static_cast<int16_t>(r.right + 1), bottom = static_cast<int16_t>(r.bottom + 1);
    if (object[dobj::kType] == dobj::kBox)
        Rectangle(dc, r.left, r.top, right, bottom);
    else
        Ellipse(dc, r.left, r.top, right, bottom);
    SetROP2(dc, old_rop);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    for (HGDIOBJ object_made : made)
        DeleteObject(object_made);
}

void DRAWWINDOWOBJECTS(HWND window, void* block, HDC dc)
{
    using namespace windows;
    library();
    if (!dc)
        return;
    // The DC state is saved around the whole pass, so changes made by paint procedures or draw
    // routines do not outlive it.
    int16_t saved = SaveDC(dc);
    // Objects are drawn in block order, so a later object paints over an earlier one.
    for (uint8_t* object : display_objects_of(block)) {
        switch (object[dobj::kType]) {
        case dobj::kUnknown:
            // An unknown object without a stored paint procedure draws nothing.
            if (auto paint
                = kernel::proc_of<std::remove_pointer_t<DisplayObjectProc>>(get_u32(object + dobj::kPaintProc)))
                paint(window, dc, object, get_u32(object + dobj::kData));
            break;
        case dobj::kLine: DRAWWINDOWOBJECTLINE(dc, object); break;
        case dobj::kBox:
        case dobj::kEllipse: DRAWWINDOWOBJECTBOX(dc, object); break;
        // Repaints pass 0 for fit and first_draw. Text keeps its stored rectangle, and a
        // right-aligned variable keeps its right edge.
        case dobj::kText: DRAWWINDOWOBJECTTEXT(dc, object, 0); break;
        case dobj::kVariable: DRAWWINDOWOBJECTVAR(dc, object, 0); break;
        case dobj::kPicture: {
            // Kind 3 is a picture descriptor; any other kind a card's picture variable.
            RECT r = rect_of(object);
            // Width and height are inclusive of both edges. For example, left 10 and right 49 give
            // 40.
            auto width = static_cast<int16_t>(r.right - r.left + 1);
            auto height = static_cast<int16_t>(r.bottom - r.top + 1);
            const void* picture = kernel::near_of(get_u32(object + dobj::kPointer));
            if (!picture)
                break;
            if (get_u16(object + dobj::kMode) == 3)
                DISPLAY_IMAGE(window, dc, picture, r.left, r.top, width, height);
            else
                DISPLAY_IMAGE_VAR(window, dc, picture, r.left, r.top, width, height);
            break;
        }
        default: break;
        }
    }
    RestoreDC(dc, saved);
}

void CENTERCOORDINATES(HWND window, uint16_t flags, int16_t* rect)
{
    windows::library();
    // rect holds four int16 values: left, top, right, bottom.
    if (!rect)
        return;
    int16_t ref_w = 0, ref_h = 0, add_x = 0, add_y = 0;
    // Without a window the screen is the reference. Flag 1 uses the client area with origin 0.
    // Otherwise the window rectangle is used, and its screen left and top are added to the result.
    if (!window) {
        ref_w = GetSystemMetrics(SM_CXSCREEN);
        ref_h = GetSystemMetrics(SM_CYSCREEN);
    } else {
        RECT r {};
        if (flags & 0x0001) {
            GetClientRect(window, &r);
        } else {
            GetWindowRect(window, &r);
            add_x = r.left, add_y = r.top;
        }
        ref_w = static_cast<int16_t>(r.right - r.left);
        ref_h = static_cast<int16_t>(r.bottom - r.top);
    }
    // Flag 2 centres a point: the width and height count as 0, and only rect[2] and rect[3]
    // receive the centre.
    bool centre_point = flags & 0x0002;
    int16_t w = centre_point ? 0 : static_cast<int16_t>(rect[2] - rect[0]);
    int16_t h = centre_point ? 0 : static_cast<int16_t>(rect[3] - rect[1]);
    // The value is halved as unsigned 16-bit. For example, a reference width of 640 and a width of
    // 100 give x = 320 − 50 = 270.
    auto half = [](int16_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v) / 2u); };
    auto x = static_cast<int16_t>(half(ref_w) - half(w) + add_x);
    auto y = static_cast<int16_t>(half(ref_h) - half(h) + add_y);
    if (centre_point) {
        rect[2] = x, rect[3] = y;
        return;
    }
    rect[0] = x, rect[1] = y;
    // The rectangle keeps its width and height. In the example it becomes 270 to 370 across.
    rect[2] = static_cast<int16_t>(x + w), rect[3] = static_cast<int16_t>(y + h);
}

} // extern "C"
