// Picture buttons: a raised border of a rounded black frame and two rings, light at the top and left
// and dark at the bottom and right; pressing moves the face one pixel right and down and lays light
// grey along its top and left, releasing moves it back under a fresh border.
#include "platform/gdi/gdi.h"
#include "runtime/tavlib.h"

namespace {

constexpr COLORREF kDarkGrey = 0x5A5A5A;
constexpr int16_t kFaceInset = 3;
constexpr int16_t kRings = 2;

struct Box {
    int16_t x, y, width, height;
};

Box box_of(uint32_t position, uint32_t size)
{
    return { static_cast<int16_t>(position >> 16), static_cast<int16_t>(position & 0xFFFF),
        static_cast<int16_t>(size >> 16), static_cast<int16_t>(size & 0xFFFF) };
}

// Copies the face (the box less 3 pixels on every side) from inset `from` to inset `to`.
void move_face(HDC hdc, Box b, int16_t from, int16_t to)
{
    const int16_t w = static_cast<int16_t>(b.width - 2 * kFaceInset);
    const int16_t h = static_cast<int16_t>(b.height - 2 * kFaceInset);
    if (w <= 0 || h <= 0)
        return;
    HDC memory = CreateCompatibleDC(hdc);
    HBITMAP face = CreateCompatibleBitmap(hdc, w, h);
    if (!memory || !face) {
        DeleteObject(face);
        DeleteDC(memory);
        return;
    }
    HGDIOBJ old = SelectObject(memory, face);
    BitBlt(memory, 0, 0, w, h, hdc, static_cast<int16_t>(b.x + from), static_cast<int16_t>(b.y + from), SRCCOPY);
    if (to > from) {
        // Pressed: light grey bars along the inner top and left edges, under where the face was.
        HBRUSH grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        RECT top { static_cast<int16_t>(b.x + 1), static_cast<int16_t>(b.y + 1),
            static_cast<int16_t>(b.x + b.width - 1), static_cast<int16_t>(b.y + 1 + kFaceInset) };
        RECT left { static_cast<int16_t>(b.x + 1), static_cast<int16_t>(b.y + 1),
            static_cast<int16_t>(b.x + 1 + kFaceInset), static_cast<int16_t>(b.y + b.height - 1) };
        FillRect(hdc, &top, grey);
        FillRect(hdc, &left, grey);
    } else {
        DRAW_BUTTON_BORDER(hdc, b.x, b.y,
            (static_cast<uint32_t>(static_cast<uint16_t>(b.width)) << 16) | static_cast<uint16_t>(b.height));
    }
    BitBlt(hdc, static_cast<int16_t>(b.x + to), static_cast<int16_t>(b.y + to), w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(face);
    DeleteDC(memory);
}

void line(HDC hdc, int x0, int y0, int x1, int y1)
{
    MoveTo(hdc, static_cast<int16_t>(x0), static_cast<int16_t>(y0));
    LineTo(hdc, static_cast<int16_t>(x1), static_cast<int16_t>(y1));
}

} // namespace

extern "C" {

void DRAW_BUTTON_BORDER(HDC hdc, int16_t left, int16_t top, uint32_t size)
{
    const int right = left + static_cast<int16_t>(size >> 16);
    const int bottom = top + static_cast<int16_t>(size & 0xFFFF);
    if (right <= left || bottom <= top)
        return;
    HGDIOBJ old_brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    RoundRect(hdc, left, top, static_cast<int16_t>(right), static_cast<int16_t>(bottom), 4, 4);
    HPEN dark = CreatePen(static_cast<int16_t>(PS_SOLID), 1, kDarkGrey);
    for (int i = 1; i <= kRings; ++i) {
        SelectObject(hdc, dark);
        line(hdc, left + i, bottom - 1 - i, right - i, bottom - 1 - i);
        line(hdc, right - 1 - i, top + i, right - 1 - i, bottom - 1 - i);
        SelectObject(hdc, GetStockObject(WHITE_PEN));
        line(hdc, left + i, top + i, right - 1 - i, top + i);
        line(hdc, left + i, top + i, left + i, bottom - 1 - i);
    }
    SelectObject(hdc, old_pen);
    SelectObject(hdc, old_brush);
    DeleteObject(dark);
}

void DEPRESS_BUTTON(HDC hdc, uint32_t position, uint32_t size)
{
    move_face(hdc, box_of(position, size), kFaceInset, kFaceInset + 1);
}

void UNPRESS_BUTTON(HDC hdc, uint32_t position, uint32_t size)
{
    move_face(hdc, box_of(position, size), kFaceInset + 1, kFaceInset);
}

} // extern "C"
