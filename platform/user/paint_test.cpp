/*
 * Tests drive painting through the window functions and check the results on the screen or in the
 * message log. Each test makes windows through the fixture and pumps messages so that pending
 * paint is delivered. It then compares a message trace or screen pixels. Handlers installed in
 * reactions() take chosen messages for a window, such as painting its client area in one colour.
 */
#include "platform/gdi/gdi.h"
#include "platform/user/user_test_fixture.h"

using namespace user_test;

namespace {

class PaintTest : public UserTest {
protected:
    // Client point to screen, then read from the screen.
    uint32_t pixel_on_screen(HWND hwnd, int16_t x, int16_t y)
    {
        POINT p { x, y };
        ClientToScreen(hwnd, &p);
        return user::screen_pixel(p.x, p.y);
    }
    // A point inside the caption bar, right of the system menu box.
    uint32_t caption_pixel(HWND hwnd)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        int frame = GetSystemMetrics(SM_CXFRAME);
        // Steps past the frame and the system menu box, then four pixels into the caption.
        return user::screen_pixel(r.left + frame + GetSystemMetrics(SM_CXSIZE) + 4, r.top + frame + 4);
    }
};

// The 0xRRGGBB form that screen_pixel returns, from a COLORREF.
uint32_t rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST_F(PaintTest, PaintMessagesEraseFirstAndStopOnceValidated)
{
    HWND w = top_level("t");
    user::pump_messages();
    message_log().clear();
    InvalidateRect(w, nullptr, 1);
    user::pump_messages();
    // WM_ERASEBKGND comes after WM_PAINT because BeginPaint sends it from inside the paint.
    EXPECT_EQ(trace({ { w, "w" } }), (std::vector<std::string> { "w PAINT", "w ERASEBKGND" }));
    EXPECT_EQ(pixel_on_screen(w, 5, 5), rgb(GetSysColor(COLOR_WINDOW)));
    message_log().clear();
    InvalidateRect(w, nullptr, 0);
    // Validated before the pump, so no message is delivered at all.
    ValidateRect(w, nullptr);
    user::pump_messages();
    EXPECT_TRUE(message_log().empty());
    RECT part { 10, 10, 20, 20 };
    InvalidateRect(w, &part, 0);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(w, &update, 0));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.bottom, 20);
    // Paints synchronously and empties the update region.
    UpdateWindow(w);
    EXPECT_FALSE(GetUpdateRect(w, &update, 0));
    // Counts only messages since the log was cleared after the first paint.
    EXPECT_EQ(logged(w, WM_ERASEBKGND).size(), 0u); // invalidated without erasing
}

TEST_F(PaintTest, ParentPaintingNeverCoversItsChildren)
{
    HWND top = top_level("t");
    HWND c = child(top, 1, 20, 20, 40, 30);
    // Makes a WM_PAINT handler that fills the whole client area in one colour through BeginPaint.
    auto painter = [](COLORREF colour) {
        return [colour](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m != WM_PAINT)
                return false;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT all;
            GetClientRect(hwnd, &all);
            HBRUSH b = CreateSolidBrush(colour);
            FillRect(dc, &all, b);
            DeleteObject(b);
            EndPaint(hwnd, &ps);
            r = 0;
            return true;
        };
    };
    reactions()[top] = painter(RGB(255, 0, 0));
    reactions()[c] = painter(RGB(0, 0, 255));
    user::pump_messages();
    // Repaint the parent alone, after the child.
    InvalidateRect(top, nullptr, 1);
    user::pump_messages();
    // The parent filled its whole client area, yet the child stays blue: the parent's context
    // leaves out the child.
    EXPECT_EQ(pixel_on_screen(c, 5, 5), 0x0000FFu);
    EXPECT_EQ(pixel_on_screen(top, 5, 5), 0xFF0000u);
    // Just right of the child, whose right edge is at 20+40.
    EXPECT_EQ(pixel_on_screen(top, 20 + 40 + 2, 25), 0xFF0000u);
}

