// A region: a set of pixels kept as disjoint rectangles. Clipping of device contexts and the region
// objects of the drawing services use it. Coordinates are 32-bit so that offsets never overflow.
#pragma once

#include <cstdint>
#include <vector>

namespace gdi {

struct IntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0; // exclusive
    int32_t bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    IntRect intersected(const IntRect& o) const;
    IntRect offset(int32_t dx, int32_t dy) const { return { left + dx, top + dy, right + dx, bottom + dy }; }
    bool operator==(const IntRect&) const = default;
};

class Region {
public:
    Region() = default;
    explicit Region(const IntRect& r);

    const std::vector<IntRect>& rects() const { return m_rects; }
    bool empty() const { return m_rects.empty(); }
    bool contains(int32_t x, int32_t y) const;
    IntRect bounds() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION, as the region calls report.
    int16_t complexity() const;

    void intersect(const IntRect& r);
    void intersect(const Region& other);
    void subtract(const IntRect& r);
    void subtract(const Region& other);
    // Takes every rectangle of `cuts` away at once (they may overlap): one sweep over the bands their
    // edges make, instead of one pass per rectangle, so a window less its many children stays cheap.
    // Pieces of equal bands are joined, so the result has few rectangles.
    void subtract_all(const std::vector<IntRect>& cuts);
    void unite(const Region& other);
    void exclusive_or(const Region& other);
    void offset(int32_t dx, int32_t dy);
    // Same pixels, whatever the split into rectangles.
    bool same_pixels(const Region& other) const;

private:
    std::vector<IntRect> m_rects;
};

} // namespace gdi
