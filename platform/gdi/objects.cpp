/*
 * Keeps every drawing object and device context in a fixed array of slots, where a handle is
 * simply the slot index doubled and offset. add_object searches round-robin from a cursor and
 * find_object maps a handle back to its slot. Deletion happens in one of two ways: destroy_object
 * frees a slot at once, while mark_for_deletion only flags it, and collect_pending_objects later
 * frees the flagged objects that object_selected_anywhere no longer reports. Stock objects are
 * built on first request, flagged stock and cached in static handle arrays.
 */
#include "platform/gdi/objects.h"

#include "platform/gdi/colour.h"
#include "platform/gdi/dc.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace gdi {
namespace {

// Handles are even numbers from 0x0100, so that a stray small integer or an odd word is never taken
// for an object. A freed slot is reused only after the rest of the table has been handed out, which
// keeps a stale handle from naming a new object soon after its own was deleted.
constexpr uint32_t kFirstHandle = 0x0100;
// (0x10000 - 0x100) / 2 = 32640 slots, so the last handle is 0x100 + 2 * 32639 = 0xFFFE, which
// still fits in 16 bits.
constexpr size_t kSlots = (0x10000 - kFirstHandle) / 2;

struct Table {
    // The vector starts with kSlots empty entries, so any index below kSlots can be used without
    // growing it.
    std::vector<std::unique_ptr<GdiObject>> slots = std::vector<std::unique_ptr<GdiObject>>(kSlots);
    size_t next = 0;
    int live = 0;
    // Lets collect_pending_objects skip its full scan when nothing is marked; destroy_object
    // decrements it so it stays in step.
    int pending = 0;          // objects marked for deletion and not yet destroyed
    std::vector<HGDIOBJ> dcs; // the device contexts among the objects, for walks over them
};

Table& table()
{
    static Table t;
    return t;
}

// Returns kSlots to mean no slot, and every caller treats an index of kSlots or more as no object.
// For example, 0x0104 gives slot 2, while 0x00FE and 0x0105 give kSlots.
size_t slot_of(HGDIOBJ h)
{
    if (h < kFirstHandle || (h & 1))
        return kSlots;
    return (h - kFirstHandle) / 2;
}

} // namespace

// Tries each slot at most once, wrapping from the cursor. The cursor then moves one past the slot
// just filled. When every slot is taken it returns 0, and the unmoved object is destroyed as its
// unique_ptr goes out of scope.
HGDIOBJ add_object(std::unique_ptr<GdiObject> object)
{
    Table& t = table();
    for (size_t tried = 0; tried < kSlots; ++tried) {
        size_t i = (t.next + tried) % kSlots;
        if (!t.slots[i]) {
            // The kind is read here because object is empty after the move on the next line.
            const bool is_dc = object->kind == ObjectKind::DeviceContext;
            t.slots[i] = std::move(object);
            t.next = (i + 1) % kSlots;
            ++t.live;
            auto h = static_cast<HGDIOBJ>(kFirstHandle + 2 * i);
            if (is_dc)
                t.dcs.push_back(h);
            return h;
        }
    }
    return 0;
}

GdiObject* find_object(HGDIOBJ handle)
{
    size_t i = slot_of(handle);
    return i < kSlots ? table().slots[i].get() : nullptr;
}

// Does nothing for odd, small or empty handles. The kind and the pending flag are read before
// reset so that the counters and the device-context list are updated for the object being freed.
void destroy_object(HGDIOBJ handle)
{
    size_t i = slot_of(handle);
    Table& t = table();
    if (i >= kSlots || !t.slots[i])
        return;
    if (t.slots[i]->delete_pending)
        --t.pending;
    if (t.slots[i]->kind == ObjectKind::DeviceContext)
        t.dcs.erase(std::find(t.dcs.begin(), t.dcs.end(), handle));
    t.slots[i].reset();
    --t.live;
}

// Marking an already marked object changes nothing, so pending counts each object only once.
void mark_for_deletion(HGDIOBJ handle)
{
    GdiObject* o = find_object(handle);
    if (o && !o->delete_pending) {
        o->delete_pending = true;
        ++table().pending;
    }
}

// Freeing during the scan is fine because slots never move; objects that are still selected stay
// marked for a later pass.
void collect_pending_objects()
{
    Table& t = table();
    if (t.pending == 0)
        return;
    for (size_t i = 0; i < kSlots; ++i) {
        GdiObject* o = t.slots[i].get();
        if (o && o->delete_pending) {
            HGDIOBJ h = static_cast<HGDIOBJ>(kFirstHandle + 2 * i);
            if (!object_selected_anywhere(h))
                destroy_object(h);
        }
    }
}

int live_objects() { return table().live; }

const std::vector<HGDIOBJ>& device_contexts() { return table().dcs; }

BitmapObject::~BitmapObject()
{
    if (surface)
        cairo_surface_destroy(surface);
}

