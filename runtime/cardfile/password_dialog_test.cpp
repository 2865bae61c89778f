// The password dialog in the open sequence, driven by keys on the headless screen.
#include "platform/backend/headless.h"
#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/cardfile/password_scramble.h"
#include "runtime/cardfile/screen_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cardfile {
namespace {

// Keys are queued on the headless screen before each open, so the password dialog reads them once
// its message loop runs.
class PasswordDialogTest : public ScreenCardfileTest {
protected:
    // A closed cardfile of one card, protected with the passwords of levels 3, 2, 1 and 0.
    void make_protected(std::array<const char*, 4> passwords)
    {
        void* h = new_handle();
        ASSERT_EQ(open(h, 257, "C:\\SAFE.CRD"), 1);
        ASSERT_EQ(add(h, 1, "secret"), 1);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
        auto bytes = host_bytes("SAFE.CRD");
        // The password block follows the header table. Entry i lies 16 bytes after entry i-1, so
        // passwords[0] is stored where it grants level 3.
        uint32_t block = get_u32(bytes, kHeaderTableOffset) + password_block_offset({ 1, 0, 0 });
        for (size_t i = 0; i < 4; ++i) {
            ScrambledPassword s = scramble_password(passwords[i], password_key());
            std::copy(s.begin(), s.end(), bytes.begin() + block + static_cast<long>(16 * i));
        }
        // Without this flag the open would not ask for a password at all.
        put_u16(bytes, kHeaderFlags, static_cast<uint16_t>(get_u16(bytes, kHeaderFlags) | kFlagProtected));
        std::ofstream(host("SAFE.CRD"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Types a password and presses Enter in the dialog.
    void enter(const std::string& typed)
    {
        screen().type(typed);
        screen().key(VK_RETURN);
    }

    // Opens the protected cardfile while the queued keys answer the dialog; the status and the level.
    std::pair<uint8_t, int> open_protected()
    {
        void* h = new_handle();
        uint8_t status = open(h, 257, "C:\\SAFE.CRD");
        // A refused open (status 7 in these tests) has no handle to read, so its level is reported
        // as -1.
        int level = status == 1 ? HandleView(h).access_level() : -1;
        // Closing here keeps each open in a test independent of the one before.
        if (status == 1)
            op(CLOSE_CARDFILE, h);
        return { status, level };
    }
};

TEST_F(PasswordDialogTest, EmptyLevelZeroEntryOpensAtLevelZeroFromAnEmptyField)
{
    make_protected({ "Boss", "Clerk", "Adder", "" });
    std::string field = "<not seen>";
    // The handler does nothing until the dialog exists. It then records the field once, presses
    // Enter and removes itself. An empty field scrambles to zeros and matches the empty level-0
    // entry.
    screen().set_idle_handler([&]() {
        HWND dlg = FindWindow("#32770", "Enter the Password");
        if (!dlg)
            return false;
        char text[32] {};
        GetDlgItemText(dlg, kPasswordField, text, sizeof text);
        field = text;
        backend::HeadlessBackend& s = screen();
        s.key(VK_RETURN);
        s.set_idle_handler(nullptr);
        return true;
    });
    EXPECT_EQ(open_protected(), std::make_pair(uint8_t { 1 }, 0));
    EXPECT_EQ(field, "");
}

TEST_F(PasswordDialogTest, PasswordsGrantTheirLevelsTheEarlierEntryFirst)
{
    // "same" is in entries 0 and 2, so it must grant 3. "Clerk   " is trimmed to "Clerk", and "x"
    // is entry 3, which grants level 0.
    make_protected({ "same", "Clerk", "same", "x" });
    struct Case {
        const char* typed;
        int level;
    } cases[] = { { "same", 3 }, { "Clerk", 2 }, { "Clerk   ", 2 }, { "x", 0 } };
    for (const Case& c : cases) {
        enter(c.typed);
        EXPECT_EQ(open_protected(), std::make_pair(uint8_t { 1 }, c.level)) << c.typed;
    }
    EXPECT_EQ(screen().beep_count(), 0) << "no message for a right password";
}

TEST_F(PasswordDialogTest, LetterCaseMattersAndTheMessageOffersAnotherTry)
{
    make_protected({ "Boss", "Clerk", "Adder", "Reader" });
    // The lower-case try is wrong, which uses one try and shows the stop-icon message.
    enter("boss");           // wrong: the message box comes
    screen().key(VK_RETURN); // its OK: try again
    enter("Boss");
    EXPECT_EQ(open_protected(), std::make_pair(uint8_t { 1 }, 3));
    EXPECT_EQ(screen().beep_count(), 1);
    EXPECT_EQ(screen().last_beep(), MB_ICONSTOP);
}

TEST_F(PasswordDialogTest, FourthWrongTryClosesWithoutAMessage)
{
    make_protected({ "Boss", "Clerk", "Adder", "Reader" });
    // The dialog starts with 3 further tries. Each of these failures takes one and shows a
    // message, leaving 0, so the fourth failure ends the dialog with 0 and no message.
    for (int i = 0; i < 3; ++i) {
        enter("wrong");
        screen().key(VK_RETURN);
    }
    enter("wrong");
    // Anything after the fourth try would be typed into a dialog that is no longer there.
    EXPECT_EQ(open_protected().first, 7);
    EXPECT_EQ(screen().beep_count(), 3) << "a message after each of the first three failures only";
    // A refused open leaves the user count in the header at zero.
    EXPECT_EQ(header_u16("SAFE.CRD", kHeaderFlags) & kFlagUserCountMask, 0);
}

TEST_F(PasswordDialogTest, CancelRefusesTheOpenAndLeavesTheUserCount)
{
    make_protected({ "Boss", "Clerk", "Adder", "Reader" });
    screen().type("Bo");
    // Escape is IDCANCEL, which ends the dialog before any password is checked.
    screen().key(VK_ESCAPE);
    EXPECT_EQ(open_protected().first, 7);
    EXPECT_EQ(header_u16("SAFE.CRD", kHeaderFlags) & kFlagUserCountMask, 0);
    EXPECT_FALSE(host_exists("SAFE.~CT"));
    // Cancel in the message box gives up as well.
    enter("nobody");
    // Escape in the message box is not IDOK, so the dialog ends with 0 after one message.
    screen().key(VK_ESCAPE);
    EXPECT_EQ(open_protected().first, 7);
    EXPECT_EQ(screen().beep_count(), 1);
}

TEST_F(PasswordDialogTest, DialogIsTheResourceTheRunTimeCarries)
{
    make_protected({ "Boss", "Clerk", "Adder", "Reader" });
    RECT client {};
    // Mapping this 4-by-8 rectangle gives the pixels of 4 horizontal and 8 vertical dialog units,
    // so the client size can be checked as 103 by 63 dialog units.
    RECT units { 0, 0, 4, 8 };
    int16_t limit = 0;
    screen().set_idle_handler([&]() {
        HWND dlg = FindWindow("#32770", "Enter the Password");
        if (!dlg)
            return false;
        GetClientRect(dlg, &client);
        MapDialogRect(dlg, &units);
        screen().type(std::string(20, 'a'));
        backend::HeadlessBackend& s = screen();
        // A second handler reads the field on a later idle, after the 20 typed keys have been
        // handled and cut to the 15-character limit.
        s.set_idle_handler([&, dlg]() {
            limit = static_cast<int16_t>(GetWindowTextLength(GetDlgItem(dlg, kPasswordField)));
            backend::HeadlessBackend& again = screen();
            again.key(VK_ESCAPE);
            again.set_idle_handler(nullptr);
            return true;
        });
        return true;
    });
    EXPECT_EQ(open_protected().first, 7);
    EXPECT_EQ(client.right, 103 * units.right / 4);
    EXPECT_EQ(client.bottom, 63 * units.bottom / 8);
    EXPECT_EQ(limit, 15) << "the field takes at most 15 characters";
}

TEST_F(PasswordDialogTest, ANestedOpenLeavesTheOuterDialogItsOwnPasswords)
{
    make_protected({ "Boss", "Clerk", "Adder", "Reader" });
    // While the outer dialog runs, F2 opens another protected cardfile, whose only password is "Inner".
    static std::array<uint8_t, 64> inner {};
    static std::optional<uint8_t> inner_level;
    inner.fill(0xEE);
    ScrambledPassword s = scramble_password("Inner", password_key());
    std::copy(s.begin(), s.end(), inner.begin());
    inner_level.reset();
    HHOOK hook = SetWindowsHookEx(
        WH_MSGFILTER,
        [](int16_t code, WPARAM, MSG* msg) -> LRESULT {
            // The filter sees messages in the dialog's own loop. F2 runs a second dialog inside
            // the first one, and returning 1 keeps the key from the outer dialog.
            if (code != MSGF_DIALOGBOX || msg->message != WM_KEYDOWN || msg->wParam != VK_F2)
                return 0;
            inner_level = ask_password_with_dialog(inner);
            return 1;
        },
        0, 0);
    enter("wrong");
    // The outer dialog now has 2 tries left; the nested dialog must not disturb this count or the
    // outer block.
    screen().key(VK_RETURN); // OK in the message: try again
    screen().key(VK_F2);
    // "Boss" is wrong for the inner block and gives the second message; "Inner" then matches entry
    // 0 and grants level 3.
    enter("Boss"); // the inner dialog refuses the outer password...
    screen().key(VK_RETURN);
    enter("Inner"); // ...and takes its own
    enter("Boss");  // the outer dialog still knows its passwords
    std::pair<uint8_t, int> outer = open_protected();
    // The hook is removed only after the outer open has returned, so it stays in place for the
    // whole key sequence.
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(inner_level, std::optional<uint8_t>(3));
    EXPECT_EQ(outer, std::make_pair(uint8_t { 1 }, 3));
    EXPECT_EQ(screen().beep_count(), 2);
}

} // namespace
} // namespace cardfile
