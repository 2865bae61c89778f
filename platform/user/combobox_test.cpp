/*
 * Drives drop-down and drop-down-list combo boxes with simulated keys and clicks, then checks
 * their dropped state, selection, text and the notification codes their parent receives. The
 * fixture builds a combo with four items, reads its text back, and filters the parent's WM_COMMAND
 * log down to the combo's identifier. Each test clears the message log after setup, so only the
 * codes from the steps under test are compared.
 */
#include "platform/user/controls_test_fixture.h"

using namespace controls_test;
using namespace user_test;

namespace {

class ComboBoxTest : public ControlsTest {
protected:
    HWND make_combo(HWND p, DWORD kind)
    {
        // The value 40 passed as the menu handle becomes the control's identifier, which codes()
        // filters on.
        HWND c = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | kind, 10, 10, 150, 120,
            p, static_cast<HMENU>(40), 0, nullptr);
        for (const char* t : { "Lotto 6/49", "Pick 3", "Pick 4", "Super 7" }) {
            // Each item is copied into a MessageBlock so CB_ADDSTRING gets a far pointer; the
            // extra byte carries the terminating zero.
            user::MessageBlock block(std::strlen(t) + 1);
            std::memcpy(block.data(), t, std::strlen(t) + 1);
            SendMessage(c, CB_ADDSTRING, 0, block.far());
        }
        return c;
    }
    std::string text_of(HWND c)
    {
        char buffer[64] {};
        GetWindowText(c, buffer, sizeof buffer);
        return buffer;
    }
    std::vector<uint16_t> codes(HWND p)
    {
        std::vector<uint16_t> out;
        for (const Command& c : commands_to(p))
            if (c.id == 40)
                out.push_back(c.code);
        return out;
    }
};

TEST_F(ComboBoxTest, F4AndAltDownOpenTheListAndTheEditPartsTextReadsBack)
{
    HWND p = top_level();
    HWND c = make_combo(p, CBS_DROPDOWN);
    SetFocus(c);
    user::pump_messages();
    // Clearing after focus is set leaves only the codes from F4 and Alt+Down for the comparison
    // below.
    message_log().clear();
    screen().key(VK_F4);
    user::pump_messages();
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 1);
    screen().key(VK_F4);
    user::pump_messages();
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 0);
    screen().key_down(VK_MENU);
    screen().key(VK_DOWN);
    screen().key_up(VK_MENU);
    user::pump_messages();
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 1);
    EXPECT_EQ(codes(p), (std::vector<uint16_t> { CBN_DROPDOWN, CBN_CLOSEUP, CBN_DROPDOWN }));
    // With no selection yet, the first Down picks row 0 and the second picks row 1, which Return
    // commits as "Pick 3".
    screen().key(VK_DOWN);
    screen().key(VK_DOWN);
    screen().key(VK_RETURN);
    user::pump_messages();
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(text_of(c), "Pick 3");
    message_log().clear();
    // Ending the selection at 0xFFFF selects the whole edit text, so the typed word replaces it
    // rather than being appended.
    SendMessage(c, CB_SETEDITSEL, 0, static_cast<LPARAM>(MAKELONG(0, 0xFFFF)));
    screen().type("Keno");
    user::pump_messages();
    EXPECT_EQ(text_of(c), "Keno") << "the edit part's text is the combo box's text";
    EXPECT_EQ(codes(p).back(), CBN_EDITCHANGE);
}

TEST_F(ComboBoxTest, DropDownListChoosesByKeysAndByClickingAnItem)
{
    HWND p = top_level();
    HWND c = make_combo(p, CBS_DROPDOWNLIST);
    SetFocus(c);
    user::pump_messages();
    message_log().clear();
    // With no selection, Down picks the first item and sends exactly one CBN_SELCHANGE.
    screen().key(VK_DOWN);
    user::pump_messages();
    EXPECT_EQ(text_of(c), "Lotto 6/49");
    EXPECT_EQ(codes(p), (std::vector<uint16_t> { CBN_SELCHANGE }));
    // Open with the mouse, then click the third item of the dropped list.
    click(centre_of(c));
    user::pump_messages();
    ASSERT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 1);
    RECT list_rect;
    SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, 0);
    RECT box;
    GetWindowRect(c, &box);
    int16_t row = static_cast<int16_t>(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
    (void)list_rect;
    // Aims at the middle of the third row, just below the box: with 16-pixel rows, y = bottom + 1
    // + 32 + 8.
    screen().click(static_cast<int16_t>(box.left + 20), static_cast<int16_t>(box.bottom + 1 + row * 2 + row / 2));
    user::pump_messages();
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(text_of(c), "Pick 4");
    EXPECT_EQ(codes(p).back(), CBN_SELCHANGE);
}

TEST_F(ComboBoxTest, FocusNotificationsUseTheComboCodes)
{
    HWND p = top_level();
    HWND c = make_combo(p, CBS_DROPDOWN);
    HWND other = child(p, 5, 10, 150, 50, 20);
    user::pump_messages();
    message_log().clear();
    SetFocus(c);
    SetFocus(other);
    user::pump_messages();
    // Focus moving in and out must arrive as CBN codes, not the edit part's EN codes.
    EXPECT_EQ(codes(p), (std::vector<uint16_t> { CBN_SETFOCUS, CBN_KILLFOCUS }));
}

} // namespace
