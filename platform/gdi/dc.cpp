/*
 * Implements device contexts and the entry points that read and change their state. add_dc selects
 * the stock pen, brush, font and palette before handing a context to the object table. Each entry
 * point looks the handle up with find_dc and returns 0 or ERROR when it names no context. Colours
 * pass through the selected palette, and on a monochrome bitmap they are then mapped to black or
 * white. SaveDC pushes a copy of the state and RestoreDC copies one back, which also moves which
 * context a bitmap counts as selected in. Clipping is kept in device coordinates and is combined
 * with a window's visible area in surface coordinates by clip_region.
 */
#include "platform/gdi/dc.h"

#include "platform/gdi/colour.h"
#include "platform/gdi/printer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace gdi {
namespace {

// The screen size that GetDeviceCaps reports for window and memory contexts; set_screen_size
// replaces it.
int32_t g_screen_width = 640;
int32_t g_screen_height = 480;

// Casting through uint16_t keeps a negative coordinate to its 16 bits, so it cannot spill into the
// other word: x = -1, y = 2 packs to 0x0002FFFF.
DWORD pack_point(int16_t x, int16_t y) { return MAKELONG(static_cast<uint16_t>(x), static_cast<uint16_t>(y)); }

// The point pairs of a context's state (brush origin, origins, current position), read and set as the
// entry points pass them: packed in a DWORD, x in the low word; 0 for a handle that names no context.
using PointMember = int16_t DcState::*;

DWORD get_point(HDC hdc, PointMember x, PointMember y)
{
    DeviceContext* dc = find_dc(hdc);
    return dc ? pack_point(dc->state.*x, dc->state.*y) : 0;
}

DWORD set_point(HDC hdc, PointMember x, PointMember y, int16_t new_x, int16_t new_y)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    DWORD old = pack_point(dc->state.*x, dc->state.*y);
    dc->state.*x = new_x;
    dc->state.*y = new_y;
    return old;
}

// One value of a context's state. A setter hands back the old value, or `failed` when there is no
// such context or the new value is out of range (which changes nothing); a getter gives 0 for no
// context.
template<typename T>
T get_value(HDC hdc, T DcState::*field)
{
    DeviceContext* dc = find_dc(hdc);
    return dc ? dc->state.*field : T {};
}

template<typename T>
T set_value(HDC hdc, T DcState::*field, T value, bool valid = true, T failed = T {})
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !valid)
        return failed;
    // std::exchange stores the new value and returns the one it replaced, which is what the setter
    // must give back.
    return std::exchange(dc->state.*field, value);
}

// The colour setters' answer for a handle that names no context.
constexpr COLORREF kNoColour = 0x80000000u;

// The bitmap is left at 0 here; CreateCompatibleDC selects the stock bitmap itself.
void select_defaults(DeviceContext& dc)
{
    dc.state.pen = stock_object(BLACK_PEN);
    dc.state.brush = stock_object(WHITE_BRUSH);
    dc.state.font = stock_object(SYSTEM_FONT);
    dc.state.palette = stock_object(DEFAULT_PALETTE);
}

} // namespace

// Affects only GetDeviceCaps calls made afterwards; contexts that already exist keep their
// surfaces.
void set_screen_size(int32_t width, int32_t height)
{
    g_screen_width = width;
    g_screen_height = height;
}

DeviceContext::DeviceContext(DcKind k) : GdiObject(ObjectKind::DeviceContext), m_kind(k) { }
DeviceContext::~DeviceContext() = default;

// A memory context paints on whatever bitmap is selected, so its surface changes with each
// SelectObject, and it is null when the handle names no bitmap. Other kinds use the surface given
// to set_surface.
cairo_surface_t* DeviceContext::surface() const
{
    if (m_kind == DcKind::Memory) {
        BitmapObject* bm = find_bitmap(state.bitmap);
        return bm ? bm->surface : nullptr;
    }
    return m_surface;
}

// A printer reports its job's page size, or 0 without a job; a raster context reports its surface
// size, or 0 without a surface.
int32_t DeviceContext::width() const
{
    if (is_printer())
        return job ? job->page_width : 0;
    cairo_surface_t* s = surface();
    return s ? cairo_image_surface_get_width(s) : 0;
}

