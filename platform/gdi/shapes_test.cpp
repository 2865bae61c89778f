/*
 * Tests of the drawing layer, each drawing on a fresh TestCanvas (white unless a background is
 * given) through the Windows-style calls and reading the surface back as character pictures,
 * single pixels or colour counts. Lines, rectangles, ellipses, pens, brushes, clipping, object
 * lifetime, memory contexts, device capabilities and window contexts each get a test. Most tests
 * that create a pen, brush or bitmap select the previous object back before deleting it, because
 * deleting a selected object is only deferred, as one test checks.
 */
#include "platform/gdi/region.h"
#include "platform/gdi/test_canvas.h"
#include "platform/kernel/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The canvas turns each pixel back into a COLORREF built the same way, so these compare directly
// with what at(), picture() and count() return.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// LineTo covers the start point but not the end point, in either direction, and leaves the current
// position at the end point. For example, (1,1) to (5,1) marks columns 1 to 4, while (5,1) to
// (1,1) marks columns 5 to 2; a zero-length line marks nothing.
TEST(Lines, LastPixelIsNotDrawn)
{
    struct Case {
        int16_t x0, y0, x1, y1;
        const char* picture;
    };
    const Case cases[] = {
        { 1, 1, 5, 1, "......\n.####.\n......\n......\n......\n......\n" },
        { 1, 1, 1, 4, "......\n.#....\n.#....\n.#....\n......\n......\n" },
        { 0, 0, 4, 4, "#.....\n.#....\n..#...\n...#..\n......\n......\n" },
        { 4, 4, 0, 0, "......\n.#....\n..#...\n...#..\n....#.\n......\n" },
        { 2, 2, 2, 2, "......\n......\n......\n......\n......\n......\n" },
        { 5, 1, 1, 1, "......\n..####\n......\n......\n......\n......\n" },
        { 1, 4, 1, 1, "......\n......\n.#....\n.#....\n.#....\n......\n" },
    };
    // Each case gets its own canvas, so no line from an earlier case shows in a later picture.
    for (const Case& c : cases) {
        TestCanvas canvas(6, 6);
        MoveTo(canvas.dc(), c.x0, c.y0);
        LineTo(canvas.dc(), c.x1, c.y1);
        EXPECT_EQ(canvas.picture(0, 0, 6, 6, kBlack), c.picture)
            << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        // The current position comes back packed with x in the low word and y in the high word,
        // which is how the expected value is built.
        EXPECT_EQ(GetCurrentPosition(canvas.dc()), MAKELONG(static_cast<uint16_t>(c.x1), static_cast<uint16_t>(c.y1)));
    }
}

// On a red canvas a dotted pen runs three pixels on and three off. In OPAQUE mode the off pixels
// are painted in the background colour, so all twelve pixels from 0 to 11 change and no red
// remains; pixel 12, the end point, is not drawn.
TEST(Lines, DottedPenLeavesGapsInBackgroundColourWhenOpaque)
{
    TestCanvas canvas(12, 1, kRed);
    HPEN pen = CreatePen(PS_DOT, 1, kBlack);
    HGDIOBJ old = SelectObject(canvas.dc(), pen);
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), kWhite);
    MoveTo(canvas.dc(), 0, 0);
    LineTo(canvas.dc(), 12, 0);
    EXPECT_EQ(canvas.picture(0, 0, 12, 1, kBlack), "###...###...\n");
    EXPECT_EQ(canvas.picture(0, 0, 12, 1, kWhite, 'w'), "...www...www\n");
    SetBkMode(canvas.dc(), TRANSPARENT);
    SelectObject(canvas.dc(), old);
    DeleteObject(pen);
}

