/*
 * Tests of fonts and text: font metrics and the mapping of face names, font enumeration, TextOut
 * placement and extents, alignment with an opaque background, DrawText line breaks, word wrap,
 * prefixes and tabs, and turned text. Each test draws on a TestCanvas with a font made by logfont
 * and held selected by WithFont for the test's scope, then checks returned measures or the pixels.
 * The first test registers the run time's font file with AddFontResource and removes it at its
 * end.
 */
#include "platform/gdi/test_canvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A positive lfHeight asks for that cell height and a negative one for that character height, as
// the metrics tests show. The zero-initialised struct keeps the face name terminated, since at
// most LF_FACESIZE - 1 characters are copied.
LOGFONT logfont(int16_t height, int16_t weight, const char* face)
{
    LOGFONT lf {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfOutPrecision = OUT_STRING_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Selects a font into a canvas for the life of the object.
class WithFont {
public:
    // The constructor keeps the previously selected object. The destructor selects it back before
    // deleting the font, so the deletion is not deferred by the font still being selected.
    WithFont(HDC dc, const LOGFONT& lf) : m_dc(dc), m_font(CreateFontIndirect(&lf))
    {
        m_old = SelectObject(dc, m_font);
    }
    ~WithFont()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
    }

private:
    HDC m_dc;
    HFONT m_font;
    HGDIOBJ m_old;
};

TEST(Fonts, RunTimeFontMetricsAtHeight14)
{
    // AddFontResource returns the number of fonts added from the file. The second
    // RemoveFontResource at the end fails because the file is no longer registered.
    ASSERT_EQ(AddFontResource("C:\\WINDOWS\\TAVSYS.FON"), 1);
    TestCanvas canvas(10, 10);
    WithFont font(canvas.dc(), logfont(14, FW_BOLD, "Tavrel System Font"));
    TEXTMETRIC tm {};
    ASSERT_TRUE(GetTextMetrics(canvas.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 14) << "a positive height is the cell height";
    // Ascent plus descent makes up the whole cell.
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 14);
    EXPECT_GT(tm.tmAscent, tm.tmDescent);
    EXPECT_GE(tm.tmInternalLeading, 1);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_GT(tm.tmAveCharWidth, 3);
    EXPECT_LT(tm.tmAveCharWidth, 14);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(int { tm.tmOverhang }, 0); // a copy: the field sits at an odd offset
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH) << "set for variable pitch";
    char face[LF_FACESIZE] {};
    GetTextFace(canvas.dc(), sizeof face, face);
    EXPECT_STREQ(face, "Tavrel System Font");
    EXPECT_TRUE(RemoveFontResource("TAVSYS.FON"));
    EXPECT_FALSE(RemoveFontResource("TAVSYS.FON"));
}

// Even a normal-weight request of the run time's face is bold, as its font file is bold.
TEST(Fonts, RunTimeFaceIsBoldAndNegativeHeightIsCharacterHeight)
{
    TestCanvas canvas(10, 10);
    WithFont font(canvas.dc(), logfont(-14, FW_NORMAL, "Tavrel System Font"));
    TEXTMETRIC tm {};
    ASSERT_TRUE(GetTextMetrics(canvas.dc(), &tm));
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    // With a negative height, the cell minus its internal leading is the requested 14, so the cell
    // itself is taller.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 14);
    EXPECT_GT(tm.tmHeight, 14);
}

TEST(Fonts, FaceNamesMapToTheShippedFonts)
{
    TestCanvas canvas(10, 10);
    struct Case {
        const char* face;
        bool fixed;
    };
    // A face is fixed pitch exactly when "iiii" and "mmmm" measure the same.
    for (Case c : { Case { "Arial", false }, Case { "MS Sans Serif", false }, Case { "Courier New", true } }) {
        WithFont font(canvas.dc(), logfont(-12, FW_NORMAL, c.face));
        SIZE i {}, m {};
        GetTextExtentPoint(canvas.dc(), "iiii", 4, &i);
        GetTextExtentPoint(canvas.dc(), "mmmm", 4, &m);
        EXPECT_EQ(i.cx == m.cx, c.fixed) << c.face;
    }
    // A static counter, because the callback must be a lambda without captures to convert to a
    // function pointer. It is reset here before the enumeration.
    static int16_t count;
    count = 0;
    int16_t last = EnumFonts(
        canvas.dc(), "Courier New",
        [](const LOGFONT* lf, const TEXTMETRIC* tm, int16_t type, LPARAM data) -> int16_t {
            EXPECT_STREQ(lf->lfFaceName, "Courier New");
            EXPECT_EQ(type, TRUETYPE_FONTTYPE);
            EXPECT_GT(tm->tmHeight, 0);
            EXPECT_EQ(data, 77);
            ++count;
            return 1;
        },
        77);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(count, 4) << "regular, bold, italic and bold italic";
    // No face matches, so the callback never runs and EnumFonts returns 0.
    EXPECT_EQ(EnumFonts(
                  canvas.dc(), "No Such Face",
                  [](const LOGFONT*, const TEXTMETRIC*, int16_t, LPARAM) -> int16_t { return 1; }, 0),
        0);
}

