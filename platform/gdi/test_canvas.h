// A small canvas for the drawing tests: an ARGB32 surface with a device context on it, and helpers to
// read pixels back as colours or as a picture of characters.
#pragma once

#include "platform/gdi/gdi.h"

#include <cairo.h>

#include <string>

class TestCanvas {
public:
    TestCanvas(int width, int height, COLORREF background = RGB(255, 255, 255))
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
        , m_width(width)
        , m_height(height)
    {
        m_dc = gdi::create_dc_for_surface(m_surface);
        HBRUSH b = CreateSolidBrush(background);
        RECT all { 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height) };
        FillRect(m_dc, &all, b);
        DeleteObject(b);
    }
    ~TestCanvas()
    {
        DeleteDC(m_dc);
        cairo_surface_destroy(m_surface);
    }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    HDC dc() const { return m_dc; }
    cairo_surface_t* surface() const { return m_surface; }

    COLORREF at(int x, int y) const
    {
        cairo_surface_flush(m_surface);
        const auto* row = reinterpret_cast<const uint32_t*>(
            cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface));
        uint32_t p = row[x];
        return RGB(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
    }

    // Rows of the area, one character per pixel: `ink` where the pixel has that colour, '.' elsewhere.
    std::string picture(int left, int top, int right, int bottom, COLORREF colour, char ink = '#') const
    {
        std::string out;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x)
                out.push_back(at(x, y) == colour ? ink : '.');
            out.push_back('\n');
        }
        return out;
    }

    int count(COLORREF colour) const
    {
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                n += at(x, y) == colour;
        return n;
    }

private:
    cairo_surface_t* m_surface;
    HDC m_dc = 0;
    int m_width;
    int m_height;
};