// A rectangle covers left .. right - 1 and top .. bottom - 1: the outline in the pen, the rest in the
// brush; with the null pen the filled box is one pixel smaller on the right and bottom.
TEST(Shapes, RectangleCoversTheSystemsPixels)
{
    TestCanvas canvas(8, 7);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ old_brush = SelectObject(canvas.dc(), red);
    // The outline covers x 1 to 5 and y 1 to 4, which leaves a 3 by 2 interior for the brush: the
    // six red pixels counted next.
    Rectangle(canvas.dc(), 1, 1, 6, 5);
    EXPECT_EQ(canvas.picture(0, 0, 8, 7, kBlack),
        "........\n"
        ".#####..\n"
        ".#...#..\n"
        ".#...#..\n"
        ".#####..\n"
        "........\n"
        "........\n");
    EXPECT_EQ(canvas.count(kRed), 6);
    // With NULL_PEN, (0,5)-(4,7) paints only x 0 to 2 on row 5, as the following picture shows.
    HGDIOBJ old_pen = SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    Rectangle(canvas.dc(), 0, 5, 4, 7);
    EXPECT_EQ(canvas.picture(0, 5, 8, 7, kRed), "###.....\n........\n");
    SelectObject(canvas.dc(), old_pen);
    SelectObject(canvas.dc(), old_brush);
    DeleteObject(red);
}

// In the 8 by 6 box the outline stays within x 0 to 7 and y 0 to 5, and the red fill lies strictly
// inside it; column 8 and rows 6 and 7 stay white.
TEST(Shapes, EllipseCoversPixelsWhoseCentresLieInside)
{
    TestCanvas canvas(9, 8);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(canvas.dc(), red);
    Ellipse(canvas.dc(), 0, 0, 8, 6);
    SelectObject(canvas.dc(), old);
    DeleteObject(red);
    EXPECT_EQ(canvas.picture(0, 0, 9, 8, kBlack),
        "..####...\n"
        ".#....#..\n"
        "#......#.\n"
        "#......#.\n"
        ".#....#..\n"
        "..####...\n"
        ".........\n"
        ".........\n");
    EXPECT_EQ(canvas.picture(0, 0, 9, 8, kRed, 'r'),
        ".........\n"
        "..rrrr...\n"
        ".rrrrrr..\n"
        ".rrrrrr..\n"
        "..rrrr...\n"
        ".........\n"
        ".........\n"
        ".........\n");
}

// Under R2_NOT the pen inverts the pixels it covers. With NULL_BRUSH the interior pixel (3,3) is
// never touched. (5,0) lies on the rectangle's outline but not the ellipse's, so it is inverted
// once. (0,3) lies on both outlines, so it is inverted twice and ends up white again.
TEST(Shapes, InvertingOutlineLeavesAHollowInteriorAlone)
{
    TestCanvas canvas(6, 6);
    SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    SetROP2(canvas.dc(), R2_NOT);
    Ellipse(canvas.dc(), 0, 0, 6, 6);
    EXPECT_EQ(canvas.at(3, 3), kWhite);
    EXPECT_EQ(canvas.at(0, 3), kBlack);
    Rectangle(canvas.dc(), 0, 0, 6, 6);
    EXPECT_EQ(canvas.at(3, 3), kWhite);
    EXPECT_EQ(canvas.at(5, 0), kBlack);
    EXPECT_EQ(canvas.at(0, 3), kWhite) << "inverted twice";
}

// A 3-pixel pen on the left edge at x = 2 covers x 1 to 3, so x 0 and x 4 stay white. The
// PS_INSIDEFRAME pen instead draws x 2 to 4 inside the box and leaves x 1 black from the first
// rectangle.
TEST(Shapes, WidePenIsCentredOnTheOutlineAndInsideFrameStaysInside)
{
    TestCanvas canvas(12, 12);
    SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    HPEN wide = CreatePen(PS_SOLID, 3, kBlack);
    HGDIOBJ old = SelectObject(canvas.dc(), wide);
    Rectangle(canvas.dc(), 2, 2, 10, 10);
    EXPECT_EQ(canvas.at(1, 5), kBlack);
    EXPECT_EQ(canvas.at(0, 5), kWhite);
    EXPECT_EQ(canvas.at(3, 5), kBlack);
    EXPECT_EQ(canvas.at(4, 5), kWhite);
    HPEN inside = CreatePen(PS_INSIDEFRAME, 3, kRed);
    SelectObject(canvas.dc(), inside);
    Rectangle(canvas.dc(), 2, 2, 10, 10);
    EXPECT_EQ(canvas.at(1, 5), kBlack);
    EXPECT_EQ(canvas.at(2, 5), kRed);
    EXPECT_EQ(canvas.at(4, 5), kRed);
    EXPECT_EQ(canvas.at(5, 5), kWhite);
    SelectObject(canvas.dc(), old);
    DeleteObject(wide);
    DeleteObject(inside);
}

