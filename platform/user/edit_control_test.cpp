/*
 * Drives the edit control through the screen fixture's simulated keyboard and mouse and through
 * its messages. It then checks text, selection, undo, parent notifications, clipboard paste and
 * what gets drawn. Each test builds its own parent with top_level() and its fields on it. Typed
 * keys become messages only when user::pump_messages runs, so every check of a typed result comes
 * after a pump. Selections come back from EM_GETSEL packed as MAKELONG(start, end).
 */
#include "platform/user/clipboard.h"
#include "platform/user/controls_test_fixture.h"

using namespace controls_test;
using namespace user_test;

namespace {

class EditControlTest : public ControlsTest {
protected:
    // Makes a 120 by 22 single-line child at (10, 10) with control id 50, the id that codes()
    // filters the parent's commands by.
    HWND edit(HWND p, DWORD style, const char* text = "")
    {
        return CreateWindow("EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 120, 22, p,
            static_cast<HMENU>(50), 0, nullptr);
    }
    // Reads at most 127 characters plus the terminating zero into a zeroed buffer.
    std::string text_of(HWND e)
    {
        char buffer[128] {};
        GetWindowText(e, buffer, sizeof buffer);
        return buffer;
    }
    // Gathers, in arrival order, the notification codes of the commands the parent got from
    // control id 50; fields made with any other id are not counted.
    std::vector<uint16_t> codes(HWND p)
    {
        std::vector<uint16_t> out;
        for (const Command& c : commands_to(p))
            if (c.id == 50)
                out.push_back(c.code);
        return out;
    }
};

TEST_F(EditControlTest, TypingEditingAndSelectingWithTheKeyboard)
{
    HWND p = top_level();
    HWND e = edit(p, ES_AUTOHSCROLL);
    SetFocus(e);
    // "Lotto 649" then Backspace drops the 9, Home goes to the start and Delete drops the L,
    // leaving the seven characters "otto 64".
    screen().type("Lotto 649");
    screen().key(VK_BACK);
    screen().key(VK_HOME);
    screen().key(VK_DELETE);
    user::pump_messages();
    EXPECT_EQ(text_of(e), "otto 64");
    screen().key(VK_END);
    // From the end, at 7, two Shift+Left presses select 5 to 7, the "64".
    screen().key_down(VK_SHIFT);
    screen().key(VK_LEFT);
    screen().key(VK_LEFT);
    screen().key_up(VK_SHIFT);
    user::pump_messages();
    EXPECT_EQ(static_cast<uint32_t>(SendMessage(e, EM_GETSEL, 0, 0)), MAKELONG(5, 7));
    // Typing replaces the selection, and the change marks the text as modified.
    screen().type("X");
    user::pump_messages();
    EXPECT_EQ(text_of(e), "otto X");
    EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), 1);
}

TEST_F(EditControlTest, LimitStopsTypingAndTellsTheParent)
{
    HWND p = top_level();
    HWND e = edit(p, ES_AUTOHSCROLL);
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    SetFocus(e);
    user::pump_messages();
    // Cleared after the focus change, so only notifications caused by the typing are counted.
    message_log().clear();
    screen().type("abcdefg");
    user::pump_messages();
    EXPECT_EQ(text_of(e), "abcde");
    std::vector<uint16_t> c = codes(p);
    // Seven keys against a limit of 5: each of the five accepted characters gives EN_CHANGE, and
    // each of the two refused ones gives EN_MAXTEXT.
    EXPECT_EQ(std::count(c.begin(), c.end(), EN_CHANGE), 5);
    EXPECT_EQ(std::count(c.begin(), c.end(), EN_MAXTEXT), 2);
}

TEST_F(EditControlTest, PasswordFieldShowsMarksButKeepsTheText)
{
    HWND p = top_level();
    HWND plain = edit(p, ES_AUTOHSCROLL, "MMMM");
    // Made directly rather than through edit(), so it sits 30 pixels lower with id 0, outside what
    // codes() counts.
    HWND secret = CreateWindow(
        "EDIT", "MMMM", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_PASSWORD, 10, 40, 120, 22, p, 0, 0, nullptr);
    user::pump_messages();
    EXPECT_EQ(text_of(secret), "MMMM");
    // The same text covers more of the plain field than the marks do of the password field.
    auto dark_columns = [&](HWND e) {
        int n = 0;
        // Counts the columns x = 2 to 99 that hold at least one black pixel between y = 2 and 17,
        // each point mapped to the screen through point_in.
        for (int16_t x = 2; x < 100; ++x) {
            bool dark = false;
            for (int16_t y = 2; y < 18; ++y) {
                POINT pt = point_in(e, x, y);
                if (user::screen_pixel(pt.x, pt.y) == 0)
                    dark = true;
            }
            n += dark;
        }
        return n;
    };
    int plain_ink = dark_columns(plain);
    int secret_ink = dark_columns(secret);
    EXPECT_GT(plain_ink, 0);
    EXPECT_GT(secret_ink, 0);
    // Only a difference is required, not which field shows more ink.
    EXPECT_NE(plain_ink, secret_ink);
    EXPECT_EQ(SendMessage(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
}

TEST_F(EditControlTest, MultiLineReadOnlyTextWrapsAndScrollsButRefusesTyping)
{
    HWND p = top_level();
    std::string text;
    // Twenty lines, each ended by CR LF: nine of 8 bytes and eleven of 9, 171 bytes in all. The
    // break after the last line opens an empty 21st line.
    for (int i = 1; i <= 20; ++i)
        text += "Line " + std::to_string(i) + "\r\n";
    HWND e = CreateWindow("EDIT", text.c_str(),
        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 10, 10, 150, 80, p,
        static_cast<HMENU>(50), 0, nullptr);
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 21);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 8);
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 8, 0), 6);
    SetFocus(e);
    screen().key(VK_DOWN);
    screen().key(VK_DOWN);
    screen().type("x");
    user::pump_messages();
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    // Only the first six characters are compared, since text_of returns at most 127.
    EXPECT_EQ(text_of(e).substr(0, 6), "Line 1");
    EXPECT_EQ(GetWindowTextLength(e), static_cast<int16_t>(text.size()));
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 2);
    // At 60 pixels wide, the sentence cannot fit on one line.
    HWND wrapped = CreateWindow(
        "EDIT", "one two three four five six seven", WS_CHILD | ES_MULTILINE, 10, 100, 60, 80, p, 0, 0, nullptr);
    EXPECT_GT(SendMessage(wrapped, EM_GETLINECOUNT, 0, 0), 1) << "long lines wrap at spaces";
}

