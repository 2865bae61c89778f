// Logical palettes. Our surfaces hold true colour, so a palette only names colours: PALETTEINDEX
// colours and DIB_PAL_COLORS tables resolve through the selected palette, and realising a palette
// records its colours in the system palette that GetSystemPaletteEntries reports.
#include "platform/gdi/colour.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"

#include <cstring>
#include <utility>

using namespace gdi;

namespace {

// The 256 entries of the system palette: the twenty reserved colours at both ends and, between
// them, the colours of the palettes realised last (a colour cube until one is).
void (*g_palette_changed)(HDC) = nullptr;

// Builds the table once, on first call, from the first 256 values of standard_colours(8, 0). Each
// 32-bit value is split into red (bits 16 to 23), green (bits 8 to 15) and blue (bits 0 to 7),
// with the flags set to zero. Every later call returns the same vector, so changes made by
// RealizePalette last for the whole process.
std::vector<PALETTEENTRY>& system_palette()
{
    static std::vector<PALETTEENTRY> entries = [] {
        std::vector<PALETTEENTRY> e(256);
        std::vector<uint32_t> colours = standard_colours(8, 0);
        for (size_t i = 0; i < 256; ++i)
            e[i] = { static_cast<BYTE>(colours[i] >> 16), static_cast<BYTE>(colours[i] >> 8),
                static_cast<BYTE>(colours[i]), 0 };
        return e;
    }();
    return entries;
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    // Rejects a null pointer, any version other than 0x300 and an empty palette by returning
    // handle 0.
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0)
        return 0;
    auto p = std::make_unique<PaletteObject>();
    // The entries are copied, so the caller's LOGPALETTE need not outlive the call.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return add_object(std::move(p));
}

// The third argument is ignored. An unknown device context or palette returns 0 and leaves the
// context's selection as it was.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !find_palette(palette))
        return 0;
    HPALETTE previous = std::exchange(dc->state.palette, palette);
    collect_pending_objects();
    return previous;
}

UINT RealizePalette(HDC hdc)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc)
        return 0;
    PaletteObject* pal = find_palette(dc->state.palette);
    // Stock palettes and contexts without a known palette realise nothing and report zero entries.
    if (!pal || pal->stock)
        return 0;
    std::vector<PALETTEENTRY>& sys = system_palette();
    // Writes at most 236 entries, into slots 10 to 245, so ten slots at each end keep their
    // colours. For example, a 16-entry palette fills slots 10 to 25 and returns 16, and a
    // 300-entry palette stops after 236.
    const size_t n = std::min<size_t>(pal->entries.size(), 236);
    bool changed = false;
    for (size_t i = 0; i < n; ++i) {
        PALETTEENTRY e = pal->entries[i];
        // Flags are cleared before the comparison, so a difference in flags alone never counts as
        // a change.
        e.peFlags = 0;
        changed = changed || std::memcmp(&sys[10 + i], &e, sizeof e) != 0;
        sys[10 + i] = e;
    }
    // The handler runs once per realisation, and only when at least one slot actually changed.
    if (changed && g_palette_changed)
        g_palette_changed(hdc);
    return static_cast<UINT>(n);
}

namespace gdi {

void set_palette_changed_handler(void (*handler)(HDC hdc)) { g_palette_changed = handler; }

} // namespace gdi

// A null buffer asks for the size: the call returns the entry count. The count is clipped to the
// palette: with 16 entries, start 10 and count 20 copy 6.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    PaletteObject* pal = find_palette(palette);
    if (!pal)
        return 0;
    if (!entries)
        return static_cast<UINT>(pal->entries.size());
    if (start >= pal->entries.size())
        return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(pal->entries.size() - start));
    std::memcpy(entries, &pal->entries[start], n * sizeof(PALETTEENTRY));
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    PaletteObject* pal = find_palette(palette);
    // Stock palettes cannot be changed, and a start at or past the end changes nothing.
    if (!pal || pal->stock || !entries || start >= pal->entries.size())
        return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(pal->entries.size() - start));
    std::memcpy(&pal->entries[start], entries, n * sizeof(PALETTEENTRY));
    return n;
}

// Picks the entry with the smallest squared RGB distance. Because the comparison is strict, a tie
// keeps the lower index. An unknown or empty palette gives 0.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour)
{
    PaletteObject* pal = find_palette(palette);
    if (!pal || pal->entries.empty())
        return 0;
    UINT best = 0;
    long best_distance = -1;
    for (size_t i = 0; i < pal->entries.size(); ++i) {
        const PALETTEENTRY& e = pal->entries[i];
        long dr = e.peRed - GetRValue(colour), dg = e.peGreen - GetGValue(colour), db = e.peBlue - GetBValue(colour);
        long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best_distance = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

COLORREF GetNearestColor(HDC hdc, COLORREF colour)
{
    DeviceContext* dc = find_dc(hdc);
    // Returns the colour that the context would actually draw, by mapping the value to a device
    // pixel and back. An unknown context gives 0.
    return dc ? colorref_of(dc->pixel(colour)) : 0;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries)
{
    // Requires a known context and a start below 256. The count is clipped: start 250 with count
    // 20 copies 6.
    if (!find_dc(hdc) || !entries || start >= 256)
        return 0;
    UINT n = std::min<UINT>(count, 256 - start);
    std::memcpy(entries, &system_palette()[start], n * sizeof(PALETTEENTRY));
    return n;
}
