/*
 * Checks the raster operations at three levels. The sixteen binary codes are tested by drawing
 * with a pen and brush on a canvas. All 256 ternary indices are tested through rop3_row against a
 * separate per-bit truth table. A set of blit codes is tested through BitBlt from a memory bitmap.
 * The truth_table helper is the shared reference for the last two tests, and it reads an index as
 * bit 4p + 2s + d.
 */
#include "platform/gdi/raster_ops.h"

#include "platform/gdi/test_canvas.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Every binary operation, drawn as a filled box over a background of several colours, gives for each
// pixel the documented combination of pen P and destination D.
TEST(BinaryRasterOps, EachOperationOnKnownBackground)
{
    struct Case {
        int16_t rop;
        uint32_t (*f)(uint32_t p, uint32_t d);
    };
    // The entries follow the codes 1 to 16. Each formula works on full words, and the comparison
    // masks the result to the 24 colour bits.
    const Case cases[] = {
        { R2_BLACK, [](uint32_t, uint32_t) { return 0u; } },
        { R2_NOTMERGEPEN, [](uint32_t p, uint32_t d) { return ~(p | d); } },
        { R2_MASKNOTPEN, [](uint32_t p, uint32_t d) { return ~p & d; } },
        { R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p; } },
        { R2_MASKPENNOT, [](uint32_t p, uint32_t d) { return p & ~d; } },
        { R2_NOT, [](uint32_t, uint32_t d) { return ~d; } },
        { R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; } },
        { R2_NOTMASKPEN, [](uint32_t p, uint32_t d) { return ~(p & d); } },
        { R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; } },
        { R2_NOTXORPEN, [](uint32_t p, uint32_t d) { return ~(p ^ d); } },
        { R2_NOP, [](uint32_t, uint32_t d) { return d; } },
        { R2_MERGENOTPEN, [](uint32_t p, uint32_t d) { return ~p | d; } },
        { R2_COPYPEN, [](uint32_t p, uint32_t) { return p; } },
        { R2_MERGEPENNOT, [](uint32_t p, uint32_t d) { return p | ~d; } },
        { R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; } },
        { R2_WHITE, [](uint32_t, uint32_t) { return 0xFFFFFFu; } },
    };
    // The black and white backgrounds set every destination bit to 0 and to 1 against each pen
    // bit, so each code's whole truth table is exercised.
    const COLORREF backgrounds[] = { RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xAA) };
    const COLORREF pen_colour = RGB(0x5A, 0xC3, 0x0F);
    for (const Case& c : cases) {
        TestCanvas canvas(8, 4);
        for (int x = 0; x < 4; ++x) {
            HBRUSH b = CreateSolidBrush(backgrounds[x]);
            // Each background fills a pair of columns two pixels wide, so pixel x lies over
            // backgrounds[x / 2].
            RECT r { static_cast<int16_t>(2 * x), 0, static_cast<int16_t>(2 * x + 2), 4 };
            FillRect(canvas.dc(), &r, b);
            DeleteObject(b);
        }
        HPEN pen = CreatePen(PS_SOLID, 1, pen_colour);
        // The brush has the pen's colour, so outline and interior pixels expect the same result.
        HBRUSH brush = CreateSolidBrush(pen_colour);
        HGDIOBJ old_pen = SelectObject(canvas.dc(), pen);
        HGDIOBJ old_brush = SelectObject(canvas.dc(), brush);
        SetROP2(canvas.dc(), c.rop);
        Rectangle(canvas.dc(), 0, 0, 8, 4); // outline with the pen, interior with the brush: every pixel once
        SelectObject(canvas.dc(), old_pen);
        SelectObject(canvas.dc(), old_brush);
        DeleteObject(pen);
        DeleteObject(brush);
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 4; ++y) {
                // Bitwise formulas act on each bit alone, so computing them on COLORREF values
                // gives the result's COLORREF with no reordering of channels.
                COLORREF want = c.f(pen_colour, backgrounds[x / 2]) & 0xFFFFFFu;
                EXPECT_EQ(canvas.at(x, y), want) << "rop " << c.rop << " at " << x << "," << y;
            }
    }
}