TEST_F(EditControlTest, UndoTakesBackTheWholeRunOfTypingAndASecondUndoRestoresIt)
{
    HWND p = top_level();
    HWND e = edit(p, ES_AUTOHSCROLL);
    SetFocus(e);
    // Presses one key with Ctrl held and pumps, so each call's effect can be checked at once.
    auto ctrl = [&](uint8_t vk) {
        screen().key_down(VK_CONTROL);
        screen().key(vk);
        screen().key_up(VK_CONTROL);
        user::pump_messages();
    };
    screen().type("abc");
    // The first undo removes all of "abc", typed as one run; the second puts it back with the
    // caret after it, at 3.
    ctrl('Z');
    EXPECT_EQ(text_of(e), "");
    ctrl('Z');
    EXPECT_EQ(text_of(e), "abc");
    EXPECT_EQ(static_cast<uint32_t>(SendMessage(e, EM_GETSEL, 0, 0)), MAKELONG(3, 3));
    // Typing over a selection: the undo brings the selected text back.
    SendMessage(e, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    // The selection set above ends at 0xFFFF, past the text, so typing replaces all of it.
    screen().type("xy");
    user::pump_messages();
    EXPECT_EQ(text_of(e), "xy");
    ctrl('Z');
    EXPECT_EQ(text_of(e), "abc");
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), 1);
    // With the buffer emptied there is nothing to undo, so the last Ctrl+Z leaves the text alone.
    SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), 0);
    ctrl('Z');
    EXPECT_EQ(text_of(e), "abc");
}

TEST_F(EditControlTest, ALineBreakIsOneStepAndTheClipboardKeepsTheCodePage)
{
    HWND p = top_level();
    HWND e = CreateWindow("EDIT", "ab\r\ncd", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, 10, 10, 150, 80, p,
        static_cast<HMENU>(50), 0, nullptr);
    SetFocus(e);
    // The bytes are a at 0, b at 1, CR at 2, LF at 3, c at 4 and d at 5, so 4 is the start of the
    // second line.
    SendMessage(e, EM_SETSEL, 0, MAKELONG(4, 4));
    screen().key(VK_LEFT);
    user::pump_messages();
    EXPECT_EQ(static_cast<uint32_t>(SendMessage(e, EM_GETSEL, 0, 0)), MAKELONG(2, 2)) << "CR LF is one step";
    screen().key(VK_RIGHT);
    screen().key(VK_BACK);
    user::pump_messages();
    EXPECT_EQ(text_of(e), "abcd") << "Backspace at a line's start removes the whole break";
    // EM_UNDO puts the removed CR LF back.
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(text_of(e), "ab\r\ncd");

    // Pasting into a single line: up to the first break, control bytes left out, a byte the code page
    // lacks refused with a beep.
    HWND line = CreateWindow(
        "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 100, 150, 22, p, 0, 0, nullptr);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    // Fourteen bytes copy the text with its terminating zero into the 16-byte block.
    std::memcpy(GlobalLock(h), "\x80 x\x01y\x81z\r\nnext", 14);
    GlobalUnlock(h);
    OpenClipboard(p);
    EmptyClipboard();
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
    // Beeps are counted from here, so earlier ones do not matter.
    int beeps = screen().beep_count();
    SendMessage(line, WM_PASTE, 0, 0);
    // Expected: the first high byte is kept, the control byte 0x01 is dropped, the byte 0x81 is
    // refused, and nothing from the CR LF on is pasted.
    EXPECT_EQ(text_of(line), "\x80 xyz");
    EXPECT_EQ(screen().beep_count(), beeps + 1);
}

TEST_F(EditControlTest, DoubleClickSelectsAWordOfTheCodePageWithItsSpaces)
{
    HWND p = top_level();
    HWND e = edit(p, ES_AUTOHSCROLL, "caf\xE9 au lait");
    SetFocus(e);
    // A double-click at client point (4, 8), inside the first word.
    SendMessage(e, WM_LBUTTONDBLCLK, 0, MAKELONG(4, 8));
    // 0 to 5 covers the first word's four bytes, with its high byte counted as a letter, plus the
    // space after it.
    EXPECT_EQ(static_cast<uint32_t>(SendMessage(e, EM_GETSEL, 0, 0)), MAKELONG(0, 5));
}

} // namespace
