// Event bindings run by the object controls, and fonts that objects bring.
#include "runtime/windows/windows_test_fixture.h"

namespace windows_test {
namespace {

using namespace cards;

// Adds nothing to WindowsTest; each test builds a design, shows its BlockCard in the fixture's
// window and checks what the fixture's log recorded.
class ObjectEventsTest : public WindowsTest { };

TEST_F(ObjectEventsTest, ListBindingsRunByTheirFlags)
{
    DesignBuilder d("Events");
    size_t list = d.add_text_list("Games", 80, ListForm::Inline);
    // Bindings in list order: every event but focus, change, double-click, focus.
    d.add_event_binding(list, 0x00, "Any");
    d.add_event_binding(list, 0x04, "Changed");
    d.add_event_binding(list, 0x10, "Double");
    d.add_event_binding(list, 0x08, "Focus");
    BlockCard card(d);
    place(card.get(), list, 20, 20, 120, 100);
    // The list is shown as a list, with kEnterEnds set. A text list turns Enter into a
    // double-click, and kEnterEnds makes that double-click also end the card input.
    put_u16(card.object(list) + design::object::kOptions, design::kShownAsList | design::kEnterEnds);
    const char* items[] = { "one", "two", "three" };
    // Fills items 1 to 3 (the index passed is k + 1) with the three strings.
    for (uint16_t k = 0; k < 3; ++k)
        REPLACE_LIST_VAR(items[k], 0x0207, 80, card.variable(list), static_cast<uint16_t>(k + 1));
    show(card);
    std::vector<uint16_t> offsets;
    // These are the design offsets in binding order, the values log().bindings records, so
    // offsets[3] belongs to the focus binding.
    for (const Binding& b : card.design().bindings())
        offsets.push_back(b.design_offset());
    ASSERT_EQ(offsets.size(), 4u);
    HWND lb = control_of(card.get(), list);

    SetFocus(lb);
    user::pump_messages();
    EXPECT_EQ(log().bindings, (std::vector<uint16_t> { offsets[3] })) << "gaining the focus runs only focus bindings";

    log().bindings.clear();
    // Down selects item 1, a change, so the any-event and change bindings run in list order.
    keys({ VK_DOWN });
    EXPECT_EQ(log().bindings, (std::vector<uint16_t> { offsets[0], offsets[1] })) << "a change";
    EXPECT_EQ(get_u16(card.variable(list) + 0x0A), 1);
    // Worked: "one" is 3 bytes and its line end 2, so item 1 starts at offset 5.
    EXPECT_EQ(get_u16(card.variable(list) + 0x02), 5) << "item 1 starts behind \"one\" and its line end";

    log().bindings.clear();
    // Enter runs the any-event and double-click bindings, but not the change binding.
    keys({ VK_RETURN });
    EXPECT_EQ(log().bindings, (std::vector<uint16_t> { offsets[0], offsets[2] })) << "Enter as a double-click";
    EXPECT_EQ(log().ends, 1) << "option 0x0008: a double-click ends the editing";
    // A 1 in the event link's first byte is what an ended card input leaves there.
    EXPECT_EQ(link()[0], 1);
}

TEST_F(ObjectEventsTest, ARedisplayBindingRefreshesTheCardAfterItsProcedure)
{
    DesignBuilder d("Redisplay");
    size_t group = d.add_check_boxes("Pick", { "A", "B" }, BoxKind::RadioButtons);
    size_t next = d.add_card_link("Next", "Next");
    // 0x04 selects change events; the low bits 3 ask redisplay_after_binding for the whole-card
    // redisplay.
    d.add_event_binding(group, 0x04 | 0x03, "Changed");
    BlockCard card(d);
    place(card.get(), group, 20, 20, 80, 20);
    place(card.get(), next, 20, 80, 80, 24);
    show(card);
    HWND link_control = control_of(card.get(), next);
    ASSERT_FALSE(IsWindowVisible(link_control));
    // The program's procedure sets the link; the binding's flags 3 redisplay the card, which shows it.
    const uint8_t id[8] = { 3, 0, 0, 0, 0, 0, 0, 0 };
    // Setting the link alone leaves its control hidden; only the card redisplay run by the binding
    // shows it.
    SET_CARD_LINK(card.variable(next), id, "Next");
    // Picks the group's second button, which changes the radio selection.
    click(control_of(card.get(), group, 2));
    EXPECT_TRUE(IsWindowVisible(link_control));
}

// A field's change bindings redisplay as a button's do: the field leaves its changed text and runs the
// binding, whose flags 3 redisplay the card.
TEST_F(ObjectEventsTest, AFieldsRedisplayBindingRefreshesTheCardWhenItsChangeIsStored)
{
    DesignBuilder d("Field");
    size_t name = d.add_text("Name", 20);
    size_t other = d.add_text("Other", 20);
    size_t next = d.add_card_link("Next", "Next");
    d.add_event_binding(name, 0x04 | 0x03, "Changed");
    BlockCard card(d);
    place(card.get(), name, 20, 20, 120, 20);
    place(card.get(), other, 20, 50, 120, 20);
    place(card.get(), next, 20, 80, 80, 24);
    show(card);
    HWND link_control = control_of(card.get(), next);
    ASSERT_FALSE(IsWindowVisible(link_control));
    const uint8_t id[8] = { 3, 0, 0, 0, 0, 0, 0, 0 };
    SET_CARD_LINK(card.variable(next), id, "Next");
    SetFocus(control_of(card.get(), name));
    user::pump_messages();
    log().bindings.clear();
    // Typing changes the field, but its change binding runs only once the focus leaves and the
    // text is stored.
    keys({ 'X' });
    SetFocus(control_of(card.get(), other));
    user::pump_messages();
    EXPECT_EQ(log().bindings.size(), 1u) << "the change binding ran once";
    EXPECT_TRUE(IsWindowVisible(link_control));
}

TEST_F(ObjectEventsTest, AnObjectsOwnFontIsFetchedAndDeletedWithItsControl)
{
    DesignBuilder d("Font");
    size_t button = d.add_push_button("Big", "Big", 0);
    // The button's font comes from the cardfile; kFontBound below makes the control ask for it.
    d.add_font_binding(button, FontPlace::Cardfile, 0, 0);
    BlockCard card(d);
    place(card.get(), button, 20, 20, 120, 40);
    put_u16(card.object(button) + design::object::kOptions, design::kFontBound);
    // The fetched font record is a LOGFONT of height 28 in a TAVALLOC block, and the fixture hands
    // back its far address as the font answer.
    auto* record = static_cast<uint8_t*>(TAVALLOC(54));
    LOGFONT font {};
    font.lfHeight = 28;
    std::strcpy(font.lfFaceName, "MS Sans Serif");
    std::memcpy(record, &font, sizeof font);
    log().font_answer = kernel::far_of(record);
    show(card);
    HWND push = control_of(card.get(), button);
    auto given = static_cast<HFONT>(SendMessage(push, WM_GETFONT, 0, 0));
    // The control got a font made for it, not one of the library's shared system fonts.
    EXPECT_NE(given, GET_HSYSTEM_FONT());
    EXPECT_NE(given, windows::library().large_system_font);
    EXPECT_NE(GetObjectType(given), 0);
    // Deactivating the card destroys its controls. The control's own font is deleted with it,
    // while the large system font stays.
    DEACTIVATECARD(1, card.get(), window());
    EXPECT_EQ(GetObjectType(given), 0) << "the control's own font goes with it";
    EXPECT_NE(GetObjectType(windows::library().large_system_font), 0);
    TAVDEALLOC(record);
}

TEST_F(ObjectEventsTest, RightAlignedNumberRowsEndAtTheRowsRightEdge)
{
    DesignBuilder d("Rows");
    size_t list = d.add_number_list(design::kNumber32767, "Numbers", 10, ListForm::Inline);
    BlockCard card(d);
    place(card.get(), list, 20, 20, 150, 80);
    put_u16(card.object(list) + design::object::kOptions, design::kShownAsList);
    // kRightAligned in the kind word makes the number rows draw against the right edge.
    put_u16(card.object(list) + design::object::kKindWord, design::kRightAligned);
    const int16_t values[] = { 7, 1234 };
    for (uint16_t k = 0; k < 2; ++k)
        REPLACE_LIST_VAR(&values[k], 0x0205, 10, card.variable(list), static_cast<uint16_t>(k + 1));
    show(card);
    HWND lb = control_of(card.get(), list);
    InvalidateRect(window(), nullptr, 1);
    InvalidateRect(lb, nullptr, 1);
    user::pump_messages();
    RECT r {};
    GetWindowRect(lb, &r);
    // The second row: dark pixels only in the right part of the row.
    int row_top = r.top + static_cast<int>(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
    int leftmost = r.right;
    for (int y = row_top; y < row_top + 10; ++y)
        for (int x = r.left; x < r.right; ++x)
            if ((user::screen_pixel(x, y) & 0xFF) < 0x80)
                leftmost = std::min(leftmost, x);
    EXPECT_GT(leftmost, r.left + 80) << "1234 is written against the right edge";
    EXPECT_LT(leftmost, r.right);
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

TEST_F(ObjectEventsTest, InternalFlag0MakesTheNextCardRedisplayRealignTheCard)
{
    // Worked: setting flag 3 to 0x1234 gives 0x12340003, with the value in the high word and the
    // flag number in the low word.
    EXPECT_EQ(SET_INTERNAL_FLAG(3, 0x1234), 0x12340003u);
    DesignBuilder d("Realign");
    size_t go = d.add_push_button("Go", "Go", 0);
    // Flags 0x03 with no event bits make the button's binding ask for a whole-card redisplay.
    d.add_event_binding(go, 0x03, "Moves");
    BlockCard card(d);
    place(card.get(), go, 20, 20, 80, 24);
    card.object(go)[design::object::kFlags] |= 0x20;
    show(card);
    HWND push = control_of(card.get(), go);
    int16_t x0 = client_rect_of(push).left;

    // The procedure moves the card's origin; a plain refresh puts the origin back.
    card.set_origin(30, 0);
    click(push);
    EXPECT_EQ(client_rect_of(push).left, x0);
    EXPECT_EQ(get_u16(card.get() + design::kOriginX), 0);

    // Sets flag 0 to 1, so the next whole-card redisplay passes 0 to DISPLAYCARD.
    EXPECT_EQ(SET_INTERNAL_FLAG(0, 1), 0x00010000u);
    card.set_origin(30, 0);
    click_empty_spot();
    click(push);
    EXPECT_EQ(client_rect_of(push).left, x0 + 30) << "with internal flag 0 the card is shown again at its origin";
    EXPECT_EQ(windows::library().internal_flag0, 0) << "and the flag is cleared";
}

TEST_F(ObjectEventsTest, DeactivateAllCardsPassesOverDisplayObjects)
{
    DesignBuilder d1("One"), d2("Two");
    d1.add_object(object(design::kNumber32767, "A", 10, 10, 80, 20));
    d2.add_object(object(design::kNumber32767, "B", 10, 40, 80, 20));
    BlockCard c1(d1), c2(d2);
    show(c1);
    uint8_t black[16] = { 0 };
    // A display line object is added to the window between showing the two cards.
    ADDDISPLAYLINEOBJECT(window(), 0, 0, 10, 10, 0, black, 0x0100);
    show(c2);
    DEACTIVATEALLCARDS(1, window());
    // After every card is deactivated, only the display block is left in the window's chain.
    std::vector<windows::ChainElement> chain = windows::chain_of(window());
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_TRUE(chain[0].is_display_block());
    EXPECT_EQ(GetWindow(window(), GW_CHILD), 0) << "every control is gone";
}

} // namespace
} // namespace windows_test
