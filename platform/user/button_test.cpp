/*
 * Drives BUTTON controls through the fixture's simulated screen. Mouse and key input is fed to the
 * screen, messages are pumped, and then the test checks what the parent was told, the button's
 * state and the pixels on the screen. ButtonTest adds a top-level parent, a child-button factory
 * and a count of BN_CLICKED notifications.
 */
#include "platform/gdi/gdi.h"
#include "platform/user/controls_test_fixture.h"

using namespace controls_test;
using namespace user_test;

namespace {

class ButtonTest : public ControlsTest {
protected:
    HWND parent() { return top_level("Buttons", 20, 20, 300, 200); }
    HWND button(HWND p, UINT id, DWORD kind, int16_t x = 20, int16_t y = 20)
    {
        // Each button is 80 by 24 pixels, visible, a tab stop and labelled "Push"; its control
        // identifier travels in the menu argument.
        return CreateWindow("BUTTON", "Push", WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, x, y, 80, 24, p,
            static_cast<HMENU>(id), 0, nullptr);
    }
    // Counts only BN_CLICKED from the given identifier among the WM_COMMAND notifications the
    // parent recorded.
    size_t clicks(HWND p, uint16_t id)
    {
        size_t n = 0;
        for (const Command& c : commands_to(p))
            if (c.id == id && c.code == BN_CLICKED)
                ++n;
        return n;
    }
};

TEST_F(ButtonTest, MouseClickSendsOneClickOnReleaseWithTheButtonWindow)
{
    HWND p = parent();
    HWND b = button(p, 7, BS_PUSHBUTTON);
    // Pumping first lets creation and painting finish before any input arrives.
    user::pump_messages();
    POINT c = centre_of(b);
    screen().mouse_move(c.x, c.y);
    screen().button_down();
    user::pump_messages();
    EXPECT_EQ(clicks(p, 7), 0u) << "the click comes on release";
    // The pressed look must appear before release, while the click count is still 0.
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED) << "pressing shows the pushed state";
    screen().button_up();
    user::pump_messages();
    ASSERT_EQ(clicks(p, 7), 1u);
    EXPECT_EQ(commands_to(p).back().control, b);
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(GetFocus(), b);
}

