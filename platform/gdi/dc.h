// Device contexts: the drawing state (selected objects, colours, modes, positions, clipping) over a
// target. Raster targets are ARGB32 image surfaces (the screen, a window's part of it, a memory
// context's bitmap) on which we paint pixels ourselves; printer contexts draw vectors with cairo onto
// PDF pages.
//
// Coordinates: logical = device here (one unit is one pixel). A device point is the logical point
// less the window origin plus the viewport origin; a surface point is the device point plus the
// context's origin on its surface (non-zero for a window's context).
#pragma once

#include "platform/gdi/objects.h"
#include "platform/gdi/pixels.h"

#include <memory>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;

namespace gdi {

enum class DcKind : uint8_t { Surface, Window, Memory, Printer, Information };

struct DcState {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0; // memory contexts only
    HPALETTE palette = 0;
    COLORREF text_colour = RGB(0, 0, 0);
    COLORREF bk_colour = RGB(255, 255, 255);
    int16_t bk_mode = OPAQUE;
    int16_t rop2 = R2_COPYPEN;
    int16_t stretch_mode = BLACKONWHITE;
    UINT text_align = TA_LEFT | TA_TOP;
    int16_t brush_org_x = 0;
    int16_t brush_org_y = 0;
    int16_t pos_x = 0;
    int16_t pos_y = 0;
    int16_t viewport_x = 0;
    int16_t viewport_y = 0;
    int16_t window_x = 0;
    int16_t window_y = 0;
    std::optional<Region> clip; // device coordinates; none: the whole surface
};

struct PrintJob;

class DeviceContext final : public GdiObject {
public:
    explicit DeviceContext(DcKind k);
    ~DeviceContext() override;

    DcKind dc_kind() const { return m_kind; }
    bool is_printer() const { return m_kind == DcKind::Printer || m_kind == DcKind::Information; }
    bool is_memory() const { return m_kind == DcKind::Memory; }

    DcState state;
    std::vector<DcState> saved;

    // Raster targets.
    cairo_surface_t* surface() const;
    void set_surface(cairo_surface_t* s) { m_surface = s; }
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    std::optional<Region> visible; // surface coordinates (window contexts)
    HWND window = 0;

    // Printer contexts.
    std::unique_ptr<PrintJob> job;

    // Logical to surface coordinates.
    int32_t sx(int32_t x) const { return x - state.window_x + state.viewport_x + origin_x; }
    int32_t sy(int32_t y) const { return y - state.window_y + state.viewport_y + origin_y; }
    IntRect surface_rect(int32_t l, int32_t t, int32_t r, int32_t b) const { return { sx(l), sy(t), sx(r), sy(b) }; }
    // Device (context-relative) to surface.
    int32_t device_to_surface_x(int32_t x) const { return x + origin_x; }
    int32_t device_to_surface_y(int32_t y) const { return y + origin_y; }

    // The target's size in pixels (the page for printers).
    int32_t width() const;
    int32_t height() const;
    bool mono() const;

    // The pixels to paint, flushed for direct access; call done_painting() afterwards.
    PixelTarget pixels() const;
    void done_painting() const;
    // The effective clipping in surface coordinates.
    Region clip_region() const;

    // Colours resolved through the selected palette and, on a monochrome bitmap, mapped to black or white.
    uint32_t pixel(COLORREF c) const;
    // The selected brush as a paint source (None for a hollow brush).
    PaintSource brush_source() const;
    PaintSource brush_source(HBRUSH brush) const;
    PenObject& pen() const;
    BrushObject& brush() const;
    FontObject& font() const;

private:
    DcKind m_kind;
    cairo_surface_t* m_surface = nullptr; // not owned (memory contexts use their bitmap's)
};

DeviceContext* find_dc(HDC hdc);
HDC add_dc(std::unique_ptr<DeviceContext> dc);
// True when any context (or saved state) has the object selected.
bool object_selected_anywhere(HGDIOBJ object);

// Colour resolution without a context's monochrome mapping (for printers and palettes).
uint32_t resolve_colour(COLORREF c, HPALETTE palette);

} // namespace gdi