int32_t DeviceContext::height() const
{
    if (is_printer())
        return job ? job->page_height : 0;
    cairo_surface_t* s = surface();
    return s ? cairo_image_surface_get_height(s) : 0;
}

// Only memory contexts can be monochrome, and one whose bitmap handle names no bitmap also counts
// as monochrome.
bool DeviceContext::mono() const
{
    if (m_kind != DcKind::Memory)
        return false;
    BitmapObject* bm = find_bitmap(state.bitmap);
    return !bm || bm->mono();
}

// Printers, missing surfaces and surfaces that are not ARGB32 images give a default-constructed
// target, which callers must check before painting. The flush lets cairo finish its pending
// drawing before the pixels are touched directly. The stride comes in bytes and is divided by 4 to
// count pixels.
PixelTarget DeviceContext::pixels() const
{
    PixelTarget t;
    cairo_surface_t* s = surface();
    if (!s || is_printer() || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
        return t;
    cairo_surface_flush(s);
    t.data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    t.width = cairo_image_surface_get_width(s);
    t.height = cairo_image_surface_get_height(s);
    t.stride = cairo_image_surface_get_stride(s) / 4;
    t.mono = mono();
    return t;
}

// mark_dirty tells cairo that the pixels were changed outside it; it must follow every write made
// through pixels().
void DeviceContext::done_painting() const
{
    if (cairo_surface_t* s = surface())
        cairo_surface_mark_dirty(s);
}

Region DeviceContext::clip_region() const
{
    // The visible area (already disjoint rectangles) cut to the surface, without building a region
    // of the whole surface first.
    Region r = visible ? *visible : Region(IntRect { 0, 0, width(), height() });
    if (visible)
        r.intersect(IntRect { 0, 0, width(), height() });
    // The context's clip is in device coordinates, so it is shifted by the origin into surface
    // coordinates first: origin (10,20) and clip (0,0,5,5) give (10,20,15,25).
    if (state.clip) {
        Region c = *state.clip;
        c.offset(origin_x, origin_y);
        r.intersect(c);
    }
    return r;
}

// A COLORREF whose top byte is 0x01 holds a palette index in its low 16 bits. That index is looked
// up in the given palette, or in the default entries when the handle names no palette, and an
// index past the end falls back to entry 0. Any other COLORREF loses its top byte and is read as
// RGB.
uint32_t resolve_colour(COLORREF c, HPALETTE palette)
{
    if ((c >> 24) == 0x01) {
        PaletteObject* pal = find_palette(palette);
        const std::vector<PALETTEENTRY>& entries = pal ? pal->entries : default_palette_entries();
        size_t i = c & 0xFFFF;
        if (i >= entries.size())
            i = 0;
        const PALETTEENTRY& e = entries[i];
        return pixel_of(RGB(e.peRed, e.peGreen, e.peBlue));
    }
    return pixel_of(c & 0x00FFFFFFu);
}

uint32_t DeviceContext::pixel(COLORREF c) const
{
    uint32_t p = resolve_colour(c, state.palette);
    // On a monochrome bitmap RGB(128,128,128) sums to 384, just over 0x17F, so it becomes white.
    return mono() ? mono_pixel_of(p) : p;
}

// Falls back to the stock black pen when the selected handle no longer names a pen, so callers get
// a reference without checking.
PenObject& DeviceContext::pen() const
{
    PenObject* p = find_pen(state.pen);
    return p ? *p : *find_pen(stock_object(BLACK_PEN));
}

BrushObject& DeviceContext::brush() const
{
    BrushObject* b = find_brush(state.brush);
    return b ? *b : *find_brush(stock_object(WHITE_BRUSH));
}

FontObject& DeviceContext::font() const
{
    FontObject* f = find_font(state.font);
    return f ? *f : *find_font(stock_object(SYSTEM_FONT));
}

PaintSource DeviceContext::brush_source() const { return brush_source(state.brush); }

// A missing or hollow brush gives a default PaintSource and a solid brush gives one colour. Every
// other brush becomes an 8 x 8 pattern anchored at the brush origin, converted from device to
// surface coordinates.
PaintSource DeviceContext::brush_source(HBRUSH handle) const
{
    PaintSource s;
    BrushObject* b = find_brush(handle);
    if (!b || b->style == BS_NULL)
        return s;
    if (b->style == BS_SOLID) {
        return PaintSource::solid_colour(pixel(b->colour));
    }
    s.kind = PaintSource::Kind::Pattern;
    s.origin_x = device_to_surface_x(state.brush_org_x);
    s.origin_y = device_to_surface_y(state.brush_org_y);
    if (b->mono_pattern) {
        // One-bit patterns: for a hatch, set bits are the hatch colour and clear bits the background
        // (which shows only in opaque mode; transparent hatches are drawn by the caller's mask); for a
        // monochrome bitmap, set bits take the background colour and clear bits the text colour.
        uint32_t one = b->style == BS_HATCHED ? pixel(b->colour) : pixel(state.bk_colour);
        uint32_t zero = b->style == BS_HATCHED ? pixel(state.bk_colour) : pixel(state.text_colour);
        // Only a transparent hatch gets a mask: bit y*8+x marks a pixel to paint, and clear bits
        // leave the target untouched. Because bit 7 of a row is x = 0, a first row of 0x80 sets
        // mask bit 0.
        const bool transparent_hatch = b->style == BS_HATCHED && state.bk_mode == TRANSPARENT;
        if (transparent_hatch)
            s.pattern_mask = 0;
        for (size_t y = 0; y < 8; ++y)
            for (size_t x = 0; x < 8; ++x) {
                bool set = (b->mono_rows[y] >> (7 - x)) & 1;
                s.pattern[y * 8 + x] = set ? one : zero;
                if (transparent_hatch && set)
                    s.pattern_mask |= uint64_t { 1 } << (y * 8 + x);
            }
    } else {
        // Colour patterns are copied pixel by pixel, mapped to black or white when the target is
        // monochrome.
        for (size_t i = 0; i < 64; ++i)
            s.pattern[i] = mono() ? mono_pixel_of(b->pixels[i]) : b->pixels[i];
    }
    return s;
}

DeviceContext* find_dc(HDC hdc) { return find_as<DeviceContext>(hdc, ObjectKind::DeviceContext); }

// The defaults are selected before the table takes ownership, so no context is ever seen with null
// selections.
HDC add_dc(std::unique_ptr<DeviceContext> dc)
{
    select_defaults(*dc);
    return add_object(std::move(dc));
}

// Saved states are searched as well, so an object that only a SaveDC still holds counts as
// selected.
bool object_selected_anywhere(HGDIOBJ object)
{
    auto holds = [object](const DcState& s) {
        return s.pen == object || s.brush == object || s.font == object || s.bitmap == object || s.palette == object;
    };
    for (HGDIOBJ h : device_contexts()) {
        auto* dc = static_cast<DeviceContext*>(find_object(h));
        if (holds(dc->state))
            return true;
        for (const DcState& s : dc->saved)
            if (holds(s))
                return true;
    }
    return false;
}

// The surface is not owned by the context; a null surface gives handle 0.
HDC create_dc_for_surface(cairo_surface_t* surface)
{
    if (!surface)
        return 0;
    auto dc = std::make_unique<DeviceContext>(DcKind::Surface);
    dc->set_surface(surface);
    return add_dc(std::move(dc));
}

HDC create_window_dc(HWND window, cairo_surface_t* surface, int16_t origin_x, int16_t origin_y, const RECT& visible)
{
    if (!surface)
        return 0;
    auto dc = std::make_unique<DeviceContext>(DcKind::Window);
    dc->set_surface(surface);
    dc->window = window;
    HDC h = add_dc(std::move(dc));
    set_window_dc_area(h, origin_x, origin_y, &visible, 1);
    return h;
}

// The visible region is the union of the rectangles in surface coordinates. With count 0 the
// optional is still set, to a default Region, so clip_region no longer falls back to the whole
// surface.
void set_window_dc_area(HDC hdc, int16_t origin_x, int16_t origin_y, const RECT* rects, int16_t count)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return;
    dc->origin_x = origin_x;
    dc->origin_y = origin_y;
    Region v;
    for (int16_t i = 0; i < count; ++i)
        v.unite(Region(IntRect { rects[i].left, rects[i].top, rects[i].right, rects[i].bottom }));
    dc->visible = v;
}