TEST(Text, OutputStaysInItsCellAndMatchesItsExtent)
{
    TestCanvas canvas(120, 30);
    WithFont font(canvas.dc(), logfont(14, FW_BOLD, "Tavrel System Font"));
    SetBkMode(canvas.dc(), TRANSPARENT);
    // In TRANSPARENT mode only glyph pixels turn black, so any black pixel outside the cell (10,5)
    // to (10 + width, 5 + height) would be ink escaping the cell.
    ASSERT_TRUE(TextOut(canvas.dc(), 10, 5, "Hello", 5));
    DWORD extent = GetTextExtent(canvas.dc(), "Hello", 5);
    const int width = LOWORD(extent), height = HIWORD(extent);
    EXPECT_EQ(height, 14);
    int inside = 0, outside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            bool ink = canvas.at(x, y) == kBlack;
            bool in_cell = x >= 10 && x < 10 + width && y >= 5 && y < 5 + height;
            (in_cell ? inside : outside) += ink;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    int16_t widths[5] {};
    // The first call checks that the query succeeds; the loop then reads one width at a time into
    // widths[0].
    ASSERT_TRUE(GetCharWidth(canvas.dc(), 'H', 'H', widths));
    int16_t sum = 0;
    for (char ch : std::string("Hello")) {
        GetCharWidth(canvas.dc(), static_cast<uint8_t>(ch), static_cast<uint8_t>(ch), widths);
        sum = static_cast<int16_t>(sum + widths[0]);
    }
    EXPECT_EQ(sum, width) << "the extent is the sum of the advances";
    // Unsmoothed: only the text and the background colours appear.
    EXPECT_EQ(canvas.count(kBlack) + canvas.count(kWhite), 120 * 30);
}

TEST(Text, OpaqueBackgroundAndAlignment)
{
    TestCanvas canvas(100, 30);
    WithFont font(canvas.dc(), logfont(14, FW_BOLD, "Tavrel System Font"));
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    SetTextAlign(canvas.dc(), TA_RIGHT | TA_BOTTOM);
    // The background mode is still the default OPAQUE. With right and bottom alignment at (90,28),
    // the blue cell covers x 90 - width to 89 and y 14 to 27.
    TextOut(canvas.dc(), 90, 28, "ab", 2);
    DWORD extent = GetTextExtent(canvas.dc(), "ab", 2);
    // The opaque cell ends at the reference point.
    EXPECT_EQ(canvas.at(89, 27), canvas.at(89, 27) == kBlack ? kBlack : RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(90, 27), kWhite);
    // 90 - width is the cell's leftmost column and 89 - width lies just outside it. Row 14 is the
    // cell's top row and row 13 is just above it.
    EXPECT_EQ(canvas.at(90 - LOWORD(extent), 14), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(89 - LOWORD(extent), 14), kWhite);
    EXPECT_EQ(canvas.at(80, 13), kWhite);
}

