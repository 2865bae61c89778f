/*
 * Tests of the clipboard through its public calls, each on the fixture's top-level window,
 * including an edit control's cut, copy and paste. TearDown opens the clipboard with no window and
 * empties it, so every test starts with an empty store and any blocks and bitmaps a test left
 * there are freed or deleted. text_block makes a moveable global block holding a string and its
 * terminating zero, for handing to SetClipboardData, which owns it from then on. clipboard_text
 * opens the clipboard with no window, reads CF_TEXT, closes it again, and gives "<not open>" when
 * the open is refused, so a test that forgets to close shows up in its comparisons.
 */
#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls_test_fixture.h"

using namespace controls_test;
using namespace user_test;

namespace {

class ClipboardTest : public ControlsTest {
protected:
    void TearDown() override
    {
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
        ControlsTest::TearDown();
    }
    HGLOBAL text_block(const char* text)
    {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(text) + 1));
        std::memcpy(GlobalLock(h), text, std::strlen(text) + 1);
        GlobalUnlock(h);
        return h;
    }
    std::string clipboard_text()
    {
        std::string out;
        if (!OpenClipboard(0))
            return "<not open>";
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            out = static_cast<const char*>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return out;
    }
};

TEST_F(ClipboardTest, TextBitmapsAndRegisteredFormats)
{
    HWND w = top_level();
    // Putting data with the clipboard closed is refused, since nothing promised is waiting to be
    // filled.
    EXPECT_EQ(SetClipboardData(CF_TEXT, text_block("x")), 0) << "the clipboard must be open";
    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_FALSE(OpenClipboard(w)) << "one opener at a time";
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), w);
    SetClipboardData(CF_TEXT, text_block("6 13 22 31 40 45"));
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
    SetClipboardData(CF_BITMAP, bitmap);
    UINT mine = RegisterClipboardFormat("Dravik Bets");
    EXPECT_GE(mine, 0xC000);
    EXPECT_EQ(RegisterClipboardFormat("DRAVIK BETS"), mine);
    SetClipboardData(mine, text_block("bets"));
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(mine));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    // Text, the bitmap and the registered format: three entries.
    EXPECT_EQ(CountClipboardFormats(), 3);
    EXPECT_EQ(clipboard_text(), "6 13 22 31 40 45");
    char name[32];
    // The length of the name as first registered, in the case it was given then.
    EXPECT_EQ(GetClipboardFormatName(mine, name, sizeof name), 11);
    EXPECT_STREQ(name, "Dravik Bets");
    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);
    // Formats enumerate in the order they were put.
    EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), CF_BITMAP);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(CountClipboardFormats(), 0);
    // After emptying, the bitmap handle no longer names a GDI object.
    EXPECT_EQ(GetObjectType(bitmap), 0) << "emptying deletes the bitmap it held";
}

TEST_F(ClipboardTest, PromisedDataIsAskedOfTheOwnerWhenRead)
{
    HWND w = top_level();
    // The owner fills the promise when asked; the clipboard is open at that moment, held by
    // clipboard_text.
    reactions()[w] = [this](HWND, UINT m, WPARAM format, LPARAM, LRESULT&) {
        if (m == WM_RENDERFORMAT && format == CF_TEXT)
            SetClipboardData(CF_TEXT, text_block("rendered"));
        return m == WM_RENDERFORMAT;
    };
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    // A null handle leaves a promise of CF_TEXT owned by w.
    SetClipboardData(CF_TEXT, 0);
    CloseClipboard();
    EXPECT_EQ(clipboard_text(), "rendered");
}

TEST_F(ClipboardTest, EditControlCopiesCutsAndPastesThroughTheClipboard)
{
    HWND p = top_level();
    HWND e = CreateWindow("EDIT", "Pick 6 game", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 20, p,
        static_cast<HMENU>(1), 0, nullptr);
    // Selects the first six characters.
    SendMessage(e, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(0, 6)));
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(clipboard_text(), "Pick 6");
    char text[32];
    GetWindowText(e, text, sizeof text);
    EXPECT_STREQ(text, " game");
    // An empty selection at the end of " game", which is five characters long.
    SendMessage(e, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(5, 5)));
    SendMessage(e, WM_PASTE, 0, 0);
    GetWindowText(e, text, sizeof text);
    EXPECT_STREQ(text, " gamePick 6");
    HWND secret
        = CreateWindow("EDIT", "hidden", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 10, 40, 200, 20, p, 0, 0, nullptr);
    SendMessage(secret, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(0, 0xFFFF)));
    SendMessage(secret, WM_COPY, 0, 0);
    // The copy from the password field leaves the earlier cut text on the clipboard.
    EXPECT_EQ(clipboard_text(), "Pick 6") << "a password field never gives its text away";
}

} // namespace
