#include "platform/gdi/test_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A BITMAPINFO with room for 256 colours.
struct Info {
    BITMAPINFOHEADER header {};
    RGBQUAD colours[256] {};
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

Info header(int32_t width, int32_t height, uint16_t bits, DWORD compression = BI_RGB)
{
    Info i;
    i.header.biSize = 40;
    i.header.biWidth = width;
    i.header.biHeight = height;
    i.header.biPlanes = 1;
    i.header.biBitCount = bits;
    i.header.biCompression = compression;
    return i;
}

// Draws a test image (four colour bars and a black pixel at the top left) into a fresh colour bitmap.
HBITMAP test_bitmap(HDC screen, int16_t w, int16_t h)
{
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bm);
    const COLORREF bars[] = { RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), kWhite };
    for (int i = 0; i < 4; ++i) {
        HBRUSH b = CreateSolidBrush(bars[i]);
        RECT r { static_cast<int16_t>(i * w / 4), 0, static_cast<int16_t>((i + 1) * w / 4), h };
        FillRect(mem, &r, b);
        DeleteObject(b);
    }
    SetPixel(mem, 0, 0, kBlack);
    SelectObject(mem, old);
    DeleteDC(mem);
    return bm;
}

// Bits read out at every depth, bottom-up and top-down, compressed or not, come back as the same
// pixels (the test colours are in every standard colour table).
TEST(Dib, GetAndSetBitsRoundTripAtEveryDepth)
{
    TestCanvas screen(4, 4);
    struct Case {
        uint16_t bits;
        DWORD compression;
        bool top_down;
    };
    const Case cases[] = { { 4, BI_RGB, false }, { 8, BI_RGB, false }, { 24, BI_RGB, false }, { 24, BI_RGB, true },
        { 4, BI_RLE4, false }, { 8, BI_RLE8, false } };
    for (const Case& c : cases) {
        HBITMAP src = test_bitmap(screen.dc(), 13, 5);
        Info info = header(0, 0, c.bits, c.compression);
        ASSERT_EQ(GetDIBits(screen.dc(), src, 0, 5, nullptr, info.get(), DIB_RGB_COLORS), 5);
        EXPECT_EQ(info.header.biWidth, 13);
        std::vector<uint8_t> bits(info.header.biSizeImage + 16);
        if (c.top_down)
            info.header.biHeight = -5;
        ASSERT_EQ(GetDIBits(screen.dc(), src, 0, 5, bits.data(), info.get(), DIB_RGB_COLORS), 5) << c.bits;
        if (c.compression == BI_RLE8) {
            EXPECT_EQ(bits[info.header.biSizeImage - 1], 1) << "ends with the end-of-bitmap escape";
        }
        HBITMAP copy = CreateDIBitmap(screen.dc(), &info.header, CBM_INIT, bits.data(), info.get(), DIB_RGB_COLORS);
        ASSERT_NE(copy, 0);
        std::vector<uint8_t> a(13 * 3 * 5 + 16), b(a.size());
        GetBitmapBits(src, static_cast<int32_t>(a.size()), a.data());
        GetBitmapBits(copy, static_cast<int32_t>(b.size()), b.data());
        EXPECT_EQ(a, b) << "bits " << c.bits << " compression " << c.compression << " top-down " << c.top_down;
        DeleteObject(src);
        DeleteObject(copy);
    }
}