void set_window_dc_area(HDC hdc, int16_t origin_x, int16_t origin_y, const Region& visible)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return;
    dc->origin_x = origin_x;
    dc->origin_y = origin_y;
    dc->visible = visible;
}

HWND window_of_dc(HDC hdc)
{
    DeviceContext* dc = find_dc(hdc);
    return dc ? dc->window : 0;
}

int live_handle_count() { return live_objects(); }

} // namespace gdi

using namespace gdi;

// A null hdc is accepted, but a non-null handle that names no context gives 0. The context is
// looked up again because the unique_ptr was moved into the table. It starts with the stock bitmap
// and, when it is modelled on another context, with that context's palette.
HDC CreateCompatibleDC(HDC hdc)
{
    DeviceContext* like = hdc ? find_dc(hdc) : nullptr;
    if (hdc && !like)
        return 0;
    auto dc = std::make_unique<DeviceContext>(DcKind::Memory);
    HDC h = add_dc(std::move(dc));
    if (DeviceContext* made = find_dc(h)) {
        made->state.bitmap = stock_bitmap();
        if (like)
            made->state.palette = like->state.palette;
    }
    return h;
}

// Bitmaps that this context holds, now or in a saved state, are released from selected_in before
// the context is destroyed; collect_pending_objects runs only after the context and its selections
// are gone.
BOOL DeleteDC(HDC hdc)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    if (BitmapObject* bm = find_bitmap(dc->state.bitmap); bm && bm->selected_in == hdc)
        bm->selected_in = 0;
    for (const DcState& s : dc->saved)
        if (BitmapObject* bm = find_bitmap(s.bitmap); bm && bm->selected_in == hdc)
            bm->selected_in = 0;
    destroy_object(hdc);
    collect_pending_objects();
    return 1;
}

