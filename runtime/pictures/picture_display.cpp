// Drawing a picture: its bitmap is selected into a memory context (with the picture's palette as a
// background palette in both contexts, when it has one) and the shown part copied to the target. A
// transparent picture goes through a one-bit mask of its white pixels: the mask clears the target
// where the picture is not white, the picture's white pixels are made black, and the picture is then
// merged into the target.
#include "runtime/pictures/picture_display.h"

#include "runtime/pictures/picture_format.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstring>

namespace pictures {

namespace {

constexpr DWORD kMaskOut = 0x00220326; // destination AND NOT source

// Selects the picture's palette into both contexts for the length of a drawing.
class PaletteScope {
public:
    PaletteScope(HDC target, HDC memory, const std::vector<PALETTEENTRY>& entries) : m_target(target), m_memory(memory)
    {
        if (entries.empty())
            return;
        std::vector<uint8_t> block(4 + 4 * entries.size());
        auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(entries.size());
        std::memcpy(block.data() + 4, entries.data(), 4 * entries.size());
        m_palette = CreatePalette(logical);
        if (!m_palette)
            return;
        m_old_target = SelectPalette(target, m_palette, 1);
        m_old_memory = SelectPalette(memory, m_palette, 1);
        RealizePalette(target);
        RealizePalette(memory);
    }
    ~PaletteScope()
    {
        if (!m_palette)
            return;
        SelectPalette(m_target, m_old_target, 1);
        SelectPalette(m_memory, m_old_memory, 1);
        DeleteObject(m_palette);
    }
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

private:
    HDC m_target, m_memory;
    HPALETTE m_palette = 0, m_old_target = 0, m_old_memory = 0;
};

void draw_transparent(HDC hdc, HDC memory, int16_t x, int16_t y, int16_t w, int16_t h, int16_t sx, int16_t sy)
{
    HDC mask_dc = CreateCompatibleDC(hdc);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    if (!mask_dc || !mask) {
        DeleteDC(mask_dc);
        DeleteObject(mask);
        return;
    }
    HGDIOBJ old_mask = SelectObject(mask_dc, mask);
    // White pixels of the picture, the memory context's background colour, become 1 in the mask.
    SetBkColor(memory, 0xFFFFFF);
    BitBlt(mask_dc, 0, 0, w, h, memory, sx, sy, SRCCOPY);
    COLORREF old_text = SetTextColor(hdc, 0x000000);
    COLORREF old_back = SetBkColor(hdc, 0xFFFFFF);
    BitBlt(hdc, x, y, w, h, mask_dc, 0, 0, SRCAND);
    SetTextColor(memory, 0x000000);
    BitBlt(memory, sx, sy, w, h, mask_dc, 0, 0, kMaskOut);
    BitBlt(hdc, x, y, w, h, memory, sx, sy, SRCPAINT);
    SetTextColor(hdc, old_text);
    SetBkColor(hdc, old_back);
    SelectObject(mask_dc, old_mask);
    DeleteObject(mask);
    DeleteDC(mask_dc);
}

} // namespace

void draw_picture(
    HDC hdc, const Dib& dib, ShownPart part, int16_t x, int16_t y, int16_t width, int16_t height, Drawing drawing)
{
    const int16_t w = static_cast<int16_t>(std::min<int32_t>(part.width, width));
    const int16_t h = static_cast<int16_t>(std::min<int32_t>(part.height, height));
    if (w <= 0 || h <= 0)
        return;
    HDC memory = CreateCompatibleDC(hdc);
    HBITMAP bitmap = memory ? bitmap_of(memory, dib) : 0;
    if (!bitmap) {
        DeleteDC(memory);
        return;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    {
        PaletteScope palette(hdc, memory, dib.palette);
        const auto sx = static_cast<int16_t>(part.x), sy = static_cast<int16_t>(part.y);
        if (drawing == Drawing::Transparent)
            draw_transparent(hdc, memory, x, y, w, h, sx, sy);
        else
            BitBlt(hdc, x, y, w, h, memory, sx, sy, SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

} // namespace pictures
