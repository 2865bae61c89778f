/*
 * Tests the dialog manager through the controls fixture: each test builds a dialog from the
 * resource-script text in kForm, drives it with keys queued on screen(), and pumps messages before
 * checking focus, check states and the commands the fixture records through dialog_commands().
 * modeless() gives a live dialog handle to inspect between steps. run_dialog() runs the modal
 * loop, so its keys must be queued before the call, and it returns the end code. Item text and
 * number conversion, dialog-unit mapping, the WH_MSGFILTER hook and disabling of the owner are
 * checked through the same template.
 */
#include "platform/user/controls_test_fixture.h"

using namespace controls_test;
using namespace user_test;

namespace {

// Radio buttons 103 to 105 form one group, opened by WS_GROUP on 103 and closed by WS_GROUP on the
// OK button. Only 103 carries WS_TABSTOP, so Tab enters the group once. The OK id is a placeholder
// that form() swaps for 1.
const char* const kForm = R"(
DIALOG 200 10, 10, 180, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE
CAPTION "Game"
FONT 8, "MS Sans Serif"
BEGIN
    LTEXT "&Name:", 100, 5, 5, 40, 10
    EDITTEXT 101, 50, 5, 80, 12, ES_AUTOHSCROLL
    AUTOCHECKBOX "&Bonus number", 102, 5, 22, 80, 10
    AUTORADIOBUTTON "Pick &5", 103, 5, 36, 50, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "Pick &6", 104, 5, 48, 50, 10
    AUTORADIOBUTTON "Pick &7", 105, 5, 60, 50, 10
    DEFPUSHBUTTON "OK", IDOK_PLACEHOLDER, 130, 80, 40, 14, WS_GROUP
    PUSHBUTTON "Cancel", 2, 85, 80, 40, 14
END
)";

std::string form()
{
    std::string s = kForm;
    // 16 is the placeholder's length, so exactly the name becomes "1". If the placeholder were
    // missing, find would give npos and replace would throw out_of_range.
    s.replace(s.find("IDOK_PLACEHOLDER"), 16, "1");
    return s;
}

class DialogTest : public ControlsTest { };

TEST_F(DialogTest, TabAndShiftTabFollowTheTabStopsInOrder)
{
    HWND dlg = modeless(form());
    ASSERT_NE(dlg, 0);
    pump_dialog(dlg);
    // The label 100 is no tab stop, so the edit control 101 is the first item to take the focus.
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101) << "the first tab stop has the focus";
    std::vector<int16_t> order;
    for (int i = 0; i < 5; ++i) {
        screen().key(VK_TAB);
        pump_dialog(dlg);
        order.push_back(GetDlgCtrlID(GetFocus()));
    }
    // Five Tabs from 101 visit 102, then 103 as the radio group's single stop, then 1 and 2, and
    // the fifth wraps back to 101.
    EXPECT_EQ(order, (std::vector<int16_t> { 102, 103, 1, 2, 101 }));
    screen().key_down(VK_SHIFT);
    screen().key(VK_TAB);
    screen().key_up(VK_SHIFT);
    pump_dialog(dlg);
    // Shift+Tab from 101 wraps backwards to the last tab stop, Cancel.
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 2);
}

TEST_F(DialogTest, ArrowsMoveWithinTheRadioGroupAndChooseTheButton)
{
    on_init() = [](HWND dlg) { CheckRadioButton(dlg, 103, 105, 103); };
    HWND dlg = modeless(form());
    SetFocus(GetDlgItem(dlg, 103));
    pump_dialog(dlg);
    std::vector<int16_t> checked;
    // From 103 the trace is Down to 104, Down to 105, Down wrapping to 103, then Up wrapping back
    // to 105. The loop records the single checked id after each key.
    for (uint8_t key : { VK_DOWN, VK_DOWN, VK_DOWN, VK_UP }) {
        screen().key(key);
        pump_dialog(dlg);
        for (int16_t id = 103; id <= 105; ++id)
            if (IsDlgButtonChecked(dlg, id))
                checked.push_back(id);
    }
    EXPECT_EQ(checked, (std::vector<int16_t> { 104, 105, 103, 105 })) << "one checked at a time, wrapping in the group";
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 105);
    screen().key(VK_TAB);
    pump_dialog(dlg);
    // Tab from inside the group skips its other buttons and goes to the next stop after it.
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1) << "Tab leaves the group";
}