// Returns the new depth (1 after the first save), which RestoreDC accepts as a level.
int16_t SaveDC(HDC hdc)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->state);
    return static_cast<int16_t>(dc->saved.size());
}

// Negative levels count back from the newest save. With 3 saves, -1 gives target 3 and -3 gives
// target 1, while 0 or 4 fail. The chosen save and every later one are discarded, so saved shrinks
// to target - 1. Selection ownership moves between non-stock bitmaps only.
BOOL RestoreDC(HDC hdc, int16_t level)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    int32_t count = static_cast<int32_t>(dc->saved.size());
    int32_t target = level < 0 ? count + level + 1 : level;
    if (target < 1 || target > count)
        return 0;
    DcState restored = dc->saved[static_cast<size_t>(target - 1)];
    if (dc->is_memory() && restored.bitmap != dc->state.bitmap) {
        if (BitmapObject* old = find_bitmap(dc->state.bitmap); old && !old->stock)
            old->selected_in = 0;
        if (BitmapObject* bm = find_bitmap(restored.bitmap); bm && !bm->stock)
            bm->selected_in = hdc;
    }
    dc->state = std::move(restored);
    dc->saved.resize(static_cast<size_t>(target - 1));
    collect_pending_objects();
    return 1;
}

int16_t GetDeviceCaps(HDC hdc, int16_t index)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    const bool printer = dc->is_printer();
    // Surface contexts and printers report their own size; window and memory contexts report the
    // screen size.
    int32_t w = printer ? dc->width() : (dc->dc_kind() == DcKind::Surface ? dc->width() : g_screen_width);
    int32_t h = printer ? dc->height() : (dc->dc_kind() == DcKind::Surface ? dc->height() : g_screen_height);
    const int32_t dpi = printer ? kPrinterDpi : 96;
    switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    // The size in millimetres: 640 pixels at 96 dpi give lround(640 * 25.4 / 96) = lround(169.33)
    // = 169.
    case HORZSIZE: return static_cast<int16_t>(std::lround(w * 25.4 / dpi));
    case VERTSIZE: return static_cast<int16_t>(std::lround(h * 25.4 / dpi));
    case HORZRES: return static_cast<int16_t>(w);
    case VERTRES: return static_cast<int16_t>(h);
    case BITSPIXEL:
        // A memory context reports the depth of its bitmap; everything else draws in true colour.
        return (dc->is_memory() && dc->mono()) ? 1 : 24;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        // More colours than a 16-bit count holds, as the system reports for true-colour devices.
        return (dc->is_memory() && dc->mono()) ? 2 : -1;
    case NUMMARKERS:
    case NUMFONTS: return 0;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0x00FF;
    case LINECAPS: return 0x00FE;
    case POLYGONALCAPS: return 0x00FF;
    case TEXTCAPS: return 0x7E07;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
        return static_cast<int16_t>(RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT
            | RC_STRETCHBLT | RC_STRETCHDIB);
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return static_cast<int16_t>(dpi);
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
    }
}

