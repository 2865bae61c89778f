// Cursors and icons of the system: the standard shapes, drawn by the platform. The mouse cursor is
// drawn over a copy of the screen when the screen is shown, so it never enters what windows paint.
#include "platform/gdi/gdi.h"
#include "platform/user/paint_state.h"
#include "platform/user/window_internal.h"

#include <cairo.h>

namespace user {

namespace {

// Cursor and icon handles are numbers of their own, apart from the drawing objects' handles.
constexpr HCURSOR kCursorBase = 0xF000;
// Icon handles start 0x100 above the cursor handles; the eleven cursor ids take 0xF000 to 0xF00A,
// so the two ranges stay apart and DrawIcon and draw_cursor each reject the other's handles.
constexpr HICON kIconBase = 0xF100;

// The position of an id in this table is its handle's offset from kCursorBase: IDC_ARROW becomes
// 0xF000 and IDC_IBEAM 0xF001. draw_cursor maps a handle back through the same index, so
// reordering the table changes the handles but keeps both directions in step.
constexpr uint16_t kCursorIds[] = { IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZE, IDC_ICON,
    IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS };
// As with cursors, an icon handle is kIconBase plus the id's index here, and DrawIcon maps it back
// the same way.
constexpr uint16_t kIconIds[] = { IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK };

// A name whose address fits in 16 bits is taken as a resource number, the form name_of_number
// produces. Any pointer above 0xFFFF gives 0, so a named resource is looked up as id 0.
uint16_t id_of(const char* name)
{
    auto v = reinterpret_cast<uintptr_t>(name);
    return v <= 0xFFFF ? static_cast<uint16_t>(v) : 0;
}

// Fills the current path with the given colour and keeps the path, so the same outline can then be
// stroked one pixel wide in black.
void stroke_fill(cairo_t* cr, double fill_r, double fill_g, double fill_b)
{
    cairo_set_source_rgb(cr, fill_r, fill_g, fill_b);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Draws a two-pixel shaft 14 long through (x, y) along the direction (dx, dy), with a filled
// triangular head at each end. For dx 1 and dy 0 the shaft runs from -7 to 7 and the head tips sit
// at -8 and 8.
void two_way_arrow(cairo_t* cr, double x, double y, double dx, double dy)
{
    cairo_move_to(cr, x - dx * 7, y - dy * 7);
    cairo_line_to(cr, x + dx * 7, y + dy * 7);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (int end : { -1, 1 }) {
        double tx = x + end * dx * 8;
        double ty = y + end * dy * 8;
        cairo_move_to(cr, tx, ty);
        // The head's base lies 4 back from the tip and 4 to either side. For the horizontal arrow
        // at end 1 the triangle is (8,0), (4,4), (4,-4).
        cairo_line_to(cr, tx - end * dx * 4 + dy * 4, ty - end * dy * 4 + dx * 4);
        cairo_line_to(cr, tx - end * dx * 4 - dy * 4, ty - end * dy * 4 - dx * 4);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

} // namespace

// A linear search of kCursorIds that returns kCursorBase plus the matching index, or 0 for an id
// the table lacks.
HCURSOR system_cursor(uint16_t id)
{
    for (size_t i = 0; i < std::size(kCursorIds); ++i)
        if (kCursorIds[i] == id)
            return static_cast<HCURSOR>(kCursorBase + i);
    return 0;
}

void draw_cursor(cairo_surface_t* frame, HCURSOR cursor, int x, int y)
{
    // Any handle outside kCursorBase to kCursorBase+10, including 0 from a failed lookup, draws
    // nothing.
    if (cursor < kCursorBase || cursor >= kCursorBase + std::size(kCursorIds))
        return;
    uint16_t id = kCursorIds[cursor - kCursorBase];
    cairo_t* cr = cairo_create(frame);
    // The half-pixel shift puts one-wide strokes at whole coordinates onto pixel centres; the
    // origin becomes the hot spot at (x, y).
    cairo_translate(cr, x + 0.5, y + 0.5);
    // IDC_ARROW and the listed ids without a case of their own, such as IDC_UPARROW and IDC_ICON,
    // fall to the default arrow.
    switch (id) {
    case IDC_IBEAM:
        cairo_move_to(cr, -3, -8);
        cairo_line_to(cr, 3, -8);
        cairo_move_to(cr, 0, -8);
        cairo_line_to(cr, 0, 8);
        cairo_move_to(cr, -3, 8);
        cairo_line_to(cr, 3, 8);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case IDC_WAIT:
        // The hourglass is two triangles meeting at the hot spot, drawn as one closed path and
        // filled white.
        cairo_move_to(cr, -6, -10);
        cairo_line_to(cr, 6, -10);
        cairo_line_to(cr, 0, 0);
        cairo_line_to(cr, 6, 10);
        cairo_line_to(cr, -6, 10);
        cairo_line_to(cr, 0, 0);
        cairo_close_path(cr);
        stroke_fill(cr, 1, 1, 1);
        break;
    case IDC_CROSS:
        cairo_move_to(cr, -8, 0);
        cairo_line_to(cr, 8, 0);
        cairo_move_to(cr, 0, -8);
        cairo_line_to(cr, 0, 8);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case IDC_SIZEWE: two_way_arrow(cr, 0, 0, 1, 0); break;
    case IDC_SIZENS: two_way_arrow(cr, 0, 0, 0, 1); break;
    case IDC_SIZENWSE: two_way_arrow(cr, 0, 0, 0.7, 0.7); break;
    case IDC_SIZENESW: two_way_arrow(cr, 0, 0, 0.7, -0.7); break;
    // IDC_SIZE draws the horizontal and vertical arrows crossed at the hot spot.
    case IDC_SIZE:
        two_way_arrow(cr, 0, 0, 1, 0);
        two_way_arrow(cr, 0, 0, 0, 1);
        break;
    default:
        // The arrow: white with a black outline, its tip at the hot spot.
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 0, 16);
        cairo_line_to(cr, 4, 12);
        cairo_line_to(cr, 7, 18);
        cairo_line_to(cr, 9, 17);
        cairo_line_to(cr, 6, 11);
        cairo_line_to(cr, 11, 11);
        cairo_close_path(cr);
        stroke_fill(cr, 1, 1, 1);
        break;
    }
    cairo_destroy(cr);
}

} // namespace user

using namespace user;

namespace {

// A resource number in the low word of a name's address, as the name-taking forms receive it.
const char* name_of_number(UINT id) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(id)); }

} // namespace