// The colour brush the run time builds for an 8 x 8 pattern: a packed one-bit DIB whose colour table
// has the background first and the foreground second, rows stored bottom first.
HBRUSH pattern_brush(uint8_t pattern_byte, COLORREF fg, COLORREF bg)
{
    // 80 bytes hold the 40-byte header, two 4-byte colour entries and eight rows padded to 4 bytes
    // each (40 + 8 + 32). GHND zero-fills the block, so the padding bytes after each row's pattern
    // byte are zero.
    HGLOBAL block = GlobalAlloc(GHND, 80);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h {};
    h.biSize = 40;
    h.biWidth = 8;
    h.biHeight = 8;
    h.biPlanes = 1;
    h.biBitCount = 1;
    std::memcpy(p, &h, sizeof h);
    // Each entry is blue, green, red, reserved. A clear bit selects entry 0 (the background) and a
    // set bit selects entry 1 (the foreground).
    uint8_t colours[8]
        = { GetBValue(bg), GetGValue(bg), GetRValue(bg), 0, GetBValue(fg), GetGValue(fg), GetRValue(fg), 0 };
    std::memcpy(p + 40, colours, 8);
    // Row stride is 4 bytes, starting after the header and colour table at offset 48. Every row
    // gets the same byte, so the pattern repeats down the brush.
    for (int row = 0; row < 8; ++row)
        p[48 + 4 * row] = pattern_byte;
    GlobalUnlock(block);
    // The block is freed right after the call, so the test expects the brush to keep no reference
    // to it.
    HBRUSH brush = CreateDIBPatternBrush(block, DIB_RGB_COLORS);
    GlobalFree(block);
    return brush;
}

// 0xAA is 10101010. The leftmost pixel comes from the high bit, which is set and so black; columns
// 0, 2, 4 and so on are black. The 8-pixel pattern repeats across the 16 columns, and equal rows
// make the stripes vertical.
TEST(Brushes, PatternAAGivesVerticalStripesStartingWithForeground)
{
    TestCanvas canvas(16, 4);
    HBRUSH brush = pattern_brush(0xAA, kBlack, kWhite);
    ASSERT_NE(brush, 0);
    RECT r { 0, 0, 16, 4 };
    FillRect(canvas.dc(), &r, brush);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(canvas.picture(0, y, 16, y + 1, kBlack), "#.#.#.#.#.#.#.#.\n");
    DeleteObject(brush);
}

// On 8 by 8 the horizontal hatch marks exactly one row of 8 black pixels. In TRANSPARENT mode the
// other 56 stay red; in OPAQUE mode they take the background colour, which is still the default
// white.
TEST(Brushes, HatchIsTransparentOnlyInTransparentMode)
{
    TestCanvas canvas(8, 8, kRed);
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kBlack);
    RECT r { 0, 0, 8, 8 };
    SetBkMode(canvas.dc(), TRANSPARENT);
    FillRect(canvas.dc(), &r, hatch);
    EXPECT_EQ(canvas.count(kBlack), 8);
    EXPECT_EQ(canvas.count(kRed), 56);
    SetBkMode(canvas.dc(), OPAQUE);
    FillRect(canvas.dc(), &r, hatch);
    EXPECT_EQ(canvas.count(kWhite), 56);
    DeleteObject(hatch);
}

