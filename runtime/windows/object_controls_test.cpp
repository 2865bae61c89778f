// The object controls driven by real keys and clicks on the headless screen.
#include "runtime/windows/windows_test_fixture.h"

namespace windows_test {
namespace {

using namespace cards;

class ObjectControlsTest : public WindowsTest { };

TEST_F(ObjectControlsTest, ShiftTabInACheckBoxSendsLeftArrowToTheCardWindow)
{
    DesignBuilder d("Boxes");
    size_t boxes = d.add_check_boxes("Boxes", { "One", "Two" }, BoxKind::CheckBoxes);
    BlockCard card(d);
    place(card.get(), boxes, 20, 20, 80, 20);
    show(card);
    HWND box = control_of(card.get(), boxes, 1);
    SetFocus(box);
    user::pump_messages();
    // Clearing the key log after the focus change leaves only the keys from this sequence.
    log().keys.clear();

    screen().key_down(VK_SHIFT);
    screen().key(VK_TAB);
    screen().key_up(VK_SHIFT);
    user::pump_messages();
    ASSERT_FALSE(log().keys.empty());
    // Shift+Tab reaches the card window as VK_LEFT, and a plain Tab reaches it as VK_RIGHT.
    EXPECT_EQ(log().keys.back(), VK_LEFT);
    EXPECT_EQ(std::count(log().keys.begin(), log().keys.end(), VK_TAB), 0) << "the Tab itself goes nowhere";
    EXPECT_EQ(GetFocus(), box) << "the check box never saw the Tab";

    log().keys.clear();
    keys({ VK_TAB });
    ASSERT_EQ(log().keys.size(), 1u);
    EXPECT_EQ(log().keys[0], VK_RIGHT);
}

TEST_F(ObjectControlsTest, ArrowsInAListBoxMoveItsSelectionAndReachTheCardWindowOnlyAsACopy)
{
    DesignBuilder d("List");
    size_t list = d.add_number_list(design::kNumber2Billion, "Draws", 10, ListForm::Inline);
    BlockCard card(d);
    place(card.get(), list, 20, 20, 100, 120);
    // Setting kShownAsList makes the number list a list box rather than a combo box.
    put_u16(card.object(list) + design::object::kOptions, design::kShownAsList);
    for (int32_t v = 1; v <= 4; ++v)
        REPLACE_LIST_VAR(&v, 0x0204, 10, card.variable(list), static_cast<uint16_t>(v));
    show(card);
    HWND lb = control_of(card.get(), list);
    SetFocus(lb);
    user::pump_messages();
    log().keys.clear();

    keys({ VK_DOWN, VK_DOWN });
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(log().keys, (std::vector<WPARAM> { VK_DOWN, VK_DOWN })) << "one copy per key, after the list";
    // Offset 0x0A of the header is the current index, and 0x02 is its byte offset: 2 × 4 = 8.
    EXPECT_EQ(get_u16(card.variable(list) + 0x0A), 2) << "the selection is taken into the list";
    EXPECT_EQ(get_u16(card.variable(list) + 0x02), 8) << "byte offset of item 2 of 4-byte numbers";
    EXPECT_FALSE(log().list_notices.empty()) << "keys in a list are announced to the card window";
}

TEST_F(ObjectControlsTest, EnterOnAPushButtonPressesItLikeTheSpaceBar)
{
    DesignBuilder d("Buttons");
    size_t close = d.add_push_button("Close", "&Close", 1);
    size_t go = d.add_push_button("Go", "&Go", 0);
    d.add_event_binding(go, 0, "GoClicked");
    BlockCard card(d);
    place(card.get(), close, 20, 20, 80, 24);
    place(card.get(), go, 120, 20, 80, 24);
    show(card);

    SetFocus(control_of(card.get(), go));
    keys({ VK_RETURN });
    EXPECT_EQ(log().ends, 1);
    // In the event link, byte 0 is the sub-kind, the object offset is at 1 and the design name
    // starts at 9.
    EXPECT_EQ(link()[0], 1) << "sub-kind 1: the object ended the editing";
    EXPECT_EQ(get_u16(link() + 1), design::object_offset(go));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(link() + 9)), "Buttons");
    EXPECT_EQ(log().bindings.size(), 1u) << "the button's event binding ran";

    SetFocus(control_of(card.get(), close));
    // The space bar presses the Close button, whose close code is 1.
    keys({ VK_SPACE });
    EXPECT_EQ(log().ends, 2);
    EXPECT_EQ(link()[0], 0) << "close code 1 ends without an object";
}