TEST(Dib, OneBitDibDrawsWithItsColourTableAndBottomRowFirst)
{
    TestCanvas canvas(8, 2, RGB(9, 9, 9));
    Info info = header(8, 2, 1);
    info.colours[0] = { 0, 0, 255, 0 };                       // red
    info.colours[1] = { 255, 0, 0, 0 };                       // blue
    const uint8_t bits[8] = { 0xF0, 0, 0, 0, 0x0F, 0, 0, 0 }; // bottom row, then top row
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 8, 2, 0, 0, 0, 2, bits, info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(canvas.picture(0, 0, 8, 2, RGB(0, 0, 255), 'b'), "....bbbb\nbbbb....\n");
    // Stretched to twice the size, every pixel doubles.
    TestCanvas big(16, 4);
    StretchDIBits(big.dc(), 0, 0, 16, 4, 0, 0, 8, 2, bits, info.get(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(big.picture(0, 0, 16, 4, RGB(0, 0, 255), 'b'),
        "........bbbbbbbb\n........bbbbbbbb\nbbbbbbbb........\nbbbbbbbb........\n");
}

// Monochrome to colour takes the destination's text (0) and background (1) colours; colour to
// monochrome makes the source's background colour white and everything else black.
TEST(Blits, MonochromeAndColourConvertThroughTextAndBackgroundColours)
{
    TestCanvas canvas(4, 1);
    const uint8_t mono_bits[2] = { 0xA0, 0 }; // 1 0 1 0
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, mono_bits);
    HDC mem = CreateCompatibleDC(canvas.dc());
    HGDIOBJ old = SelectObject(mem, mono);
    SetTextColor(canvas.dc(), RGB(255, 0, 0));
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    BitBlt(canvas.dc(), 0, 0, 4, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.at(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(1, 0), RGB(255, 0, 0));

    // Back: blue (the canvas's background colour) becomes white.
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    BitBlt(mem, 0, 0, 4, 1, canvas.dc(), 0, 0, SRCCOPY);
    uint8_t out[2] {};
    GetBitmapBits(mono, 2, out);
    EXPECT_EQ(out[0], 0xA0);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(mono);
}

// The transparent picture technique: mask with AND, picture with OR.
TEST(Blits, TransparentPictureThroughMaskAndPicture)
{
    TestCanvas canvas(4, 1, RGB(0, 128, 0));
    HDC pic_dc = CreateCompatibleDC(canvas.dc());
    HBITMAP pic = CreateCompatibleBitmap(canvas.dc(), 4, 1);
    HGDIOBJ old_pic = SelectObject(pic_dc, pic);
    SetPixel(pic_dc, 0, 0, kWhite);
    SetPixel(pic_dc, 1, 0, RGB(200, 0, 0));
    SetPixel(pic_dc, 2, 0, kWhite);
    SetPixel(pic_dc, 3, 0, RGB(0, 0, 200));
    HDC mask_dc = CreateCompatibleDC(canvas.dc());
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old_mask = SelectObject(mask_dc, mask);
    SetBkColor(pic_dc, kWhite);
    BitBlt(mask_dc, 0, 0, 4, 1, pic_dc, 0, 0, SRCCOPY); // white -> 1
    SetTextColor(canvas.dc(), kBlack);
    SetBkColor(canvas.dc(), kWhite);
    BitBlt(canvas.dc(), 0, 0, 4, 1, mask_dc, 0, 0, SRCAND);
    // With the default colours the mask's 1 bits read as white: D AND NOT S clears the white pixels.
    BitBlt(pic_dc, 0, 0, 4, 1, mask_dc, 0, 0, 0x00220326);
    BitBlt(canvas.dc(), 0, 0, 4, 1, pic_dc, 0, 0, SRCPAINT);
    EXPECT_EQ(canvas.at(0, 0), RGB(0, 128, 0));
    EXPECT_EQ(canvas.at(1, 0), RGB(200, 0, 0));
    EXPECT_EQ(canvas.at(2, 0), RGB(0, 128, 0));
    EXPECT_EQ(canvas.at(3, 0), RGB(0, 0, 200));
    SelectObject(pic_dc, old_pic);
    SelectObject(mask_dc, old_mask);
    DeleteDC(pic_dc);
    DeleteDC(mask_dc);
    DeleteObject(pic);
    DeleteObject(mask);
}

TEST(Palettes, IndexColoursResolveThroughTheSelectedPalette)
{
    TestCanvas canvas(2, 1);
    alignas(4) uint8_t storage[4 + 2 * 4] {};
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage);
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = { 10, 20, 30, 0 };
    reinterpret_cast<PALETTEENTRY*>(storage + 4)[1] = { 200, 100, 50, 0 };
    HPALETTE pal = CreatePalette(lp);
    HPALETTE old = SelectPalette(canvas.dc(), pal, 0);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(canvas.dc()), 2);
    PALETTEENTRY sys[2] {};
    EXPECT_EQ(GetSystemPaletteEntries(canvas.dc(), 10, 2, sys), 2);
    EXPECT_EQ(sys[1].peRed, 200);
    SetPixel(canvas.dc(), 0, 0, PALETTEINDEX(1));
    EXPECT_EQ(canvas.at(0, 0), RGB(200, 100, 50));
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(190, 90, 60)), 1);
    SelectPalette(canvas.dc(), old, 0);
    DeleteObject(pal);
}

} // namespace

