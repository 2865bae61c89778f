// Test helpers for pictures: patterned pictures of every bit count, a cardfile world (from the cardfile
// tests), and canvases to draw on.
#pragma once

#include "runtime/cardfile/cardfile_fixture.h"

#include "platform/gdi/gdi.h"
#include "runtime/pictures/dib.h"
#include "runtime/pictures/picture_file.h"

#include <gtest/gtest.h>

namespace pictures {

// A picture whose every pixel differs from its neighbours in a way that a swapped row, column or
// nibble would show: index (x * 3 + y * 5) mod 2^bits, or at 24 bits a colour made of x and y. Its
// colour table is not a ramp, so a mix-up of indices shows too.
inline Dib patterned(int32_t width, int32_t height, uint16_t bits)
{
    Dib d = Dib::blank(width, height, bits);
    for (size_t i = 0; i < d.colours.size(); ++i)
        d.colours[i] = static_cast<uint32_t>((i * 0x3D1F5B) & 0xFFFFFF);
    const uint32_t n = Dib::table_entries(bits);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v = bits == 24
                ? static_cast<uint32_t>(((x * 7 & 0xFF) << 16) | ((y * 11 & 0xFF) << 8) | ((x + y) & 0xFF))
                : static_cast<uint32_t>(x * 3 + y * 5) % n;
            // Runs of equal values too, so that compressed rows use both of their forms.
            if (bits != 24 && x % 7 < 3)
                v = static_cast<uint32_t>(y) % n;
            d.set_pixel(x, y, v);
        }
    return d;
}

// A screen-coloured bitmap selected into a memory context, filled with one colour.
class Canvas {
public:
    Canvas(int16_t width, int16_t height, COLORREF fill = 0xFFFFFF)
    {
        m_dc = CreateCompatibleDC(0);
        m_bitmap = CreateBitmap(width, height, 1, 24, nullptr);
        m_old = SelectObject(m_dc, m_bitmap);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all { 0, 0, width, height };
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    // The pixel as 0x00RRGGBB, the form Dib::pixel gives.
    uint32_t rgb(int16_t x, int16_t y) const
    {
        COLORREF c = GetPixel(m_dc, x, y);
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }

private:
    HDC m_dc = 0;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_old = 0;
};

inline uint32_t rgb_of(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The pixels of a bitmap as 0x00RRGGBB, top row first.
inline std::vector<uint32_t> bitmap_pixels(HBITMAP bitmap, int32_t width, int32_t height)
{
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            out.push_back(rgb_of(GetPixel(dc, static_cast<int16_t>(x), static_cast<int16_t>(y))));
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

inline std::vector<uint32_t> dib_pixels(const Dib& d)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x)
            out.push_back(d.pixel(x, y));
    return out;
}

} // namespace pictures
