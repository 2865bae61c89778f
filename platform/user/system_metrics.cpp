// System metrics, system colours and the standard beep.
#include "platform/gdi/gdi.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_manager.h"

#include <array>

namespace user {

namespace {

// The colours of the standard scheme.
constexpr std::array<COLORREF, COLOR_COUNT> kDefaultColours = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop
    RGB(0, 0, 128),     // active caption
    RGB(255, 255, 255), // inactive caption
    RGB(255, 255, 255), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(255, 255, 232), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlighted text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(0, 0, 0),       // inactive caption text
    RGB(255, 255, 255), // button highlight
};

// The current colour scheme. It starts as the defaults, reset_system_values restores them, and
// SetSysColors changes single entries.
std::array<COLORREF, COLOR_COUNT> g_colours = kDefaultColours;
// A cache of one solid brush per colour index, where 0 means none has been made yet. A slot is
// deleted and zeroed whenever its colour changes, so the next request makes a brush in the new
// colour.
std::array<HBRUSH, COLOR_COUNT> g_brushes {};

} // namespace

// Makes the brush for an index on first request and hands back the cached one after that. The
// cache keeps ownership, and reset_system_values or SetSysColors delete it. An out-of-range index
// gives 0.
HBRUSH sys_colour_brush(int16_t index)
{
    if (index < 0 || index >= COLOR_COUNT)
        return 0;
    // A reference, so a brush made here is stored back into the cache.
    HBRUSH& b = g_brushes[static_cast<size_t>(index)];
    if (!b)
        b = CreateSolidBrush(g_colours[static_cast<size_t>(index)]);
    return b;
}

// Restores the default colours and deletes every cached brush. Each slot is zeroed so later
// requests create a brush again.
void reset_system_values()
{
    g_colours = kDefaultColours;
    for (HBRUSH& b : g_brushes) {
        if (b)
            DeleteObject(b);
        b = 0;
    }
}

} // namespace user

using namespace user;

// Returns fixed sizes except for the screen size and the button swap. An index with no case, such
// as 24 to 27 or SM_CMETRICS, gives 0.
int16_t GetSystemMetrics(int16_t index)
{
    switch (index) {
    case SM_CXSCREEN: return static_cast<int16_t>(screen_width());
    case SM_CYSCREEN: return static_cast<int16_t>(screen_height());
    case SM_CXVSCROLL: return 17;
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 4;
    case SM_CYDLGFRAME: return 4;
    case SM_CYVTHUMB: return 17;
    case SM_CXHTHUMB: return 17;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_CXFULLSCREEN: return static_cast<int16_t>(screen_width());
    // Subtracts the same 20 that SM_CYCAPTION returns. A 480-pixel screen gives 460.
    case SM_CYFULLSCREEN: return static_cast<int16_t>(screen_height() - 20);
    case SM_CYKANJIWINDOW: return 0;
    case SM_MOUSEPRESENT: return 1;
    case SM_CYVSCROLL: return 17;
    case SM_CXHSCROLL: return 17;
    case SM_DEBUG: return 0;
    case SM_SWAPBUTTON: return mouse_buttons_swapped() ? 1 : 0;
    case SM_CXMIN: return 100;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: return 18;
    case SM_CYSIZE: return 18;
    case SM_CXFRAME: return 4;
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 100;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: return 4;
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: return 64;
    case SM_CYICONSPACING: return 64;
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_PENWINDOWS: return 0;
    case SM_DBCSENABLED: return 0;
    default: return 0;
    }
}

COLORREF GetSysColor(int16_t index)
{
    // An out-of-range index gives 0, which cannot be told apart from black.
    if (index < 0 || index >= COLOR_COUNT)
        return 0;
    return g_colours[static_cast<size_t>(index)];
}

void SetSysColors(int16_t count, const int16_t* indexes, const COLORREF* colours)
{
    // With no count or a null array nothing changes and no WM_SYSCOLORCHANGE is sent.
    if (count <= 0 || !indexes || !colours)
        return;
    for (int16_t i = 0; i < count; ++i) {
        int16_t index = indexes[i];
        // Bad indexes are skipped one by one; the rest of the list is still applied.
        if (index < 0 || index >= COLOR_COUNT)
            continue;
        // Keeps only the low 24 bits, so a stored colour never has a high byte set. For example,
        // 0x02FF0000 is stored as 0x00FF0000.
        g_colours[static_cast<size_t>(index)] = colours[i] & 0x00FFFFFFu;
        HBRUSH& b = g_brushes[static_cast<size_t>(index)];
        if (b)
            DeleteObject(b);
        b = 0;
    }
    // Sent once, after every colour is stored, so windows read the final scheme. It is sent even
    // if every index was skipped.
    SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    // Every window paints again in the new colours, frames included.
    expose_screen_area(gdi::Region(gdi::IntRect { 0, 0, screen_width(), screen_height() }));
}

BOOL MessageBeep(UINT kind)
{
    // The kind is cut to 16 bits, and the result is 1 whatever the backend does.
    state().backend->beep(static_cast<uint16_t>(kind));
    return 1;
}