// The instance is ignored. Numbers resolve to system shapes through id_of, and string names come
// out as id 0.
HCURSOR LoadCursor(HINSTANCE instance, const char* name)
{
    (void)instance;
    // FIXME: cursors from a module's resources; the run time uses the system's only.
    return system_cursor(id_of(name));
}

// The number form wraps the id as a name pointer, so both forms share one lookup.
HCURSOR LoadCursor(HINSTANCE instance, UINT id) { return LoadCursor(instance, name_of_number(id)); }

// Only the system icons in kIconIds resolve; any other name or number gives 0.
HICON LoadIcon(HINSTANCE instance, const char* name)
{
    (void)instance;
    uint16_t id = id_of(name);
    for (size_t i = 0; i < std::size(kIconIds); ++i)
        if (kIconIds[i] == id)
            return static_cast<HICON>(kIconBase + i);
    return 0;
}

HICON LoadIcon(HINSTANCE instance, UINT id) { return LoadIcon(instance, name_of_number(id)); }

// The screen is marked for redraw only when the cursor really changes, because the cursor is drawn
// onto the shown copy of the screen.
HCURSOR SetCursor(HCURSOR cursor)
{
    PaintState& pa = paint_state();
    HCURSOR old = pa.cursor;
    if (cursor != old)
        pa.screen_changed = true;
    pa.cursor = cursor;
    return old;
}

HCURSOR GetCursor() { return paint_state().cursor; }

// Each call moves the count by one and returns the new count, so shows and hides nest. The screen
// is marked changed on every call.
int16_t ShowCursor(BOOL show)
{
    PaintState& pa = paint_state();
    pa.cursor_count += show ? 1 : -1;
    pa.screen_changed = true;
    return static_cast<int16_t>(pa.cursor_count);
}

// Draws a 32-by-32 picture at (x, y) with GDI calls on the device context. A handle outside the
// icon range returns 0 and draws nothing.
BOOL DrawIcon(HDC hdc, int16_t x, int16_t y, HICON icon)
{
    if (icon < kIconBase || icon >= kIconBase + std::size(kIconIds))
        return 0;
    uint16_t id = kIconIds[icon - kIconBase];
    int16_t size = 32;
    // The black pen outlines the circle and the frame, and the previous pen is put back before
    // returning.
    HGDIOBJ old_pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    // The circle is inset 2 on each side, spanning (x+2, y+2) to (x+30, y+30). Its brush exists
    // only for this call.
    auto circle = [&](COLORREF fill) {
        HBRUSH b = CreateSolidBrush(fill);
        HGDIOBJ old = SelectObject(hdc, b);
        Ellipse(hdc, static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2), static_cast<int16_t>(x + size - 2),
            static_cast<int16_t>(y + size - 2));
        // The old brush is selected again before the temporary one is deleted, so the DC never
        // keeps a deleted brush.
        SelectObject(hdc, old);
        DeleteObject(b);
    };
    // Centres one character over the whole square on a transparent background, so the circle shows
    // around it. The text colour is restored afterwards, but the background mode is not.
    auto mark = [&](const char* text, COLORREF colour) {
        RECT r { x, y, static_cast<int16_t>(x + size), static_cast<int16_t>(y + size) };
        SetBkMode(hdc, TRANSPARENT);
        COLORREF old = SetTextColor(hdc, colour);
        DrawText(hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(hdc, old);
    };
    switch (id) {
    case IDI_HAND:
        circle(RGB(255, 0, 0));
        mark("X", RGB(255, 255, 255));
        break;
    case IDI_QUESTION:
        circle(RGB(255, 255, 255));
        mark("?", RGB(0, 0, 128));
        break;
    case IDI_EXCLAMATION:
        circle(RGB(255, 255, 0));
        mark("!", RGB(0, 0, 0));
        break;
    case IDI_ASTERISK:
        circle(RGB(255, 255, 255));
        mark("i", RGB(0, 0, 255));
        break;
    // IDI_APPLICATION, and any id without a case, is drawn as a white window with a black frame.
    default: {
        RECT r { x, y, static_cast<int16_t>(x + size), static_cast<int16_t>(y + size) };
        FillRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FrameRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The caption band sits inside the one-pixel frame, from (x+1, y+1) to (x+31, y+7), six
        // pixels high.
        RECT band { static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), static_cast<int16_t>(x + size - 1),
            static_cast<int16_t>(y + 7) };
        FillRect(hdc, &band, sys_colour_brush(COLOR_ACTIVECAPTION));
        break;
    }
    }
    SelectObject(hdc, old_pen);
    return 1;
}