// The setters return kNoColour for an unknown handle, while the getters return 0, which is also
// black.
COLORREF SetTextColor(HDC hdc, COLORREF colour)
{
    return set_value(hdc, &DcState::text_colour, colour, true, kNoColour);
}

COLORREF GetTextColor(HDC hdc) { return get_value(hdc, &DcState::text_colour); }

COLORREF SetBkColor(HDC hdc, COLORREF colour) { return set_value(hdc, &DcState::bk_colour, colour, true, kNoColour); }

COLORREF GetBkColor(HDC hdc) { return get_value(hdc, &DcState::bk_colour); }

int16_t SetBkMode(HDC hdc, int16_t mode)
{
    // A mode other than TRANSPARENT or OPAQUE returns 0 and leaves the state unchanged; SetROP2
    // and SetStretchBltMode work the same way for their ranges.
    return set_value(hdc, &DcState::bk_mode, mode, mode == TRANSPARENT || mode == OPAQUE);
}

int16_t GetBkMode(HDC hdc) { return get_value(hdc, &DcState::bk_mode); }

int16_t SetROP2(HDC hdc, int16_t rop)
{
    return set_value(hdc, &DcState::rop2, rop, rop >= R2_BLACK && rop <= R2_WHITE);
}

int16_t GetROP2(HDC hdc) { return get_value(hdc, &DcState::rop2); }

int16_t SetStretchBltMode(HDC hdc, int16_t mode)
{
    return set_value(hdc, &DcState::stretch_mode, mode, mode >= BLACKONWHITE && mode <= COLORONCOLOR);
}

int16_t GetStretchBltMode(HDC hdc) { return get_value(hdc, &DcState::stretch_mode); }

UINT SetTextAlign(HDC hdc, UINT align) { return set_value(hdc, &DcState::text_align, align); }

UINT GetTextAlign(HDC hdc) { return get_value(hdc, &DcState::text_align); }

// The origin is in device coordinates; brush_source adds the context's origin when it anchors the
// pattern.
DWORD SetBrushOrg(HDC hdc, int16_t x, int16_t y)
{
    return set_point(hdc, &DcState::brush_org_x, &DcState::brush_org_y, x, y);
}

DWORD GetBrushOrg(HDC hdc) { return get_point(hdc, &DcState::brush_org_x, &DcState::brush_org_y); }

DWORD SetViewportOrg(HDC hdc, int16_t x, int16_t y)
{
    return set_point(hdc, &DcState::viewport_x, &DcState::viewport_y, x, y);
}

DWORD GetViewportOrg(HDC hdc) { return get_point(hdc, &DcState::viewport_x, &DcState::viewport_y); }

DWORD SetWindowOrg(HDC hdc, int16_t x, int16_t y)
{
    return set_point(hdc, &DcState::window_x, &DcState::window_y, x, y);
}

DWORD GetWindowOrg(HDC hdc) { return get_point(hdc, &DcState::window_x, &DcState::window_y); }

DWORD GetCurrentPosition(HDC hdc) { return get_point(hdc, &DcState::pos_x, &DcState::pos_y); }