namespace {

// Drawing a bitmap band by band touches only each band's scan lines.
TEST(Dib, SetDIBitsToDeviceDrawsOnlyTheScanLinesGiven)
{
    TestCanvas canvas(4, 4, RGB(0, 255, 0));
    Info info = header(4, 4, 24);
    // Rows 1 and 2 counted from the bottom: two rows of 4 red pixels (12 bytes each, a multiple of 4).
    std::vector<uint8_t> band(24);
    for (size_t i = 0; i < band.size(); i += 3)
        band[i + 2] = 255;
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 4, 4, 0, 0, 1, 2, band.data(), info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(canvas.picture(0, 0, 4, 4, RGB(255, 0, 0), 'r'), "....\nrrrr\nrrrr\n....\n");
}

} // namespace

namespace {

// Shrinking a monochrome picture keeps its black lines in the default mode and may drop them in
// colour-on-colour mode.
TEST(Blits, ShrinkingKeepsBlackOnWhite)
{
    TestCanvas canvas(4, 1);
    const uint8_t bits[2] = { 0x40, 0 }; // . # . . . . . . : one black pixel among white ones
    HBITMAP bm = CreateBitmap(8, 1, 1, 1, nullptr);
    const uint8_t white_with_hole[2] = { static_cast<uint8_t>(~bits[0]), 0 };
    SetBitmapBits(bm, 2, white_with_hole);
    HDC mem = CreateCompatibleDC(canvas.dc());
    HGDIOBJ old = SelectObject(mem, bm);
    StretchBlt(canvas.dc(), 0, 0, 4, 1, mem, 0, 0, 8, 1, SRCCOPY);
    EXPECT_EQ(canvas.picture(0, 0, 4, 1, kBlack), "#...\n");
    SetStretchBltMode(canvas.dc(), COLORONCOLOR);
    StretchBlt(canvas.dc(), 0, 0, 4, 1, mem, 0, 0, 8, 1, SRCCOPY);
    EXPECT_EQ(canvas.picture(0, 0, 4, 1, kBlack), "....\n");
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
}

// Sizes from damaged pictures or records cost no more than the pixels that can show.
TEST(Blits, HugeRectanglesAndHeadersAreBounded)
{
    TestCanvas canvas(8, 8);
    HDC mem = CreateCompatibleDC(canvas.dc());
    HBITMAP bm = CreateCompatibleBitmap(canvas.dc(), 2, 2);
    HGDIOBJ old = SelectObject(mem, bm);
    EXPECT_TRUE(StretchBlt(canvas.dc(), -30000, -30000, 32000, 32000, mem, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(canvas.at(7, 7), kBlack);
    Info huge = header(30000, 30000, 24);
    EXPECT_EQ(CreateDIBitmap(canvas.dc(), &huge.header, 0, nullptr, nullptr, DIB_RGB_COLORS), 0);
    const uint8_t pixel[4] = {};
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 1, 1, 0, 0, 0, 1, pixel, huge.get(), DIB_RGB_COLORS), 0);
    HPEN wide = CreatePen(PS_SOLID, 30000, RGB(255, 0, 0));
    HGDIOBJ old_pen = SelectObject(canvas.dc(), wide);
    MoveTo(canvas.dc(), 0, 0);
    LineTo(canvas.dc(), 4, 4);
    EXPECT_EQ(canvas.count(RGB(255, 0, 0)), 64);
    SelectObject(canvas.dc(), old_pen);
    DeleteObject(wide);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
}

} // namespace