TEST_F(PaintTest, CaptionsShowActiveAndInactiveColoursAndFollowSystemColours)
{
    HWND a = top_level("A", 10, 10, 250, 150);
    HWND b = top_level("B", 300, 10, 250, 150);
    user::pump_messages();
    // The window made last is the active one.
    EXPECT_EQ(caption_pixel(b), rgb(GetSysColor(COLOR_ACTIVECAPTION)));
    EXPECT_EQ(caption_pixel(a), rgb(GetSysColor(COLOR_INACTIVECAPTION)));
    SetActiveWindow(a);
    user::pump_messages();
    EXPECT_EQ(caption_pixel(a), rgb(GetSysColor(COLOR_ACTIVECAPTION)));
    EXPECT_EQ(caption_pixel(b), rgb(GetSysColor(COLOR_INACTIVECAPTION)));

    int16_t index = COLOR_ACTIVECAPTION;
    COLORREF green = RGB(0, 160, 0);
    // Changing one system colour must repaint the caption and deliver WM_SYSCOLORCHANGE once.
    SetSysColors(1, &index, &green);
    user::pump_messages();
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), green);
    EXPECT_EQ(caption_pixel(a), 0x00A000u);
    EXPECT_EQ(logged(a, WM_SYSCOLORCHANGE).size(), 1u);
}

TEST_F(PaintTest, CaretBlocksAreInvertedWhileShownAndRestoredWhenHidden)
{
    HWND w = top_level("t");
    user::pump_messages();
    uint32_t background = pixel_on_screen(w, 30, 30);
    // A caret 2 wide and 12 high at 30,25 covers x 30-31 and y 25-36: 30,30 lies inside it and
    // 32,30 just outside.
    CreateCaret(w, 0, 2, 12);
    SetCaretPos(30, 25);
    EXPECT_EQ(pixel_on_screen(w, 30, 30), background); // a new caret is hidden
    ShowCaret(w);
    EXPECT_EQ(pixel_on_screen(w, 30, 30), background ^ 0xFFFFFFu);
    EXPECT_EQ(pixel_on_screen(w, 32, 30), background);
    HideCaret(w);
    EXPECT_EQ(pixel_on_screen(w, 30, 30), background);
    ShowCaret(w);
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 30);
    DestroyCaret();
    EXPECT_EQ(pixel_on_screen(w, 30, 30), background);
}

