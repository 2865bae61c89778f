// A dialog with every kind of standard control, drawn on the headless screen. Set DRAVIK_CONTROLS_PNG
// to a file name to keep the picture for looking at it.
#include "platform/user/controls_test_fixture.h"

#include <cstdlib>

using namespace controls_test;

namespace {

// Each standard kind of item is present: labels with access keys, an edit, a drop-down list, a
// group of three radio buttons (the first starting the group), a check box, a list box, a scroll
// bar, two icons, a black frame with centred text, and OK as the default button.
const char* const kShowcase = R"(
DIALOG 300 20, 20, 250, 170
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE
CAPTION "Game Settings"
FONT 8, "MS Sans Serif"
BEGIN
    LTEXT "&Game name:", 10, 8, 8, 50, 10
    EDITTEXT 11, 60, 6, 90, 12, ES_AUTOHSCROLL
    LTEXT "&Family:", 12, 8, 26, 50, 10
    COMBOBOX 13, 60, 24, 90, 60, CBS_DROPDOWNLIST | WS_VSCROLL
    GROUPBOX "Numbers drawn", 14, 8, 44, 90, 50
    AUTORADIOBUTTON "Pick &5", 15, 16, 56, 60, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "Pick &6", 16, 16, 68, 60, 10
    AUTORADIOBUTTON "Pick &7", 17, 16, 80, 60, 10
    AUTOCHECKBOX "&Bonus number", 18, 8, 100, 80, 10
    LISTBOX 19, 160, 6, 82, 60, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP
    SCROLLBAR 20, 160, 72, 82, 10
    ICON 32516, 21, 110, 50
    ICON 32515, 22, 110, 80
    CONTROL "", 23, "STATIC", SS_BLACKFRAME, 160, 88, 82, 30
    CTEXT "History window", 24, 164, 98, 74, 10
    DEFPUSHBUTTON "OK", 1, 150, 148, 40, 14, WS_GROUP
    PUSHBUTTON "Cancel", 2, 200, 148, 40, 14
END
)";

class DialogLookTest : public ControlsTest { };

TEST_F(DialogLookTest, ShowcaseOfEveryControlKind)
{
    // The hook gets the new dialog and fills its items before the screen is read.
    on_init() = [](HWND dlg) {
        SetDlgItemText(dlg, 11, "Selvora Lotto");
        for (const char* t : { "Pick 5/6/7", "Pick 3/4" }) {
            // The text is copied with its terminator into a message block, and its far address
            // goes as the lParam.
            user::MessageBlock b(std::strlen(t) + 1);
            std::memcpy(b.data(), t, std::strlen(t) + 1);
            SendDlgItemMessage(dlg, 13, CB_ADDSTRING, 0, b.far());
        }
        SendDlgItemMessage(dlg, 13, CB_SETCURSEL, 0, 0);
        for (const char* t :
            { "12.03.1994", "19.03.1994", "26.03.1994", "02.04.1994", "09.04.1994", "16.04.1994", "23.04.1994" }) {
            user::MessageBlock b(std::strlen(t) + 1);
            std::memcpy(b.data(), t, std::strlen(t) + 1);
            SendDlgItemMessage(dlg, 19, LB_ADDSTRING, 0, b.far());
        }
        // Row index 2 is the third row, the one checked by colour at the end.
        SendDlgItemMessage(dlg, 19, LB_SETCURSEL, 2, 0);
        // 16 ends up checked, while 15 and 17 are cleared.
        CheckRadioButton(dlg, 15, 17, 16);
        CheckDlgButton(dlg, 18, BST_CHECKED);
        // The range 0 to 10 is set without a redraw, and the position 3 is set with one.
        SetScrollRange(GetDlgItem(dlg, 20), SB_CTL, 0, 10, 0);
        SetScrollPos(GetDlgItem(dlg, 20), SB_CTL, 3, 1);
    };
    HWND dlg = modeless(kShowcase);
    ASSERT_NE(dlg, 0);
    // Messages are pumped before the screen is read or saved.
    pump_dialog(dlg);
    if (const char* path = std::getenv("DRAVIK_CONTROLS_PNG")) {
        EXPECT_TRUE(user::save_screen_png(path));
    }
    // The dialog is white, its push buttons grey, the chosen list row in the highlight colour.
    POINT inside = point_in(dlg, 3, 3);
    EXPECT_EQ(user::screen_pixel(inside.x, inside.y), 0xFFFFFFu);
    POINT face = point_in(GetDlgItem(dlg, 2), 5, 5);
    EXPECT_EQ(user::screen_pixel(face.x, face.y), 0xC0C0C0u);
    int16_t row = static_cast<int16_t>(SendDlgItemMessage(dlg, 19, LB_GETITEMHEIGHT, 0, 0));
    // The point is halfway down the third row: with a row height of 16, y is 16*2 + 8 = 40, inside
    // rows 32 to 47.
    POINT chosen = point_in(GetDlgItem(dlg, 19), 60, static_cast<int16_t>(row * 2 + row / 2));
    EXPECT_EQ(user::screen_pixel(chosen.x, chosen.y), 0x000080u);
}

} // namespace