// FrameRect draws a one-pixel border inside (1,1)-(5,4), which leaves two interior pixels at (2,2)
// and (3,2). InvertRect turns the border white and those two black. DSTINVERT over the whole
// canvas then leaves only those two white.
TEST(Rectangles, FillFrameAndInvert)
{
    TestCanvas canvas(6, 5);
    RECT r { 1, 1, 5, 4 };
    FrameRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.picture(0, 0, 6, 5, kBlack), "......\n.####.\n.#..#.\n.####.\n......\n");
    InvertRect(canvas.dc(), &r);
    EXPECT_EQ(canvas.picture(0, 0, 6, 5, kBlack), "......\n......\n..##..\n......\n......\n");
    ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 6, 5, DSTINVERT));
    EXPECT_EQ(canvas.count(kWhite), 2);
}

// Intersecting to x 1 to 6 is one rectangle. Excluding x 3 to 4 splits it in two, hence
// COMPLEXREGION, while the clip box still spans 1 to 7. RestoreDC drops both changes before the
// next fill.
TEST(Clipping, IntersectExcludeAndRestore)
{
    TestCanvas canvas(8, 4);
    HDC dc = canvas.dc();
    int16_t saved = SaveDC(dc);
    EXPECT_EQ(IntersectClipRect(dc, 1, 0, 7, 4), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(dc, 3, 0, 5, 4), COMPLEXREGION);
    RECT box {};
    GetClipBox(dc, &box);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 7);
    RECT all { 0, 0, 8, 1 };
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.picture(0, 0, 8, 1, kBlack), ".##..##.\n");
    ASSERT_TRUE(RestoreDC(dc, saved));
    HRGN rgn = CreateRectRgn(0, 0, 2, 4);
    // The region is deleted right after selection, yet the next fill is still clipped to x 0 to 1,
    // so the context keeps its own copy.
    SelectClipRgn(dc, rgn);
    DeleteObject(rgn);
    RECT second { 0, 1, 8, 2 };
    FillRect(dc, &second, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.picture(0, 1, 8, 2, kBlack), "##......\n");
    // Selecting 0 removes the clip region, so only the viewport offset affects the next fill: x 0
    // to 1 lands at x 4 to 5.
    SelectClipRgn(dc, 0);
    // A viewport origin moves the drawing, clipping included.
    SetViewportOrg(dc, 4, 0);
    RECT third { 0, 2, 2, 3 };
    FillRect(dc, &third, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.picture(0, 2, 8, 3, kBlack), "....##..\n");
}

// DeleteObject on a selected pen succeeds but the pen keeps drawing until it is deselected. Only
// then does the live handle count fall back to its starting value. Stock objects survive
// DeleteObject.
TEST(Objects, SelectReturnsPreviousAndDeletionWaitsForDeselection)
{
    TestCanvas canvas(2, 2);
    const int before = gdi::live_handle_count();
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ previous = SelectObject(canvas.dc(), pen);
    EXPECT_EQ(previous, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN) << "still selected, so still alive";
    MoveTo(canvas.dc(), 0, 0);
    LineTo(canvas.dc(), 2, 0);
    EXPECT_EQ(canvas.at(1, 0), kRed);
    EXPECT_EQ(SelectObject(canvas.dc(), previous), pen);
    EXPECT_EQ(GetObjectType(pen), 0) << "destroyed once deselected";
    EXPECT_EQ(gdi::live_handle_count(), before);
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH) << "stock objects are never deleted";
    LOGPEN lp {};
    // GetObject returns the number of bytes it copied into the LOGPEN.
    EXPECT_EQ(GetObject(GetStockObject(NULL_PEN), sizeof lp, &lp), 10);
    EXPECT_EQ(lp.lopnStyle, PS_NULL);
}

