// The run time's system fonts, font records, colour brushes and export table.
#include "platform/kernel/dos_file_api.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/modules_check.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/designs/line_units.h"
#include "runtime/windows/windows_test_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace windows_test {
namespace {

class FontsTest : public WindowsTest { };

// The record must hold the values the start-up builds: 700 is FW_BOLD, and 0x22 is VARIABLE_PITCH
// with FF_SWISS.
TEST_F(FontsTest, TheSystemFontRecordAndTheMeasuredLineUnit)
{
    auto* record = static_cast<const LOGFONT*>(GET_SYSTEM_LOGFONT());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lfHeight, 14);
    EXPECT_EQ(record->lfWidth, 0);
    EXPECT_EQ(record->lfWeight, 700);
    EXPECT_EQ(record->lfItalic, 0);
    EXPECT_EQ(record->lfCharSet, 0);
    EXPECT_EQ(record->lfOutPrecision, 1);
    EXPECT_EQ(record->lfClipPrecision, 2);
    EXPECT_EQ(record->lfQuality, 1);
    EXPECT_EQ(record->lfPitchAndFamily, 0x22);
    EXPECT_STREQ(record->lfFaceName, "Tavrel System Font");
    EXPECT_NE(kernel::far_of(record), 0u) << "the record lies in registered memory";

    HDC dc = GetDC(window());
    TEXTMETRIC normal {}, large {};
    SelectObject(dc, GET_HSYSTEM_FONT());
    GetTextMetrics(dc, &normal);
    SelectObject(dc, windows::library().large_system_font);
    GetTextMetrics(dc, &large);
    char face[40] {};
    // The face read back belongs to the large font, which was selected last.
    GetTextFace(dc, sizeof face, face);
    ReleaseDC(window(), dc);
    EXPECT_STREQ(face, "Tavrel System Font");
    EXPECT_GT(large.tmHeight, normal.tmHeight);
    // The line unit was measured on a memory context at start-up; here it must match the window's
    // own context.
    EXPECT_EQ(cards::system_font_height(), normal.tmHeight) << "the line unit comes from the real font";
    EXPECT_EQ(windows::library().character_height, normal.tmHeight);
}

TEST_F(FontsTest, FontHandlesFromRecordsAndTheSystemFont)
{
    uint32_t colour = 0;
    HFONT system = GETTAVFONTHANDLE(nullptr, &colour);
    EXPECT_EQ(system, GET_HSYSTEM_FONT());
    EXPECT_EQ(colour, 0xFF000000u);
    DELTAVFONTHANDLE(system);
    HDC dc = GetDC(window());
    EXPECT_NE(SelectObject(dc, GET_HSYSTEM_FONT()), 0) << "deleting the system font's handle did nothing";
    ReleaseDC(window(), dc);

    // 54 bytes from TAVALLOC, so the record passes the registered-memory size check.
    auto* record = static_cast<uint8_t*>(TAVALLOC(54));
    LOGFONT font {};
    font.lfHeight = 30;
    std::strcpy(font.lfFaceName, "MS Sans Serif");
    std::memcpy(record, &font, sizeof font);
    // Colour bytes 10, 20 and 30 with a zero fourth byte, read back little-endian as 0x00302010.
    record[50] = 0x10, record[51] = 0x20, record[52] = 0x30, record[53] = 0;
    HFONT made = GETTAVFONTHANDLE(record, &colour);
    EXPECT_NE(made, GET_HSYSTEM_FONT());
    EXPECT_EQ(colour, 0x00302010u);
    DELTAVFONTHANDLE(made);
    // A type of 0 means the handle no longer names an object.
    EXPECT_EQ(GetObjectType(made), 0) << "a made font is deleted";
    TAVDEALLOC(record);
}