// The product is computed in 64 bits so it cannot overflow. For example, 4096 x 4096 = 16,777,216
// is allowed, while 4097 x 4096 is refused. Any depth other than 1 is stored as 24, and the
// surface is ARGB32 in every case.
std::unique_ptr<BitmapObject> make_bitmap(int32_t width, int32_t height, uint8_t bits_per_pixel)
{
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxBitmapPixels)
        return nullptr;
    auto bm = std::make_unique<BitmapObject>();
    bm->width = width;
    bm->height = height;
    bm->bits_per_pixel = bits_per_pixel == 1 ? 1 : 24;
    bm->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(bm->surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // Fresh bitmaps hold zero bits: black, whatever their depth.
    const uint32_t fill = kBlackPixel;
    // Cairo must be flushed before its pixels are written directly, and marked dirty afterwards.
    // The stride is given in bytes, so dividing by 4 gives a stride in pixels, and only width
    // pixels of each row are filled.
    cairo_surface_flush(bm->surface);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(bm->surface));
    int stride = cairo_image_surface_get_stride(bm->surface) / 4;
    for (int32_t y = 0; y < height; ++y)
        std::fill(data + static_cast<ptrdiff_t>(y) * stride, data + static_cast<ptrdiff_t>(y) * stride + width, fill);
    cairo_surface_mark_dirty(bm->surface);
    return bm;
}

const std::vector<PALETTEENTRY>& default_palette_entries()
{
    // The twenty reserved colours of the system palette: ten at the start, ten at the end.
    static const std::vector<PALETTEENTRY> entries = {
        { 0x00, 0x00, 0x00, 0 },
        { 0x80, 0x00, 0x00, 0 },
        { 0x00, 0x80, 0x00, 0 },
        { 0x80, 0x80, 0x00, 0 },
        { 0x00, 0x00, 0x80, 0 },
        { 0x80, 0x00, 0x80, 0 },
        { 0x00, 0x80, 0x80, 0 },
        { 0xC0, 0xC0, 0xC0, 0 },
        { 0xC0, 0xDC, 0xC0, 0 },
        { 0xA6, 0xCA, 0xF0, 0 },
        { 0xFF, 0xFB, 0xF0, 0 },
        { 0xA0, 0xA0, 0xA4, 0 },
        { 0x80, 0x80, 0x80, 0 },
        { 0xFF, 0x00, 0x00, 0 },
        { 0x00, 0xFF, 0x00, 0 },
        { 0xFF, 0xFF, 0x00, 0 },
        { 0x00, 0x00, 0xFF, 0 },
        { 0xFF, 0x00, 0xFF, 0 },
        { 0x00, 0xFF, 0xFF, 0 },
        { 0xFF, 0xFF, 0xFF, 0 },
    };
    return entries;
}

namespace {

std::unique_ptr<GdiObject> make_stock(int16_t index)
{
    auto solid_brush = [](COLORREF c) {
        auto b = std::make_unique<BrushObject>();
        b->style = BS_SOLID;
        b->colour = c;
        return b;
    };
    auto pen = [](UINT style, COLORREF c) {
        auto p = std::make_unique<PenObject>();
        p->style = style;
        p->width = 0;
        p->colour = c;
        return p;
    };
    // Because logfont is value-initialised and at most 31 bytes are copied, the face name always
    // ends with a zero.
    auto font = [](int16_t height, int16_t weight, BYTE pitch_family, const char* face) {
        auto f = std::make_unique<FontObject>();
        f->logfont.lfHeight = height;
        f->logfont.lfWeight = weight;
        f->logfont.lfPitchAndFamily = pitch_family;
        std::strncpy(f->logfont.lfFaceName, face, LF_FACESIZE - 1);
        return f;
    };
    switch (index) {
    case WHITE_BRUSH: return solid_brush(RGB(255, 255, 255));
    case LTGRAY_BRUSH: return solid_brush(RGB(192, 192, 192));
    case GRAY_BRUSH: return solid_brush(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return solid_brush(RGB(64, 64, 64));
    case BLACK_BRUSH: return solid_brush(RGB(0, 0, 0));
    case NULL_BRUSH: {
        auto b = std::make_unique<BrushObject>();
        b->style = BS_NULL;
        return b;
    }
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, RGB(0, 0, 0));
    // The system's own fonts, as families of the fontconfig file that ships with the program.
    case OEM_FIXED_FONT: return font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
    case ANSI_FIXED_FONT: return font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
    case ANSI_VAR_FONT: return font(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    case SYSTEM_FIXED_FONT: return font(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
    case DEFAULT_PALETTE: {
        auto p = std::make_unique<PaletteObject>();
        p->entries = default_palette_entries();
        return p;
    }
    // An index with no stock object gives null, which stock_object turns into 0.
    default: return nullptr;
    }
}

} // namespace

// Handles are cached by index. If creation or add_object fails, the entry stays 0 and the object
// is built again on the next call.
HGDIOBJ stock_object(int16_t index)
{
    static std::array<HGDIOBJ, 17> handles {};
    if (index < 0 || index >= static_cast<int16_t>(handles.size()))
        return 0;
    HGDIOBJ& h = handles[static_cast<size_t>(index)];
    if (!h) {
        auto object = make_stock(index);
        if (!object)
            return 0;
        object->stock = true;
        h = add_object(std::move(object));
    }
    return h;
}

// Every caller shares this one 1x1 monochrome bitmap, which is created on the first call.
HBITMAP stock_bitmap()
{
    static HBITMAP h = 0;
    if (!h) {
        auto bm = make_bitmap(1, 1, 1);
        bm->stock = true;
        h = add_object(std::move(bm));
    }
    return h;
}

} // namespace gdi