// A bitmap can be selected into only one memory context at a time: the second SelectObject returns
// 0 until the first context selects its stock bitmap back. A context made from 0 starts with a
// monochrome bitmap, so a bitmap made compatible with it is 1 bit per pixel.
TEST(Objects, BitmapIsSelectedIntoOneMemoryContextAtATime)
{
    HDC a = CreateCompatibleDC(0);
    HDC b = CreateCompatibleDC(0);
    HBITMAP bm = CreateBitmap(4, 4, 1, 24, nullptr);
    HBITMAP stock = static_cast<HBITMAP>(SelectObject(a, bm));
    EXPECT_NE(stock, 0);
    EXPECT_EQ(SelectObject(b, bm), 0);
    EXPECT_EQ(GetDeviceCaps(a, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(b, BITSPIXEL), 1) << "the default bitmap is monochrome";
    HBITMAP mono = CreateCompatibleBitmap(b, 4, 4);
    BITMAP info {};
    GetObject(mono, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1) << "compatible with a monochrome memory context";
    SelectObject(a, stock);
    EXPECT_NE(SelectObject(b, bm), 0);
    DeleteDC(a);
    DeleteDC(b);
    DeleteObject(bm);
    DeleteObject(mono);
}

// A canvas reports its own width as HORZRES. An information context on the PDF driver reports
// printer capabilities at 300 pixels per inch.
TEST(DeviceCaps, ScreenMemoryAndPrinter)
{
    TestCanvas canvas(320, 200);
    EXPECT_EQ(GetDeviceCaps(canvas.dc(), HORZRES), 320);
    EXPECT_EQ(GetDeviceCaps(canvas.dc(), LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(canvas.dc(), PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(canvas.dc(), TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_TRUE(GetDeviceCaps(canvas.dc(), RASTERCAPS) & RC_STRETCHDIB);
    HDC printer = CreateIC("PDF", "PDF file", nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(printer, HORZSIZE), 210);
    DeleteDC(printer);
}

} // namespace

namespace {

// The dot pattern carries on around the corners. The top row is on at x 0 to 2 and 6 to 7, and
// that run ends at (7,1). The right side is then off for y 2 to 4 and turns on at (7,5). The
// bottom row runs left through x 6 and 5, is off for x 4 to 2, and is on for x 1 and 0. That run
// ends at (0,4) going up, and y 3 to 1 are off.
TEST(Shapes, DottedRectangleOutlineRunsRoundTheBox)
{
    TestCanvas canvas(8, 6);
    HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(canvas.dc(), dot);
    SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    SetBkMode(canvas.dc(), TRANSPARENT);
    Rectangle(canvas.dc(), 0, 0, 8, 6);
    // Three on, three off, clockwise from the top left corner without restarting at the corners.
    EXPECT_EQ(canvas.picture(0, 0, 8, 6, RGB(0, 0, 0)),
        "###...##\n"
        ".......#\n"
        "........\n"
        "........\n"
        "#.......\n"
        "##...###\n");
    SelectObject(canvas.dc(), old);
    DeleteObject(dot);
}

} // namespace

namespace {

// A window's context draws at the window's place on the screen surface, only within its visible part.
TEST(WindowContexts, OriginAndVisibleAreaComeFromTheWindow)
{
    TestCanvas screen(20, 10);
    const RECT visible { 5, 2, 12, 8 };
    HDC dc = gdi::create_window_dc(42, screen.surface(), 5, 2, visible);
    EXPECT_EQ(gdi::window_of_dc(dc), 42);
    RECT all { 0, 0, 100, 100 };
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(screen.count(kBlack), 7 * 6);
    EXPECT_EQ(screen.at(5, 2), kBlack);
    EXPECT_EQ(screen.at(4, 2), kWhite);
    SetPixel(dc, 0, 0, kRed);
    EXPECT_EQ(screen.at(5, 2), kRed) << "window (0, 0) is the origin";
    RECT box {};
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 7);
    // The window moves and a sibling now covers its left half.
    gdi::set_window_dc_area(dc, 10, 2, gdi::Region(gdi::IntRect { 14, 2, 17, 8 }));
    SetPixel(dc, 4, 1, kRed);
    SetPixel(dc, 1, 1, RGB(0, 0, 255));
    EXPECT_EQ(screen.at(14, 3), kRed);
    EXPECT_EQ(screen.at(11, 3), kBlack) << "outside the visible part nothing changes";
    DeleteDC(dc);
}

} // namespace