// Fills an 8 x 8 bitmap compatible with the screen with the brush and reads one pixel, masked to
// its 24 colour bits.
COLORREF brush_pixel(HBRUSH brush, int16_t x, int16_t y)
{
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(0, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r { 0, 0, 8, 8 };
    FillRect(dc, &r, brush);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return c & 0xFFFFFF;
}

TEST_F(FontsTest, SolidAndPatternBrushesFromColourSets)
{
    uint8_t white[16];
    std::memset(white, 0xFF, sizeof white);
    HBRUSH w = CREATECOLORBRUSH(white);
    EXPECT_EQ(brush_pixel(w, 3, 3), 0xFFFFFFu);
    DeleteObject(w);

    uint8_t red[16];
    std::memset(red, 0xFF, sizeof red);
    // Foreground bytes are blue, green, red, so 00 00 FF is red; the other bytes stay 0xFF, which
    // keeps the set solid.
    red[1] = 0x00, red[2] = 0x00, red[3] = 0xFF;
    HBRUSH r = CREATECOLORBRUSH(red);
    EXPECT_EQ(brush_pixel(r, 5, 1), 0x0000FFu) << "blue, green, red: solid red";
    DeleteObject(r);

    // Byte 4 is 0, so the brush is not solid: foreground black, background white, every row 0xAA.
    // Columns 0, 2, 4 and 6 take the foreground and the odd columns the background, on any row.
    uint8_t stripes[16] = { 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA };
    HBRUSH s = CREATECOLORBRUSH(stripes);
    ASSERT_NE(s, 0);
    for (int16_t y : { int16_t { 0 }, int16_t { 5 } }) {
        EXPECT_EQ(brush_pixel(s, 0, y), 0x000000u) << "the leftmost column is black";
        EXPECT_EQ(brush_pixel(s, 1, y), 0xFFFFFFu);
        EXPECT_EQ(brush_pixel(s, 6, y), 0x000000u);
        EXPECT_EQ(brush_pixel(s, 7, y), 0xFFFFFFu);
    }
    DeleteObject(s);
    EXPECT_EQ(CREATECOLORBRUSH(nullptr), 0);
}

TEST_F(FontsTest, ACaptionWithoutTextIsFilledAndNothingMore)
{
    // A 200-pixel-wide child with a thin border and no text.
    HWND child
        = CreateWindow("TavCWTest", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 200, 100, window(), 0, 0, nullptr);
    DRAWCHILDWINDOWBORDER(child, 1);
    RECT r {};
    GetWindowRect(child, &r);
    int16_t button = static_cast<int16_t>(GetSystemMetrics(SM_CXSIZE) + 1);
    // A row two pixels under the top border, inside the bar.
    int16_t y = static_cast<int16_t>(r.top + GetSystemMetrics(SM_CYBORDER) + 2);
    COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
    // Swaps red and blue so that a COLORREF compares with the values user::screen_pixel gives.
    auto rgb = [](COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    // Samples every seventh pixel between one button's room at the left and two at the right.
    for (int x = r.left + 1 + button; x < r.right - 2 * button - 1; x += 7)
        EXPECT_EQ(user::screen_pixel(x, y), rgb(caption)) << x;

    // With a text, the text is written in the caption-text colour in the middle of the bar.
    SetWindowText(child, "Game");
    DRAWCHILDWINDOWBORDER(child, 0);
    COLORREF inactive = rgb(GetSysColor(COLOR_INACTIVECAPTION));
    COLORREF text = rgb(GetSysColor(COLOR_INACTIVECAPTIONTEXT));
    // This is the window's middle; the bar's middle lies about half a button further left, well
    // inside the 40-pixel allowance.
    int bar_height = GetSystemMetrics(SM_CYSIZE), middle = (r.left + r.right) / 2;
    int text_pixels = 0, fill_pixels = 0;
    for (int yy = r.top + 1; yy < r.top + 1 + bar_height; ++yy)
        for (int x = r.left + button + 1; x < r.right - 2 * button - 1; ++x) {
            uint32_t p = user::screen_pixel(x, yy);
            if (p == text && std::abs(x - middle) < 40)
                ++text_pixels;
            fill_pixels += p == inactive;
        }
    // Enough text-coloured pixels near the middle show that the title was drawn, and more fill
    // than text shows that the rest of the bar was filled.
    EXPECT_GT(text_pixels, 10);
    EXPECT_GT(fill_pixels, text_pixels);
}

TEST_F(FontsTest, TheCardWindowRoutinesAreExportedByName)
{
    HINSTANCE tavlib = cardfile::tavlib_instance();
    // The lower-case name must resolve as well.
    for (const char* name : { "DISPLAYCARD", "displaycard", "DEACTIVATECARD", "PROCESSCARDOBJECT", "DRAWCARDOBJECT",
             "GET_CHOSEN_LINK", "CHECKSUBCLASSPROC", "ADDDISPLAYTEXTOBJECT", "DRAWWINDOWOBJECTS", "CENTERCOORDINATES",
             "GET_HSYSTEM_FONT", "CREATECOLORBRUSH", "SET_FILE_FONT", "INITCARDPROCS" })
        EXPECT_NE(GetProcAddress(tavlib, name), 0u) << name;
    // The DISPLAYCARD export must be the very function the run time links against.
    EXPECT_EQ(
        kernel::proc_of<void*(uint16_t, uint16_t, void*, uintptr_t, HWND, HDC)>(GetProcAddress(tavlib, "DISPLAYCARD")),
        &DISPLAYCARD);
    EXPECT_EQ(GetProcAddress(tavlib, "DISPLAY_CARD"), 0u);
    const kernel::ModuleInfo* info = kernel::module_info(tavlib);
    ASSERT_NE(info, nullptr);
    // No faults in the module's name table means each name binds to a single entry.
    EXPECT_EQ(kernel::module_table_faults(*info), std::vector<std::string> {}) << "names bind without ambiguity";
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

TEST_F(FontsTest, ShutDownDeletesTheFontsAndWithdrawsTheFontFileAndTheNextUseStartsAgain)
{
    HFONT before = GET_HSYSTEM_FONT();
    ASSERT_NE(before, 0);
    // After shut_down the old handle is gone and the font file is withdrawn, so removing it again
    // fails.
    windows::shut_down();
    EXPECT_EQ(GetObjectType(before), 0) << "the system font is deleted";
    EXPECT_FALSE(RemoveFontResource("TAVSYS.FON")) << "the font file was withdrawn";
    // The next call runs the start-up again and gives a new, live font.
    HFONT after = GET_HSYSTEM_FONT();
    EXPECT_NE(after, 0);
    EXPECT_NE(GetObjectType(after), 0);
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// A cardfile's bytes with font records in both stored forms, opened as the cardfile handle opens it.
class FileFontTest : public FontsTest {
protected:
    // Writes a 400-byte file with four cases: a record stored directly at 100, one behind a marker
    // for 200, none at 300, and one cut off at 396. It then opens the file through the DOS file
    // calls.
    void SetUp() override
    {
        FontsTest::SetUp();
        char name[] = "/tmp/dravikfontXXXXXX";
        int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        m_path = name;
        std::vector<uint8_t> bytes(400, 0);
        // At 100: length word and the marker 0xFFFF, the record right behind.
        put_u16(bytes.data() + 100, 60);
        put_u16(bytes.data() + 102, 0xFFFF);
        // Byte 0 of each record and the face name at offset 18 of the 50-byte logical font tell
        // the two records apart.
        bytes[104] = 11;
        std::memcpy(bytes.data() + 104 + 18, "Direct", 7);
        // At 200: a length of 80 and no marker; the marker lies at 200 + 80 - 44, the record behind it.
        put_u16(bytes.data() + 200, 80);
        // A second word other than 0xFFFF sends the reader on to the marker at 236.
        put_u16(bytes.data() + 202, 1);
        put_u16(bytes.data() + 236, 0xFFFF);
        bytes[238] = 22;
        std::memcpy(bytes.data() + 238 + 18, "Behind", 7);
        // At 300: neither.
        put_u16(bytes.data() + 300, 80);
        // At 396: the marker, but the file ends before the record.
        put_u16(bytes.data() + 396, 60);
        // The record would begin at 400, the end of the file, so the 54-byte read falls short.
        put_u16(bytes.data() + 398, 0xFFFF);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        // The DOS file calls take a drive letter and backslashes.
        std::string dos = "C:" + m_path;
        std::replace(dos.begin(), dos.end(), '/', '\\');
        m_handle = static_cast<uint8_t*>(TAVALLOC(120));
        HFILE file = _lopen(dos.c_str(), 0);
        ASSERT_GT(file, 0);
        // The file word sits at offset 0 of the 120-byte handle block.
        put_u16(m_handle, static_cast<uint16_t>(file));
    }
    void TearDown() override
    {
        _lclose(static_cast<HFILE>(get_u16(m_handle)));
        TAVDEALLOC(m_handle);
        ::unlink(m_path.c_str());
        FontsTest::TearDown();
    }
    uint8_t* m_handle = nullptr;

private:
    std::string m_path;
};

TEST_F(FileFontTest, FontRecordsAreReadInBothStoredForms)
{
    auto* direct = static_cast<uint8_t*>(SET_FILE_FONT(100, m_handle));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct[0], 11);
    EXPECT_STREQ(reinterpret_cast<char*>(direct + 18), "Direct");
    auto* behind = static_cast<uint8_t*>(SET_FILE_FONT(200, m_handle));
    // The second call returns the same buffer, so the first record is gone.
    ASSERT_EQ(behind, direct) << "one buffer, overwritten by each call";
    EXPECT_EQ(behind[0], 22);
    EXPECT_STREQ(reinterpret_cast<char*>(behind + 18), "Behind");
    // At 300 the second word is 0 and the word at 336 is also 0, so no marker is found.
    EXPECT_EQ(SET_FILE_FONT(300, m_handle), nullptr) << "no marker: no font record";
    EXPECT_EQ(SET_FILE_FONT(396, m_handle), nullptr) << "a record cut off by the end of the file";
    EXPECT_EQ(SET_FILE_FONT(100, nullptr), nullptr);
    EXPECT_EQ(SET_FILE_FONT(100, reinterpret_cast<void*>(UINTPTR_MAX)), nullptr);
    uint8_t* closed = static_cast<uint8_t*>(TAVALLOC(120));
    put_u16(closed, 0xFFFF);
    EXPECT_EQ(SET_FILE_FONT(100, closed), nullptr);
    TAVDEALLOC(closed);
}

} // namespace
} // namespace windows_test