TEST_F(ObjectControlsTest, APushButtonIsNotPressedWhileAFieldKeepsTheFocus)
{
    DesignBuilder d("Held");
    size_t go = d.add_push_button("Go", "&Go", 0);
    BlockCard card(d);
    place(card.get(), go, 20, 20, 80, 24);
    show(card);

    // Sub-kind 11 is written straight into the event link.
    link()[0] = 11; // a field keeps the focus until its number is mended
    click(control_of(card.get(), go));
    EXPECT_EQ(log().ends, 0) << "neither the click";
    SetFocus(control_of(card.get(), go));
    // Focusing the button rewrote the link, so 11 is set again before the key is pressed.
    link()[0] = 11;
    keys({ VK_SPACE });
    EXPECT_EQ(log().ends, 0) << "nor the space bar pressed the button";

    link()[0] = 0;
    click(control_of(card.get(), go));
    EXPECT_EQ(log().ends, 1) << "once the field lets go, a click presses it";
}

TEST_F(ObjectControlsTest, APushButtonWithFlag20RunsItsEventsAndLeavesTheEditingRunning)
{
    DesignBuilder d("Stay");
    size_t go = d.add_push_button("Go", "Go", 0);
    d.add_event_binding(go, 0, "GoClicked");
    BlockCard card(d);
    place(card.get(), go, 20, 20, 80, 24);
    // With flag 0x20 set, the button runs its binding but posts no end.
    card.object(go)[design::object::kFlags] |= 0x20;
    show(card);
    click(control_of(card.get(), go));
    EXPECT_EQ(log().bindings.size(), 1u);
    EXPECT_EQ(log().ends, 0);
}

struct RadioCase {
    uint8_t flags;
    uint8_t after_second_click;
};

TEST_F(ObjectControlsTest, ClickingTheChosenRadioButtonAgainKeepsItUnlessFlag08)
{
    for (RadioCase c : { RadioCase { 0, 2 }, RadioCase { design::kFlag08, 0 } }) {
        DesignBuilder d("Radio");
        size_t group = d.add_check_boxes("Pick", { "A", "B", "C" }, BoxKind::RadioButtons);
        BlockCard card(d);
        place(card.get(), group, 20, 20, 80, 20);
        card.object(group)[design::object::kFlags] |= c.flags;
        show(card);
        // a and b are boxes 1 and 2 of the group.
        HWND a = control_of(card.get(), group, 1), b = control_of(card.get(), group, 2);

        click(a);
        EXPECT_EQ(card.variable(group)[0], 1);
        click(b);
        EXPECT_EQ(card.variable(group)[0], 2);
        EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0) << "the previous choice is cleared";
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
        click_empty_spot();
        click(b);
        EXPECT_EQ(card.variable(group)[0], c.after_second_click) << "flags " << int(c.flags);
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.after_second_click ? 1 : 0);
        // The card is taken down before the next case shows a fresh one.
        DEACTIVATECARD(1, card.get(), window());
    }
}

TEST_F(ObjectControlsTest, CheckBoxesToggleTheirBitsAndAnInertGroupPassesClicksOn)
{
    DesignBuilder d("Checks");
    std::vector<std::string> labels;
    for (int k = 1; k <= 9; ++k)
        labels.push_back("Box " + std::to_string(k));
    // Nine labels give the group nine boxes, which take two bytes of variable.
    size_t group = d.add_check_boxes("Many", labels, BoxKind::CheckBoxes, 3);
    BlockCard card(d);
    place(card.get(), group, 20, 20, 90, 20);
    show(card);

    click(control_of(card.get(), group, 9));
    EXPECT_EQ(card.variable(group)[1], 0x01) << "box 9 is bit 0 of the second byte";
    click(control_of(card.get(), group, 2));
    EXPECT_EQ(card.variable(group)[0], 0x02);
    click(control_of(card.get(), group, 2));
    EXPECT_EQ(card.variable(group)[0], 0x00);

    // After ACTIVATECARD with 2, the test expects the group to be inert.
    ACTIVATECARD(window(), 2, card.get());
    log().clicks.clear();
    HWND first = control_of(card.get(), group, 1);
    click(first);
    EXPECT_EQ(card.variable(group)[0], 0x00) << "an inert group does not change its variable";
    EXPECT_EQ(SendMessage(first, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(log().clicks.size(), 1u) << "the click went to the card window";
}

TEST_F(ObjectControlsTest, SeventeenTypedIntoAnEditableNumberDropListBecomesItsFirstItem)
{
    DesignBuilder d("Drop");
    size_t list = d.add_number_list(design::kNumber32767, "Numbers", 10, ListForm::Inline);
    size_t other = d.add_push_button("Other", "Other", 0);
    BlockCard card(d);
    place(card.get(), list, 20, 20, 100, 120);
    place(card.get(), other, 200, 20, 80, 24);
    // Flag 0x20 lets the Other button take the focus without ending the editing, so the combo box
    // loses the focus and its typed text is taken in.
    card.object(other)[design::object::kFlags] |= 0x20;
    // kDropDown alone makes an editable combo box.
    put_u16(card.object(list) + design::object::kOptions, design::kDropDown);
    const int16_t values[] = { 3, 5 };
    for (uint16_t k = 0; k < 2; ++k)
        REPLACE_LIST_VAR(&values[k], 0x0205, 10, card.variable(list), static_cast<uint16_t>(k + 1));
    show(card);
    HWND combo = control_of(card.get(), list);
    ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 2);

    SetFocus(combo);
    user::pump_messages();
    screen().type("17");
    user::pump_messages();
    click(control_of(card.get(), other));

    uint8_t* header = card.variable(list);
    EXPECT_EQ(get_u16(header + 0x06), 3) << "the list has one more item";
    // The test reads the header's item count at 0x06 and the first item's value at byte 16.
    EXPECT_EQ(static_cast<int16_t>(get_u16(header + 16)), 17) << "17 is its first item";
    EXPECT_EQ(get_u16(header + 0x0A), 0) << "and its current one";
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    char text[16] {};
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "17");
}

