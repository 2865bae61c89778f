// The handle table: device contexts and drawing objects (pens, brushes, fonts, bitmaps, palettes,
// regions) live in one table of 16-bit handles, as on the system we stand in for.
//
// Ownership: the table owns every object. DeleteObject of an object that some device context (or a
// saved state of one) still has selected only marks it; it is destroyed when it is deselected, so no
// context ever draws with a freed object. Stock objects are never destroyed.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/region.h"

#include <array>
#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace gdi {

enum class ObjectKind : uint8_t { Pen, Brush, Font, Bitmap, Palette, Region, DeviceContext };

struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) { }
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const ObjectKind kind;
    bool stock = false;
    bool delete_pending = false;
};

struct PenObject final : GdiObject {
    PenObject() : GdiObject(ObjectKind::Pen) { }
    UINT style = PS_SOLID;
    int16_t width = 0;
    COLORREF colour = 0;
};

struct BrushObject final : GdiObject {
    BrushObject() : GdiObject(ObjectKind::Brush) { }
    UINT style = BS_SOLID;
    COLORREF colour = 0;
    int16_t hatch = 0;
    // Pattern brushes. A monochrome pattern (from a one-bit bitmap, or a hatch) takes its colours from
    // the device context when it is used: set bits the background colour, clear bits the text colour
    // (a hatch: set bits the hatch colour). A colour pattern keeps its own pixels.
    bool mono_pattern = false;
    std::array<uint8_t, 8> mono_rows {}; // top row first, most significant bit leftmost
    std::array<uint32_t, 64> pixels {};  // top row first
};

class RealizedFont;

struct FontObject final : GdiObject {
    FontObject() : GdiObject(ObjectKind::Font) { }
    LOGFONT logfont {};
    std::shared_ptr<RealizedFont> realized; // made on first use
    RealizedFont* font();                   // null when no face could be loaded at all
};

struct BitmapObject final : GdiObject {
    BitmapObject() : GdiObject(ObjectKind::Bitmap) { }
    ~BitmapObject() override;
    int32_t width = 1;
    int32_t height = 1;
    uint8_t bits_per_pixel = 1;         // 1 (monochrome) or 24 (the screen's colours)
    cairo_surface_t* surface = nullptr; // ARGB32, owned
    HDC selected_in = 0;                // the memory context that has it selected, if any
    int16_t dimension_x = 0;            // SetBitmapDimension's values, kept only
    int16_t dimension_y = 0;

    bool mono() const { return bits_per_pixel == 1; }
};

struct PaletteObject final : GdiObject {
    PaletteObject() : GdiObject(ObjectKind::Palette) { }
    std::vector<PALETTEENTRY> entries;
};

struct RegionObject final : GdiObject {
    RegionObject() : GdiObject(ObjectKind::Region) { }
    Region region;
};

// Table operations. add_object returns 0 when the table is full.
HGDIOBJ add_object(std::unique_ptr<GdiObject> object);
GdiObject* find_object(HGDIOBJ handle);
// Destroys an object now (the caller has checked that nothing has it selected).
void destroy_object(HGDIOBJ handle);
// Destroys objects marked for deletion that no device context has selected any more.
void collect_pending_objects();
int live_objects();
// The live device contexts, for walks over them.
const std::vector<HGDIOBJ>& device_contexts();
// Marks an object that is still selected somewhere; collect_pending_objects destroys it later.
void mark_for_deletion(HGDIOBJ handle);

template<typename T>
T* find_as(HGDIOBJ handle, ObjectKind kind)
{
    GdiObject* o = find_object(handle);
    return (o && o->kind == kind) ? static_cast<T*>(o) : nullptr;
}
inline PenObject* find_pen(HGDIOBJ h) { return find_as<PenObject>(h, ObjectKind::Pen); }
inline BrushObject* find_brush(HGDIOBJ h) { return find_as<BrushObject>(h, ObjectKind::Brush); }
inline FontObject* find_font(HGDIOBJ h) { return find_as<FontObject>(h, ObjectKind::Font); }
inline BitmapObject* find_bitmap(HGDIOBJ h) { return find_as<BitmapObject>(h, ObjectKind::Bitmap); }
inline PaletteObject* find_palette(HGDIOBJ h) { return find_as<PaletteObject>(h, ObjectKind::Palette); }
inline RegionObject* find_region(HGDIOBJ h) { return find_as<RegionObject>(h, ObjectKind::Region); }

// The most pixels one bitmap may hold (64 MB of surface), far beyond any card or page.
constexpr int64_t kMaxBitmapPixels = 16 * 1024 * 1024;

// A new bitmap object whose pixels are all zero bits (black). Null when the size is not positive or
// memory is lacking or the size exceeds kMaxBitmapPixels.
std::unique_ptr<BitmapObject> make_bitmap(int32_t width, int32_t height, uint8_t bits_per_pixel);

// The stock object with a GetStockObject index (created on first use), or 0.
HGDIOBJ stock_object(int16_t index);
// The one-pixel monochrome bitmap that new memory contexts hold.
HBITMAP stock_bitmap();
// The default palette's 20 colours.
const std::vector<PALETTEENTRY>& default_palette_entries();

} // namespace gdi
