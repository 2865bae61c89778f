// Selecting, deleting and describing objects: the calls shared by every kind of drawing object.
#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"

#include <cstring>
#include <utility>

using namespace gdi;

// Whatever stock_object gives for the index is returned as it stands, unknown indices included.
HGDIOBJ GetStockObject(int16_t index) { return stock_object(index); }

// The object goes into the context's slot for its kind and the handle it replaces is returned; the
// result is 0 for an unknown context or object, an object already queued by DeleteObject, or a
// kind with no slot.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    DeviceContext* dc = find_dc(hdc);
    GdiObject* o = find_object(object);
    if (!dc || !o || o->delete_pending)
        return 0;
    HGDIOBJ previous = 0;
    switch (o->kind) {
    case ObjectKind::Pen: previous = std::exchange(dc->state.pen, object); break;
    case ObjectKind::Brush: previous = std::exchange(dc->state.brush, object); break;
    case ObjectKind::Font: previous = std::exchange(dc->state.font, object); break;
    case ObjectKind::Bitmap: {
        // A bitmap is selected into one memory context at a time; the stock bitmap into any number.
        auto* bm = static_cast<BitmapObject*>(o);
        // A bitmap can go only into a memory context, and is refused if it is already held by a
        // different one, unless it is the stock bitmap.
        if (!dc->is_memory() || (bm->selected_in && bm->selected_in != hdc && !bm->stock))
            return 0;
        previous = std::exchange(dc->state.bitmap, object);
        // The outgoing bitmap is released only if this context holds it, so a stock bitmap or
        // another context's claim is left alone.
        if (BitmapObject* old = find_bitmap(previous); old && old->selected_in == hdc)
            old->selected_in = 0;
        // The stock bitmap is never tied to a context, which lets any number of contexts hold it.
        if (!bm->stock)
            bm->selected_in = hdc;
        break;
    }
    case ObjectKind::Region:
        // Selecting a region sets the clipping to a copy of it and reports the region's kind.
        return static_cast<HGDIOBJ>(SelectClipRgn(hdc, object));
    default: return 0;
    }
    // This runs after the swap, so an object that DeleteObject deferred because it sat in this
    // slot can now be destroyed.
    collect_pending_objects();
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* o = find_object(object);
    // A context is not deleted through this call. Stock objects report success but are never
    // destroyed.
    if (!o || o->kind == ObjectKind::DeviceContext)
        return 0;
    if (o->stock)
        return 1;
    // A selected object is only marked; SelectObject's sweep frees it once it has been swapped
    // out.
    if (object_selected_anywhere(object)) {
        mark_for_deletion(object);
        return 1;
    }
    destroy_object(object);
    return 1;
}

int16_t GetObject(HGDIOBJ object, int16_t size, void* out)
{
    GdiObject* o = find_object(object);
    if (!o || size < 0)
        return 0;
    auto copy = [&](const void* record, size_t record_size) -> int16_t {
        // With a null buffer the full record size is returned as a size query; otherwise at most
        // `size` bytes are copied, e.g. size 4 against a larger LOGPEN copies and reports 4.
        size_t n = out ? std::min(static_cast<size_t>(size), record_size) : record_size;
        if (out)
            std::memcpy(out, record, n);
        return static_cast<int16_t>(n);
    };
    switch (o->kind) {
    case ObjectKind::Pen: {
        auto* p = static_cast<PenObject*>(o);
        LOGPEN lp { p->style, { p->width, 0 }, p->colour };
        return copy(&lp, sizeof lp);
    }
    case ObjectKind::Brush: {
        auto* b = static_cast<BrushObject*>(o);
        LOGBRUSH lb { b->style, b->colour, b->hatch };
        return copy(&lb, sizeof lb);
    }
    case ObjectKind::Font: return copy(&static_cast<FontObject*>(o)->logfont, sizeof(LOGFONT));
    case ObjectKind::Bitmap: {
        auto* bm = static_cast<BitmapObject*>(o);
        BITMAP info {};
        info.bmWidth = static_cast<int16_t>(bm->width);
        info.bmHeight = static_cast<int16_t>(bm->height);
        // Each row is rounded up to whole 16-bit words. A 10-pixel mono bitmap needs 10 bits,
        // giving 2 bytes; a colour one needs 240 bits, giving 30 bytes.
        int32_t row_bits = bm->width * (bm->mono() ? 1 : 24);
        info.bmWidthBytes = static_cast<int16_t>(((row_bits + 15) / 16) * 2);
        info.bmPlanes = 1;
        info.bmBitsPixel = bm->bits_per_pixel;
        return copy(&info, sizeof info);
    }
    case ObjectKind::Palette: {
        // A palette reports its number of entries as one 16-bit word.
        auto count = static_cast<uint16_t>(static_cast<PaletteObject*>(o)->entries.size());
        return copy(&count, sizeof count);
    }
    default: return 0;
    }
}

int16_t GetObjectType(HGDIOBJ object)
{
    GdiObject* o = find_object(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case ObjectKind::Pen: return OBJ_PEN;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Font: return OBJ_FONT;
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    case ObjectKind::Palette: return OBJ_PAL;
    case ObjectKind::Region: return OBJ_REGION;
    // Memory and display contexts share a kind and are told apart here.
    case ObjectKind::DeviceContext: return static_cast<DeviceContext*>(o)->is_memory() ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, int16_t type)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BITMAP: return dc->state.bitmap;
    case OBJ_PAL: return dc->state.palette;
    // Regions and other types have no slot and give 0.
    default: return 0;
    }
}

// Brush origins are applied when a brush is used, so there is nothing to reset.
BOOL UnrealizeObject(HGDIOBJ object) { return find_object(object) ? 1 : 0; }