TEST_F(ObjectControlsTest, AClickedLinkBecomesTheChosenLink)
{
    DesignBuilder d("Linking");
    size_t l = d.add_card_link("Next", "Next");
    BlockCard card(d);
    place(card.get(), l, 20, 20, 100, 24);
    // An arbitrary 8-byte card id, which GET_CHOSEN_LINK must hand back unchanged.
    const uint8_t id[8] = { 9, 8, 7, 6, 5, 4, 3, 2 };
    SET_CARD_LINK(card.variable(l), id, "Game 12");
    show(card);
    click(control_of(card.get(), l));
    uint8_t got[8] {};
    char text[80] {};
    GET_CHOSEN_LINK(got, text);
    EXPECT_EQ(std::memcmp(got, id, 8), 0);
    EXPECT_STREQ(text, "Game 12");
    EXPECT_EQ(log().ends, 1);
    EXPECT_EQ(link()[0], 1);

    ACTIVATECARD(window(), 3, card.get());
    auto* instance = static_cast<uint8_t*>(LC_LOCATE_WINDOW_CARD(card.get(), window()));
    // Writes 0x0010 into the located instance record, after which the test expects links to be
    // inert.
    put_u16(instance + 0x16, 0x0010);
    click(control_of(card.get(), l));
    EXPECT_EQ(log().ends, 1) << "links are inert under 0x0010";
}

TEST_F(ObjectControlsTest, FocusOnAControlWritesTheEventLinkUnlessFocusChangesAreIgnored)
{
    DesignBuilder d("Focus");
    size_t a = d.add_push_button("A", "A", 0);
    size_t b = d.add_push_button("B", "B", 0);
    BlockCard card(d);
    place(card.get(), a, 20, 20, 80, 24);
    place(card.get(), b, 120, 20, 80, 24);
    show(card);
    HWND ha = control_of(card.get(), a), hb = control_of(card.get(), b);
    SetFocus(ha);
    // Focusing a control writes sub-kind 1, the object offset at byte 1 and the control's handle
    // at byte 7.
    EXPECT_EQ(link()[0], 1);
    EXPECT_EQ(get_u16(link() + 1), design::object_offset(a));
    EXPECT_EQ(get_u16(link() + 7), ha);

    link()[0] = 13;
    SetFocus(hb);
    EXPECT_EQ(link()[0], 13) << "sub-kind 13: the control takes no notice";
    ASSERT_EQ(GetFocus(), hb);
    // Sub-kind 11, with a control handle at byte 7, holds the focus on that control.
    link()[0] = 11;
    put_u16(link() + 7, hb);
    SetFocus(ha);
    EXPECT_EQ(GetFocus(), hb) << "a field that keeps the focus gets it back";
}

// Dark pixels of a control on the screen: a selection is shown inverted, so it is mostly dark.
int dark_pixels(HWND control)
{
    RECT r {};
    GetWindowRect(control, &r);
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            dark += (user::screen_pixel(x, y) & 0x808080u) == 0;
    return dark;
}