// The inverse of LPtoDP, with each result cut to 16 bits. With viewport x 10 and window x 100,
// device x 10 becomes logical 100. A count of 0 or less changes nothing and still succeeds.
BOOL DPtoLP(HDC hdc, POINT* points, int16_t count)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !points)
        return 0;
    for (int16_t i = 0; i < count; ++i) {
        points[i].x = static_cast<int16_t>(points[i].x - dc->state.viewport_x + dc->state.window_x);
        points[i].y = static_cast<int16_t>(points[i].y - dc->state.viewport_y + dc->state.window_y);
    }
    return 1;
}

// With viewport x 10 and window x 100, logical x 100 becomes device x 10.
BOOL LPtoDP(HDC hdc, POINT* points, int16_t count)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !points)
        return 0;
    for (int16_t i = 0; i < count; ++i) {
        points[i].x = static_cast<int16_t>(points[i].x + dc->state.viewport_x - dc->state.window_x);
        points[i].y = static_cast<int16_t>(points[i].y + dc->state.viewport_y - dc->state.window_y);
    }
    return 1;
}

namespace {

// The context's clipping in device coordinates, made explicit (the whole target when none is set).
Region& explicit_clip(DeviceContext& dc)
{
    // The implicit clip is the whole target in device coordinates, which start at minus the
    // origin: origin (10,20) on a 640 x 480 surface gives (-10,-20,630,460).
    if (!dc.state.clip)
        dc.state.clip
            = Region(IntRect { -dc.origin_x, -dc.origin_y, dc.width() - dc.origin_x, dc.height() - dc.origin_y });
    return *dc.state.clip;
}

IntRect device_rect(const DeviceContext& dc, int16_t l, int16_t t, int16_t r, int16_t b)
{
    int32_t dx = dc.state.viewport_x - dc.state.window_x, dy = dc.state.viewport_y - dc.state.window_y;
    // The corners are put in order first, so a reversed rectangle such as (5,5,0,0) becomes
    // (0,0,5,5) before the offset.
    return { std::min(l, r) + dx, std::min(t, b) + dy, std::max(l, r) + dx, std::max(t, b) + dy };
}

} // namespace

int16_t IntersectClipRect(HDC hdc, int16_t l, int16_t t, int16_t r, int16_t b)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return ERROR;
    // The implicit clip is made explicit first, because narrowing or cutting needs a concrete
    // region; the result's complexity is returned.
    Region& clip = explicit_clip(*dc);
    clip.intersect(device_rect(*dc, l, t, r, b));
    return clip.complexity();
}

int16_t ExcludeClipRect(HDC hdc, int16_t l, int16_t t, int16_t r, int16_t b)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return ERROR;
    Region& clip = explicit_clip(*dc);
    clip.subtract(device_rect(*dc, l, t, r, b));
    return clip.complexity();
}

int16_t SelectClipRgn(HDC hdc, HRGN region)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return ERROR;
    // A null region removes all clipping and reports SIMPLEREGION.
    if (!region) {
        dc->state.clip.reset();
        return SIMPLEREGION;
    }
    RegionObject* r = find_region(region);
    if (!r)
        return ERROR;
    dc->state.clip = r->region;
    return r->region.complexity();
}

int16_t GetClipBox(HDC hdc, RECT* box)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !box)
        return ERROR;
    Region clip = dc->clip_region();
    IntRect b = clip.bounds();
    // Surface bounds go back to logical coordinates by removing the origin and the viewport offset
    // and adding back the window origin.
    int32_t dx = dc->origin_x + dc->state.viewport_x - dc->state.window_x;
    int32_t dy = dc->origin_y + dc->state.viewport_y - dc->state.window_y;
    *box = { static_cast<int16_t>(b.left - dx), static_cast<int16_t>(b.top - dy), static_cast<int16_t>(b.right - dx),
        static_cast<int16_t>(b.bottom - dy) };
    // An empty clip gives an all-zero box, whatever its bounds would have said.
    if (clip.empty())
        *box = { 0, 0, 0, 0 };
    return clip.complexity();
}

BOOL PtVisible(HDC hdc, int16_t x, int16_t y)
{
    DeviceContext* dc = find_dc(hdc);
    // The logical point goes through sx and sy to surface coordinates and is tested against the
    // effective clip; an unknown handle gives 0.
    return dc && dc->clip_region().contains(dc->sx(x), dc->sy(y)) ? 1 : 0;
}
