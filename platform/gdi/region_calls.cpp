// Region objects: rectangles and their combinations, used for clipping.
#include "platform/gdi/dc.h"

using namespace gdi;

namespace {

IntRect ordered(int16_t l, int16_t t, int16_t r, int16_t b)
{
    // Accepts the corners in either order. For example, (10,10,0,0) becomes {0,0,10,10}.
    return { std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b) };
}

} // namespace

HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    auto r = std::make_unique<RegionObject>();
    // A box with zero width or height gives an empty region.
    r->region = Region(ordered(left, top, right, bottom));
    return add_object(std::move(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    // A null RECT gives handle 0 and creates no object.
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : 0;
}

void SetRectRgn(HRGN region, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    // An unknown handle is ignored.
    if (RegionObject* r = find_region(region))
        r->region = Region(ordered(left, top, right, bottom));
}

int16_t CombineRgn(HRGN dest, HRGN a, HRGN b, int16_t mode)
{
    RegionObject* d = find_region(dest);
    RegionObject* ra = find_region(a);
    RegionObject* rb = find_region(b);
    // RGN_COPY reads only a, so b may be invalid in that mode.
    if (!d || !ra || (mode != RGN_COPY && !rb))
        return ERROR;
    // Working on a copy lets dest be the same handle as a or b. The result is stored only after
    // the combination is complete.
    Region result = ra->region;
    switch (mode) {
    case RGN_AND: result.intersect(rb->region); break;
    case RGN_OR: result.unite(rb->region); break;
    case RGN_XOR: result.exclusive_or(rb->region); break;
    case RGN_DIFF: result.subtract(rb->region); break;
    case RGN_COPY: break;
    // An unknown mode leaves dest unchanged.
    default: return ERROR;
    }
    d->region = std::move(result);
    return d->region.complexity();
}

int16_t OffsetRgn(HRGN region, int16_t dx, int16_t dy)
{
    RegionObject* r = find_region(region);
    if (!r)
        return ERROR;
    r->region.offset(dx, dy);
    return r->region.complexity();
}

int16_t GetRgnBox(HRGN region, RECT* box)
{
    RegionObject* r = find_region(region);
    if (!r || !box)
        return ERROR;
    IntRect b = r->region.bounds();
    *box = { static_cast<int16_t>(b.left), static_cast<int16_t>(b.top), static_cast<int16_t>(b.right),
        static_cast<int16_t>(b.bottom) };
    return r->region.complexity();
}

BOOL PtInRegion(HRGN region, int16_t x, int16_t y)
{
    RegionObject* r = find_region(region);
    // An unknown handle reads as not inside.
    return r && r->region.contains(x, y) ? 1 : 0;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    RegionObject* ra = find_region(a);
    RegionObject* rb = find_region(b);
    if (!ra || !rb)
        return ERROR;
    return ra->region.same_pixels(rb->region) ? 1 : 0;
}