TEST(DrawText, LineBreakPairAndWordWrap)
{
    TestCanvas canvas(200, 100);
    WithFont font(canvas.dc(), logfont(14, FW_BOLD, "Tavrel System Font"));
    TEXTMETRIC tm {};
    GetTextMetrics(canvas.dc(), &tm);
    RECT r { 0, 0, 200, 100 };
    // DrawText returns the height of the text. "A\r\n\r\nB" holds two CR LF breaks and so three
    // lines, the middle one empty. DT_SINGLELINE ignores the breaks.
    EXPECT_EQ(DrawText(canvas.dc(), "A\n\rB", -1, &r, DT_CALCRECT), 2 * tm.tmHeight) << "LF CR is one break";
    RECT r2 { 0, 0, 200, 100 };
    EXPECT_EQ(DrawText(canvas.dc(), "A\r\n\r\nB", -1, &r2, DT_CALCRECT), 3 * tm.tmHeight);
    RECT single { 0, 0, 200, 100 };
    EXPECT_EQ(DrawText(canvas.dc(), "A\n\rB", -1, &single, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);

    const char* sentence = "the quick brown fox jumps over the lazy dog";
    // The rectangle is two pixels wider than "the quick brown", so wrapping the sentence needs at
    // least three lines.
    const int16_t width = static_cast<int16_t>(LOWORD(GetTextExtent(canvas.dc(), "the quick brown", 15)) + 2);
    RECT wrap { 0, 0, width, 100 };
    int16_t height = DrawText(canvas.dc(), sentence, -1, &wrap, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_GE(height / tm.tmHeight, 3);
    EXPECT_LE(wrap.right - wrap.left, width) << "no line wider than the rectangle";
    // Drawn, no ink falls outside the rectangle.
    RECT box { 10, 10, static_cast<int16_t>(10 + width), 90 };
    SetBkMode(canvas.dc(), TRANSPARENT);
    DrawText(canvas.dc(), sentence, -1, &box, DT_WORDBREAK);
    int outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (canvas.at(x, y) == kBlack && !(x >= box.left && x < box.right && y >= box.top && y < box.bottom))
                ++outside;
    EXPECT_EQ(outside, 0);
}

TEST(DrawText, PrefixUnderlinesTheNextCharacterUnlessNoPrefix)
{
    TestCanvas canvas(100, 20);
    WithFont font(canvas.dc(), logfont(14, FW_NORMAL, "MS Sans Serif"));
    TEXTMETRIC tm {};
    GetTextMetrics(canvas.dc(), &tm);
    SetBkMode(canvas.dc(), TRANSPARENT);
    RECT r { 0, 0, 100, 20 };
    DrawText(canvas.dc(), "&File", -1, &r, DT_SINGLELINE);
    const int f_width = LOWORD(GetTextExtent(canvas.dc(), "F", 1));
    // With top 0 the baseline is at tmAscent, and the prefix underline lies one row below it. It
    // spans exactly the advance of "F" and nothing after.
    const int row = tm.tmAscent + 1;
    EXPECT_EQ(
        canvas.picture(0, row, f_width + 3, row + 1, kBlack), std::string(static_cast<size_t>(f_width), '#') + "...\n");
    RECT calc { 0, 0, 100, 20 };
    // "&&" shows as one "&", so the width equals that of "A&B". With DT_NOPREFIX both characters
    // stay.
    DrawText(canvas.dc(), "A&&B", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, LOWORD(GetTextExtent(canvas.dc(), "A&B", 3)));
    RECT raw { 0, 0, 100, 20 };
    DrawText(canvas.dc(), "A&&B", -1, &raw, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(raw.right, LOWORD(GetTextExtent(canvas.dc(), "A&&B", 4)));
}

TEST(DrawText, TabsExpandToEightAverageCharacters)
{
    TestCanvas canvas(300, 20);
    WithFont font(canvas.dc(), logfont(14, FW_NORMAL, "Arial"));
    TEXTMETRIC tm {};
    GetTextMetrics(canvas.dc(), &tm);
    RECT r { 0, 0, 300, 20 };
    // "a" is narrower than the first tab position, so the tab puts "b" at 8 average character
    // widths.
    DrawText(canvas.dc(), "a\tb", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
    EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + LOWORD(GetTextExtent(canvas.dc(), "b", 1)));
}

} // namespace

namespace {

TEST(Text, EscapementTurnsTheBaseline)
{
    TestCanvas canvas(60, 80);
    LOGFONT lf = logfont(14, FW_BOLD, "Tavrel System Font");
    // Escapement is in tenths of a degree.
    lf.lfEscapement = 900; // straight up
    WithFont font(canvas.dc(), lf);
    SetBkMode(canvas.dc(), TRANSPARENT);
    TextOut(canvas.dc(), 20, 70, "HHHH", 4);
    const int width = LOWORD(GetTextExtent(canvas.dc(), "HHHH", 4));
    // Upright text would run right from x = 20; turned, it runs up from y = 70 within one cell width.
    int min_y = 80, max_y = -1, min_x = 60, max_x = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x)
            if (canvas.at(x, y) == RGB(0, 0, 0)) {
                min_y = std::min(min_y, y);
                max_y = std::max(max_y, y);
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
            }
    EXPECT_LE(max_y, 70);
    // Turned, the run of four characters stretches vertically over nearly its measured width, and
    // horizontally stays within one 14-pixel cell height.
    EXPECT_GE(max_y - min_y + 1, width - 4);
    EXPECT_LE(max_x - min_x + 1, 14);
    EXPECT_GE(min_x, 20);
}

} // namespace