TEST_F(PaintTest, FocusRectangleIsDottedAndGoesAwayWhenDrawnAgain)
{
    user::pump_messages(); // the desktop's own paint first
    HDC hdc = GetDC(0);
    RECT white { 100, 100, 140, 130 };
    // White first, so every inverted pixel reads black.
    FillRect(hdc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT r { 104, 104, 120, 116 };
    DrawFocusRect(hdc, &r);
    EXPECT_EQ(user::screen_pixel(104, 104), 0x000000u) << "corner inverted";
    // 105 is skipped by the step of two along the top.
    EXPECT_EQ(user::screen_pixel(105, 104), 0xFFFFFFu) << "every other pixel";
    // Bottom row at y = bottom - 1 = 115, an even x.
    EXPECT_EQ(user::screen_pixel(106, 115), 0x000000u) << "bottom edge";
    EXPECT_EQ(user::screen_pixel(110, 110), 0xFFFFFFu) << "inside untouched";
    // Inverting again must restore every pixel of the white block.
    DrawFocusRect(hdc, &r);
    for (int x = 100; x < 140; ++x)
        for (int y = 100; y < 130; ++y)
            ASSERT_EQ(user::screen_pixel(x, y), 0xFFFFFFu) << x << "," << y;
    ReleaseDC(0, hdc);
}

TEST_F(PaintTest, MovingAWindowAwayRepaintsWhatWasBeneath)
{
    HWND back = top_level("back", 10, 10, 300, 200);
    ASSERT_TRUE(back);
    HWND front = top_level("front", 50, 50, 100, 80, WS_POPUP | WS_VISIBLE | WS_BORDER);
    // front's background is erased in black and reported done.
    reactions()[front] = [](HWND hwnd, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
        if (m != WM_ERASEBKGND)
            return false;
        RECT all;
        GetClientRect(hwnd, &all);
        HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(static_cast<HDC>(wp), &all, b);
        DeleteObject(b);
        r = 1;
        return true;
    };
    InvalidateRect(front, nullptr, 1);
    user::pump_messages();
    // Inside front's client area on the screen.
    EXPECT_EQ(user::screen_pixel(80, 80), 0u);
    MoveWindow(front, 400, 300, 100, 80, 1);
    user::pump_messages();
    // Where front was, back shows again in the window colour.
    EXPECT_EQ(user::screen_pixel(80, 80), rgb(GetSysColor(COLOR_WINDOW)));
    // front's new place.
    EXPECT_EQ(user::screen_pixel(420, 320), 0u);
}

// Every window fills its client area with its own colour; after each change of place, stacking or
// showing, every pixel must show the window the stacking puts on top there, and nothing else.
TEST_F(PaintTest, EveryPixelShowsTheTopmostWindowAfterMovesRestackingAndShowing)
{
    HWND top = top_level("t", 10, 10, 200, 150, WS_POPUP | WS_VISIBLE);
    HWND a = child(top, 1, 20, 20, 80, 60);
    HWND b = child(top, 2, 60, 40, 80, 60);
    HWND inner = child(b, 3, 50, 30, 60, 50); // reaches out of its parent, which clips it
    // Created without WS_VISIBLE, so it shows nothing until ShowWindow.
    HWND hidden = child(top, 4, 0, 0, 50, 50, WS_CHILD);
    std::map<HWND, uint32_t> colours { { top, 0x102030u }, { a, 0xFF0000u }, { b, 0x00FF00u }, { inner, 0x0000FFu },
        { hidden, 0xFFFF00u } };
    for (auto [hwnd, colour] : colours) {
        reactions()[hwnd] = [colour](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m != WM_PAINT)
                return false;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT all;
            GetClientRect(h, &all);
            HBRUSH brush = CreateSolidBrush(RGB(
                static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)));
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            EndPaint(h, &ps);
            r = 0;
            return true;
        };
    }
    // Which window a point shows: the first visible child holding it, level by level.
    auto shown_at = [&](int16_t x, int16_t y) {
        HWND found = top;
        for (HWND c = GetWindow(found, GW_CHILD); c;) {
            RECT r;
            GetWindowRect(c, &r);
            if (IsWindowVisible(c) && x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                found = c;
                c = GetWindow(c, GW_CHILD);
            } else {
                c = GetWindow(c, GW_HWNDNEXT);
            }
        }
        return found;
    };
    // Covers top's whole 200 by 150 area on the screen, 10,10 to 210,160.
    auto check = [&](const char* step) {
        user::pump_messages();
        for (int16_t y = 10; y < 160; ++y)
            for (int16_t x = 10; x < 210; ++x)
                ASSERT_EQ(user::screen_pixel(x, y), colours[shown_at(x, y)]) << step << " at " << x << "," << y;
    };
    check("shown");
    for (int x : { 40, 90, 130, 5 }) {
        // Each move must repaint both the place left and the place taken.
        MoveWindow(a, static_cast<int16_t>(x), static_cast<int16_t>(x / 2), 80, 60, 1);
        check("a moved");
    }
    // HWND_TOP puts b first among top's children, above a.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    check("b on top");
    ShowWindow(hidden, SW_SHOW);
    check("shown later");
    // Grows b so that more of inner shows.
    SetWindowPos(b, 0, 30, 20, 150, 100, SWP_NOZORDER);
    check("b moved and grown");
    ShowWindow(a, SW_HIDE);
    ShowWindow(b, SW_HIDE);
    check("a and b hidden");
}

} // namespace