TEST_F(DialogTest, EnterChoosesTheDefaultButtonOnceAndEscapeCancels)
{
    // Keys are queued before run_dialog because its modal loop consumes them; "Lotto" goes to the
    // focused edit and Enter chooses the default OK button.
    screen().type("Lotto");
    screen().key(VK_RETURN);
    EXPECT_EQ(run_dialog(form()), IDOK);
    ASSERT_EQ(dialog_commands().size(), 1u) << "exactly one click";
    EXPECT_EQ(dialog_commands()[0].code, BN_CLICKED);
    // The record is cleared so that the second run's single command can be checked by itself.
    dialog_commands().clear();
    screen().key(VK_ESCAPE);
    EXPECT_EQ(run_dialog(form()), IDCANCEL);
    ASSERT_EQ(dialog_commands().size(), 1u);
    EXPECT_EQ(dialog_commands()[0].id, static_cast<uint16_t>(IDCANCEL));
}

TEST_F(DialogTest, EnterOnAFocusedPushButtonChoosesThatButton)
{
    HWND dlg = modeless(form());
    SetFocus(GetDlgItem(dlg, 2));
    // WM_NEXTDLGCTL with a nonzero lParam names the control handle itself, so the dialog manager
    // sets the focus there and moves the default push-button look onto that button.
    SendMessage(dlg, WM_NEXTDLGCTL, GetDlgItem(dlg, 2), 1);
    pump_dialog(dlg);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, 2), GWL_STYLE) & BS_TYPEMASK, static_cast<LPARAM>(BS_DEFPUSHBUTTON))
        << "the focused push button looks like the default";
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, 1), GWL_STYLE) & BS_TYPEMASK, static_cast<LPARAM>(BS_PUSHBUTTON));
    // Enter now chooses the focused Cancel button (id 2) instead of the template's default OK.
    screen().key(VK_RETURN);
    pump_dialog(dlg);
    ASSERT_EQ(dialog_commands().size(), 1u);
    EXPECT_EQ(dialog_commands()[0].id, static_cast<uint16_t>(IDCANCEL));
}

TEST_F(DialogTest, AltLetterReachesTheItemWithThatAccessKey)
{
    HWND dlg = modeless(form());
    pump_dialog(dlg);
    screen().key_down(VK_MENU);
    // "&Bonus number" gives the check box the B key; because it is an auto check box, the key both
    // focuses and clicks it.
    screen().key('B');
    screen().key_up(VK_MENU);
    pump_dialog(dlg);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 102);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), BST_CHECKED) << "a check box is clicked by its key";
    screen().key_down(VK_MENU);
    screen().key('N');
    screen().key_up(VK_MENU);
    pump_dialog(dlg);
    // A static label takes no focus, so its N key passes the focus to the next item, the edit
    // control.
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101) << "a label's key reaches the item after it";
}

