// The caret: one per system, owned by a window, hidden as often as it is shown, blinking by inverting
// its block on the screen at the blink time. Painting hides it for the time of the paint, so that the
// inverted block never ends up inside what a window draws.
#include "platform/gdi/gdi.h"
#include "platform/user/window_internal.h"

namespace user {

namespace {

void invert_caret()
{
    State& s = state();
    Caret& c = s.caret;
    if (!c.hwnd || !find_window(c.hwnd))
        return;
    HDC dc = GetDC(c.hwnd);
    if (!dc)
        return;
    // A caret of bitmap 1 is grey: every other pixel inverted.
    if (c.bitmap == 1) {
        for (int y = 0; y < c.height; ++y)
            for (int x = (y & 1); x < c.width; x += 2)
                PatBlt(dc, static_cast<int16_t>(c.x + x), static_cast<int16_t>(c.y + y), 1, 1, DSTINVERT);
    } else {
        PatBlt(dc, c.x, c.y, c.width, c.height, DSTINVERT);
    }
    ReleaseDC(c.hwnd, dc);
    c.drawn = !c.drawn;
}

void erase_caret()
{
    if (state().caret.drawn)
        invert_caret();
}

} // namespace

void caret_hide_for_paint(HWND hwnd)
{
    State& s = state();
    if (s.caret.hwnd == hwnd)
        erase_caret();
}

void caret_show_after_paint(HWND hwnd)
{
    State& s = state();
    if (s.caret.hwnd == hwnd && s.caret.hide_count == 0 && !s.caret.drawn) {
        invert_caret();
        s.caret.next_blink = now_ms() + s.caret_blink;
    }
}

void caret_blink()
{
    State& s = state();
    Caret& c = s.caret;
    if (!c.hwnd || c.hide_count > 0)
        return;
    uint64_t now = now_ms();
    if (now < c.next_blink)
        return;
    invert_caret();
    c.next_blink = now + s.caret_blink;
}

uint64_t caret_next_blink()
{
    State& s = state();
    if (!s.caret.hwnd || s.caret.hide_count > 0)
        return UINT64_MAX;
    return s.caret.next_blink;
}

void caret_window_gone(HWND hwnd)
{
    State& s = state();
    if (s.caret.hwnd == hwnd) {
        s.caret.drawn = false; // the window's pixels go with it
        s.caret = Caret {};
    }
}

} // namespace user

using namespace user;

void CreateCaret(HWND hwnd, HBITMAP bitmap, int16_t width, int16_t height)
{
    State& s = state();
    if (!find_window(hwnd))
        return;
    DestroyCaret();
    Caret& c = s.caret;
    c.hwnd = hwnd;
    c.bitmap = bitmap;
    c.width = width ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height ? height : GetSystemMetrics(SM_CYBORDER);
    if (bitmap > 1) {
        BITMAP info {};
        if (GetObject(bitmap, sizeof(info), &info)) {
            c.width = info.bmWidth;
            c.height = info.bmHeight;
        }
    }
    c.x = 0;
    c.y = 0;
    c.hide_count = 1;
    c.drawn = false;
}

void DestroyCaret()
{
    State& s = state();
    if (!s.caret.hwnd)
        return;
    erase_caret();
    s.caret = Caret {};
}

void ShowCaret(HWND hwnd)
{
    State& s = state();
    Caret& c = s.caret;
    if (!c.hwnd || (hwnd && hwnd != c.hwnd) || c.hide_count == 0)
        return;
    if (--c.hide_count == 0) {
        if (!c.drawn)
            invert_caret();
        c.next_blink = now_ms() + s.caret_blink;
    }
}

void HideCaret(HWND hwnd)
{
    State& s = state();
    Caret& c = s.caret;
    if (!c.hwnd || (hwnd && hwnd != c.hwnd))
        return;
    ++c.hide_count;
    erase_caret();
}

void SetCaretPos(int16_t x, int16_t y)
{
    State& s = state();
    Caret& c = s.caret;
    if (!c.hwnd)
        return;
    bool was_drawn = c.drawn;
    erase_caret();
    c.x = x;
    c.y = y;
    if (was_drawn || c.hide_count == 0) {
        if (c.hide_count == 0) {
            invert_caret();
            c.next_blink = now_ms() + s.caret_blink;
        }
    }
}

void GetCaretPos(POINT* point)
{
    if (point)
        *point = { state().caret.x, state().caret.y };
}

void SetCaretBlinkTime(UINT ms) { state().caret_blink = ms ? ms : 500; }
UINT GetCaretBlinkTime() { return state().caret_blink; }