uint32_t truth_table(uint8_t index, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    for (unsigned bit = 0; bit < 24; ++bit) {
        // Builds the minterm number 4p + 2s + d for this bit position and takes that bit of the
        // index. Only the 24 colour bits are produced.
        unsigned i = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
        out |= ((index >> i) & 1u) << bit;
    }
    return out;
}

// All 256 ternary operations (fast paths included) against a bit-by-bit truth table on random pixels.
TEST(TernaryRasterOps, AllCodesMatchTruthTable)
{
    // A fixed seed keeps the pixels, and so any failure, the same on every run.
    std::mt19937 rng(1234);
    constexpr int n = 64;
    uint32_t p[n], s[n], d0[n];
    for (int i = 0; i < n; ++i) {
        p[i] = 0xFF000000u | (rng() & 0xFFFFFF);
        s[i] = 0xFF000000u | (rng() & 0xFFFFFF);
        d0[i] = 0xFF000000u | (rng() & 0xFFFFFF);
    }
    for (unsigned code = 0; code < 256; ++code) {
        auto index = static_cast<uint8_t>(code);
        uint32_t d[n];
        // Each code starts from the same destination because rop3_row writes its result in place.
        std::copy(d0, d0 + n, d);
        gdi::rop3_row(index, p, s, d, n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(d[i] & 0xFFFFFFu, truth_table(index, p[i], s[i], d0[i])) << "code " << code << " pixel " << i;
    }
}

// A blit runs the same operation end to end: source from a memory bitmap, pattern from the brush.
TEST(TernaryRasterOps, BitBltCombinesSourcePatternAndDestination)
{
    // Each code's index is its bits 16..23 (rop3_index). 0x00B8074A is not one of the fast-path
    // indices, so the blit also covers the generic path.
    const DWORD codes[] = { SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, SRCERASE, NOTSRCCOPY, MERGECOPY, PATPAINT, PATINVERT,
        DSTINVERT, BLACKNESS, WHITENESS, 0x00B8074A };
    const COLORREF src_colour = RGB(0x33, 0x99, 0xCC), dest_colour = RGB(0xA5, 0x5A, 0x0F),
                   brush_colour = RGB(0x0F, 0xF0, 0x3C);
    for (DWORD code : codes) {
        TestCanvas canvas(4, 4, dest_colour);
        HDC mem = CreateCompatibleDC(canvas.dc());
        HBITMAP bm = CreateCompatibleBitmap(canvas.dc(), 4, 4);
        HGDIOBJ old_bm = SelectObject(mem, bm);
        HBRUSH fill = CreateSolidBrush(src_colour);
        RECT r { 0, 0, 4, 4 };
        FillRect(mem, &r, fill);
        HBRUSH brush = CreateSolidBrush(brush_colour);
        HGDIOBJ old_brush = SelectObject(canvas.dc(), brush);
        // Blits a 2x2 block at (1,1). Pixel (1,1) lies inside it, and pixel (0,0) must keep its
        // colour.
        ASSERT_TRUE(BitBlt(canvas.dc(), 1, 1, 2, 2, mem, 0, 0, code));
        // Colours as pixels (0xRRGGBB) for the table; the canvas reports COLORREFs.
        auto px = [](COLORREF c) {
            // For example, RGB(0x0F, 0xF0, 0x3C) becomes 0x0FF03C.
            return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        };
        // The brush supplies the pattern, the memory bitmap the source, and the canvas colour the
        // destination.
        uint32_t want = truth_table(gdi::rop3_index(code), px(brush_colour), px(src_colour), px(dest_colour));
        COLORREF want_ref
            = RGB(static_cast<uint8_t>(want >> 16), static_cast<uint8_t>(want >> 8), static_cast<uint8_t>(want));
        EXPECT_EQ(canvas.at(1, 1), want_ref) << std::hex << code;
        EXPECT_EQ(canvas.at(0, 0), dest_colour) << "outside the blit";
        // The brush and bitmap are deselected before deletion, so no context still holds them.
        SelectObject(canvas.dc(), old_brush);
        DeleteObject(brush);
        DeleteObject(fill);
        SelectObject(mem, old_bm);
        DeleteObject(bm);
        DeleteDC(mem);
    }
}

} // namespace