TEST_F(ObjectControlsTest, AControlTakingTheFocusHidesTheSelectionOfEveryFieldBesideIt)
{
    DesignBuilder d("Fields");
    size_t name = d.add_text("Name", 20);
    size_t go = d.add_push_button("Go", "Go", 0);
    BlockCard card(d);
    place(card.get(), name, 20, 20, 160, 24);
    place(card.get(), go, 220, 20, 80, 24);
    std::strcpy(reinterpret_cast<char*>(card.variable(name)), "Lottery numbers");
    show(card);
    user::pump_messages();
    HWND field = control_of(card.get(), name);
    int plain = dark_pixels(field);
    click(field);
    SendMessage(field, 0x0401, 0, MAKELONG(0, 0xFFFF)); // select the whole text
    user::pump_messages();
    int selected = dark_pixels(field);
    // The margins of 500 and 100 pixels allow for the text's own dark pixels.
    ASSERT_GT(selected, plain + 500) << "the selection shows inverted while the field has the focus";

    click(control_of(card.get(), go));
    EXPECT_EQ(GetFocus(), control_of(card.get(), go));
    EXPECT_EQ(link()[0], 1);
    EXPECT_LT(dark_pixels(field), plain + 100) << "the field beside the button shows no selection";

    click(field);
    SendMessage(field, 0x0401, 0, MAKELONG(0, 0xFFFF));
    user::pump_messages();
    EXPECT_GT(dark_pixels(field), plain + 500) << "the field shows its selection again once it has the focus";
}

// What a user sees of objects their owner draws only in part: a picture object without a picture
// shows the card's white, and a hot spot shows the card beneath it while it still
// takes the clicks.
TEST_F(ObjectControlsTest, APictureWithoutPictureAndAHotSpotShowTheCardBehindThem)
{
    DesignBuilder d("Shows");
    d.add_display_text({ 200, 20, 120, 16 }, "MMMMMMMMMM");
    size_t spot = d.add_push_button("Spot", "", 0);
    size_t logo = d.add_object(object(design::kPicture, "Logo", 20, 20, 80, 60));
    BlockCard card(d);
    place(card.get(), spot, 196, 16, 100, 24);
    put_u16(card.object(spot) + design::object::kOptions, design::kDetachedList);
    // Stale pixels where the controls are about to be, as after another card was taken down.
    HDC screen = GetDC(0);
    // The whole 640×480 screen is blacked before the card is shown, so any pixel left unpainted
    // stays black.
    PatBlt(screen, 0, 0, 640, 480, BLACKNESS);
    ReleaseDC(0, screen);
    show(card);
    InvalidateRect(window(), nullptr, 1);
    user::pump_messages();

    HWND picture = control_of(card.get(), logo), hot = control_of(card.get(), spot);
    RECT r;
    GetWindowRect(picture, &r);
    // The corner and centre of the empty picture must show white.
    for (POINT p : { POINT { r.left, r.top },
             POINT { static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2) } })
        EXPECT_EQ(user::screen_pixel(p.x, p.y), 0xFFFFFFu) << "the card's white at " << p.x << "," << p.y;
    GetWindowRect(hot, &r);
    int dark = 0, white = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            (user::screen_pixel(x, y) == 0 ? dark : white) += 1;
    EXPECT_GT(dark, 40) << "the display text beneath the hot spot";
    EXPECT_GT(white, dark) << "the card's white, not stale pixels";
    POINT centre { static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2) };
    // The hot spot still receives the clicks, even though the card shows through it.
    EXPECT_EQ(WindowFromPoint(centre), hot);
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

TEST_F(ObjectControlsTest, EnterInANumberListBoxIsNothingSpecialAndEscapeGoesToTheCardWindow)
{
    DesignBuilder d("Keys");
    size_t list = d.add_number_list(design::kNumber32767, "Numbers", 10, ListForm::Inline);
    size_t go = d.add_push_button("Go", "Go", 0);
    BlockCard card(d);
    place(card.get(), list, 20, 20, 100, 100);
    place(card.get(), go, 150, 20, 80, 24);
    // The list box has kEnterEnds, which ends the editing only on a double-click.
    put_u16(card.object(list) + design::object::kOptions, design::kShownAsList | design::kEnterEnds);
    const int16_t one = 1;
    REPLACE_LIST_VAR(&one, 0x0205, 10, card.variable(list), 1);
    show(card);
    SetFocus(control_of(card.get(), list));
    user::pump_messages();
    log().keys.clear();
    keys({ VK_RETURN });
    EXPECT_EQ(log().ends, 0) << "in a number list box only a double-click ends the editing";
    EXPECT_EQ(log().keys, (std::vector<WPARAM> { VK_RETURN })) << "the card window sees the copy";

    SetFocus(control_of(card.get(), go));
    user::pump_messages();
    log().keys.clear();
    // Neither Escape nor F5 does anything to the button; both reach the card window as copies.
    keys({ VK_ESCAPE, VK_F5 });
    EXPECT_EQ(log().keys, (std::vector<WPARAM> { VK_ESCAPE, VK_F5 }));
    EXPECT_EQ(log().ends, 0) << "the button itself did nothing with them";
}

} // namespace
} // namespace windows_test