TEST_F(DialogTest, ItemTextsNumbersAndButtons)
{
    HWND dlg = modeless(form());
    // The value is signed, so -42 is passed through UINT and read back as a 16-bit signed number.
    SetDlgItemInt(dlg, 101, static_cast<UINT>(-42), 1);
    BOOL ok = 0;
    EXPECT_EQ(static_cast<int16_t>(GetDlgItemInt(dlg, 101, &ok, 1)), -42);
    EXPECT_TRUE(ok);
    struct Case {
        const char* text;
        BOOL is_signed;
        BOOL translated;
        UINT value;
    } cases[] = { { " 17 ", 0, 1, 17 }, { "65535", 0, 1, 65535 }, { "65536", 0, 0, 0 }, { "-1", 0, 0, 0 },
        { "32768", 1, 0, 0 }, { "12a", 1, 0, 0 }, { "", 0, 0, 0 } };
    for (const Case& c : cases) {
        SetDlgItemText(dlg, 101, c.text);
        EXPECT_EQ(GetDlgItemInt(dlg, 101, &ok, c.is_signed), c.value) << c.text;
        EXPECT_EQ(ok, c.translated) << c.text;
    }
    char buffer[8];
    SetDlgItemText(dlg, 101, "Selvora Lotto");
    // The 8-byte buffer holds 7 bytes of the longer text plus the terminator, and the count
    // excludes the terminator.
    EXPECT_EQ(GetDlgItemText(dlg, 101, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Selvora");
    CheckRadioButton(dlg, 103, 105, 104);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 104), BST_CHECKED);
    // A check query on the id 999, which the template lacks, gives 0.
    EXPECT_EQ(SendDlgItemMessage(dlg, 999, BM_GETCHECK, 0, 0), 0);
}

TEST_F(DialogTest, DialogUnitsComeFromTheDialogFont)
{
    HWND dlg = modeless(form());
    RECT r { 0, 0, 4, 8 };
    // Mapping a 4-by-8 rectangle gives, in pixels, one average character width and one character
    // height of the dialog font. Every template size scales by these two values.
    MapDialogRect(dlg, &r);
    RECT edit;
    GetWindowRect(GetDlgItem(dlg, 101), &edit);
    // The edit's 80 horizontal units are 80/4 of the mapped width; its 12 vertical units are 12/8
    // of the mapped height.
    EXPECT_EQ(edit.right - edit.left, 80 * r.right / 4);
    EXPECT_EQ(edit.bottom - edit.top, 12 * r.bottom / 8);
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, 180 * r.right / 4);
    EXPECT_GT(r.right, 3);
    EXPECT_GT(r.bottom, 10);
}

TEST_F(DialogTest, TheMessageFilterHookSeesTheModalLoopsMessages)
{
    // The vector is static because a hook must be a captureless lambda that converts to a function
    // pointer.
    static std::vector<int16_t> codes;
    codes.clear();
    HHOOK hook = SetWindowsHookEx(
        WH_MSGFILTER,
        [](int16_t code, WPARAM, MSG* msg) -> LRESULT {
            if (msg->message == WM_KEYDOWN)
                codes.push_back(code);
            return 0;
        },
        0, 0);
    screen().key(VK_ESCAPE);
    EXPECT_EQ(run_dialog(form()), IDCANCEL);
    UnhookWindowsHookEx(hook);
    // Escape is the only key, so exactly one WM_KEYDOWN reaches the hook, with the dialog-box
    // code.
    EXPECT_EQ(codes, (std::vector<int16_t> { MSGF_DIALOGBOX }));
}

TEST_F(DialogTest, ModalDialogDisablesItsOwnerUntilItEnds)
{
    static HWND owner = 0;
    // This starts as 1, so the test also fails if the hook is never called during the loop.
    static BOOL enabled_during = 1;
    owner = top_level();
    HHOOK hook = SetWindowsHookEx(
        WH_MSGFILTER,
        [](int16_t, WPARAM, MSG*) -> LRESULT {
            enabled_during = IsWindowEnabled(owner);
            return 0;
        },
        0, 0);
    screen().key(VK_ESCAPE);
    EXPECT_EQ(run_dialog(form(), owner), IDCANCEL);
    UnhookWindowsHookEx(hook);
    EXPECT_FALSE(enabled_during);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // "#32770" is the dialog window class, so finding no window captioned "Game" means the dialog
    // was destroyed.
    EXPECT_EQ(FindWindow("#32770", "Game"), 0) << "the dialog is gone";
}

} // namespace