// The group box is created first, so it lies above the buttons it groups among the siblings; a click
// on a radio button inside it must still reach the radio button.
TEST_F(ButtonTest, RadioButtonInsideAGroupBoxTakesTheClick)
{
    HWND p = parent();
    HWND group = CreateWindow("BUTTON", "Choice", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 200, 120, p,
        static_cast<HMENU>(9), 0, nullptr);
    HWND radio = button(p, 7, BS_AUTORADIOBUTTON, 30, 40);
    ASSERT_TRUE(group && radio);
    user::pump_messages();
    // The group box was created first, so it lies above the radio button; the click works only
    // because the box answers hit tests with HTTRANSPARENT.
    click(centre_of(radio));
    user::pump_messages();
    EXPECT_EQ(clicks(p, 7), 1u);
    EXPECT_EQ(SendMessage(radio, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetFocus(), radio);
}

TEST_F(ButtonTest, PressDraggedOffTheButtonSendsNothing)
{
    HWND p = parent();
    HWND b = button(p, 7, BS_PUSHBUTTON);
    user::pump_messages();
    POINT c = centre_of(b);
    screen().mouse_move(c.x, c.y);
    screen().button_down();
    // Moving 150 pixels right leaves the 80-pixel-wide button before release, so the button is
    // unpressed when the mouse button comes up.
    screen().mouse_move(static_cast<int16_t>(c.x + 150), c.y);
    screen().button_up();
    user::pump_messages();
    EXPECT_EQ(clicks(p, 7), 0u);
}

TEST_F(ButtonTest, SpaceBarPressesAndReleaseClicksOnce)
{
    HWND p = parent();
    HWND b = button(p, 9, BS_PUSHBUTTON);
    SetFocus(b);
    user::pump_messages();
    screen().key_down(VK_SPACE);
    user::pump_messages();
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(clicks(p, 9), 0u);
    screen().key_up(VK_SPACE);
    user::pump_messages();
    EXPECT_EQ(clicks(p, 9), 1u);
}

TEST_F(ButtonTest, AutomaticBoxesChangeStateBeforeTheClickReachesTheParent)
{
    HWND p = parent();
    HWND check = button(p, 1, BS_AUTOCHECKBOX);
    HWND three = button(p, 2, BS_AUTO3STATE, 20, 60);
    UINT seen_when_clicked = 99;
    // The check state is read inside the parent's WM_COMMAND handling, which proves the box
    // changed before the notification was sent. Returning false lets the message go on to the
    // parent's usual handling.
    reactions()[p] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == WM_COMMAND && w == 1)
            seen_when_clicked = static_cast<UINT>(SendMessage(check, BM_GETCHECK, 0, 0));
        return false;
    };
    click(centre_of(check));
    user::pump_messages();
    EXPECT_EQ(seen_when_clicked, BST_CHECKED);
    click(centre_of(check));
    user::pump_messages();
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    std::vector<LRESULT> states;
    for (int i = 0; i < 3; ++i) {
        SetFocus(three);
        // Each space press and release moves the three-state box one step: checked, then
        // indeterminate, then unchecked again.
        screen().key(VK_SPACE);
        user::pump_messages();
        states.push_back(SendMessage(three, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(states, (std::vector<LRESULT> { BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED }));
}

TEST_F(ButtonTest, OwnerDrawnButtonAsksForWholeAndSelectionDrawingWithItsState)
{
    HWND p = parent();
    struct Draw {
        UINT action, state, type, id;
    };
    std::vector<Draw> draws;
    reactions()[p] = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r) {
        if (m != WM_DRAWITEM)
            return false;
        // lParam carries a far pointer to the record, which near_as turns into a usable pointer
        // for the test.
        auto* dis = kernel::near_as<DRAWITEMSTRUCT>(static_cast<FarPtr>(l));
        draws.push_back({ dis->itemAction, dis->itemState, dis->CtlType, dis->CtlID });
        r = 1;
        return true;
    };
    HWND b = button(p, 12, BS_OWNERDRAW);
    UpdateWindow(b);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().action, ODA_DRAWENTIRE);
    EXPECT_EQ(draws.back().type, ODT_BUTTON);
    EXPECT_EQ(draws.back().id, 12u);
    draws.clear();
    // A state change must bring exactly one ODA_SELECT request, carrying ODS_SELECTED while
    // pushed.
    SendMessage(b, BM_SETSTATE, 1, 0);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].action, ODA_SELECT);
    EXPECT_TRUE(draws[0].state & ODS_SELECTED);
    SendMessage(b, BM_SETSTATE, 0, 0);
    EXPECT_FALSE(draws.back().state & ODS_SELECTED);

    // The owner drew nothing: the button shows the parent's button colour, not what the screen held.
    RECT r;
    GetWindowRect(b, &r);
    HDC screen = GetDC(0);
    // Blackening the button's place and then repainting means white can only come from erase
    // filling with the parent's button colour.
    PatBlt(screen, r.left, r.top, 80, 24, BLACKNESS);
    ReleaseDC(0, screen);
    InvalidateRect(b, nullptr, 1);
    UpdateWindow(b);
    EXPECT_EQ(user::screen_pixel(r.left + 3, r.top + 3), 0xFFFFFFu);
    EXPECT_EQ(user::screen_pixel(r.right - 1, r.bottom - 1), 0xFFFFFFu);
}

TEST_F(ButtonTest, PushButtonFaceIsGreyWithADarkerDefaultOutline)
{
    HWND p = parent();
    HWND plain = button(p, 1, BS_PUSHBUTTON, 20, 20);
    HWND def = button(p, 2, BS_DEFPUSHBUTTON, 20, 60);
    user::pump_messages();
    // Offsets inside the 80-pixel button pick out the face at x 4, the light edge at x 1 and the
    // shadow at x 78. On the default button, x 1 falls in its 2-pixel black outline.
    POINT a = point_in(plain, 4, 12);
    EXPECT_EQ(user::screen_pixel(a.x, a.y), 0xC0C0C0u) << "grey face";
    POINT h = point_in(plain, 1, 12);
    EXPECT_EQ(user::screen_pixel(h.x, h.y), 0xFFFFFFu) << "white edge at the left";
    POINT s = point_in(plain, 78, 12);
    EXPECT_EQ(user::screen_pixel(s.x, s.y), 0x808080u) << "shadow at the right";
    POINT d = point_in(def, 1, 12);
    EXPECT_EQ(user::screen_pixel(d.x, d.y), 0x000000u) << "the default button's outline is two pixels";
}

} // namespace
