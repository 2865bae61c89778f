// Tab, Shift+Tab, Enter and the focus routines over push buttons placed on a card.
#include "platform/user/controls.h"
#include "runtime/windows/windows_test_fixture.h"

namespace windows_test {
namespace {

using namespace cards;

// Fixture for the focus routines: it builds a card of push buttons, places and shows them, and
// keeps each button's record index so that tests can name buttons by their position in the list
// they passed.
class CardFocusTest : public WindowsTest {
protected:
    // Where one button goes. x and y are its top-left on the card and h its height; buttons()
    // gives every button a width of 60.
    struct Place {
        int16_t x, y;
        uint16_t h;
    };
    // A card of push buttons at the given places, in record (and so child) order.
    std::unique_ptr<BlockCard> buttons(std::initializer_list<Place> places, uint16_t card_flags = 0)
    {
        DesignBuilder d("Focus");
        d.set_flags(card_flags);
        // Cleared on each call, so button() and index() always refer to the card built last. The
        // offset test therefore reads its offset and control before it builds its second card.
        m_index.clear();
        for (size_t k = 0; k < places.size(); ++k)
            m_index.push_back(d.add_push_button("B" + std::to_string(k), "Button", 0));
        // All buttons are added to the design first, because placing a control needs the built
        // card.
        auto card = std::make_unique<BlockCard>(d);
        size_t k = 0;
        for (const Place& p : places)
            place(card->get(), m_index[k++], p.x, p.y, 60, p.h);
        show(*card);
        // Pumping lets the shown controls finish their pending messages before a test moves the
        // focus.
        user::pump_messages();
        return card;
    }
    // Push button k's control and record index.
    HWND button(const BlockCard& card, size_t k) const { return control_of(card.get(), m_index.at(k)); }
    size_t index(size_t k) const { return m_index.at(k); }

private:
    std::vector<size_t> m_index;
};

// The focus sits on the card window itself, so the first Tab begins at B0. B1 comes next because
// it is on the same row and to the right of B0.
TEST_F(CardFocusTest, AFirstTabStartsFromTheFirstChildAndMovesAwayFromIt)
{
    auto card = buttons({ { 20, 20, 24 }, { 120, 20, 24 }, { 20, 60, 24 } });
    SetFocus(window());
    PROCESSCARDTAB(window());
    EXPECT_EQ(GetFocus(), button(*card, 1));
}

// The first card is deactivated before the second is built in the same window. By position B2 (top
// 60) is last, so Tab leaves it in place. With design order, Tab from B2 wraps to B0, and back-tab
// from B0 wraps to B2.
TEST_F(CardFocusTest, TabAtTheLastObjectStaysUnlessTheCardFocusesInRecordOrder)
{
    {
        auto card = buttons({ { 20, 20, 24 }, { 120, 20, 24 }, { 20, 60, 24 } });
        SetFocus(button(*card, 2));
        PROCESSCARDTAB(window());
        EXPECT_EQ(GetFocus(), button(*card, 2)) << "the focus does not wrap around by position";
        DEACTIVATECARD(1, card->get(), window());
    }
    auto card = buttons({ { 20, 20, 24 }, { 120, 20, 24 }, { 20, 60, 24 } }, design::kFocusInRecordOrder);
    SetFocus(button(*card, 2));
    PROCESSCARDTAB(window());
    EXPECT_EQ(GetFocus(), button(*card, 0)) << "design order wraps to the first child";
    PROCESSCARDBACKTAB(window());
    EXPECT_EQ(GetFocus(), button(*card, 2)) << "and back to the last";
}

TEST_F(CardFocusTest, RowsAreToldApartByExactTops)
{
    // B0 and B1 share a top though their heights differ; B2 is one pixel lower, so on the next row.
    auto card = buttons({ { 100, 20, 24 }, { 20, 20, 40 }, { 10, 21, 24 } });
    struct Case {
        size_t from;
        bool forward;
        size_t to;
    };
    // Ordering by top and then x gives B1 (20,20), B0 (100,20), B2 (10,21). Tab goes B1→B0→B2 and
    // back-tab goes B2→B0→B1, even though B2 has the smallest x.
    for (Case c : { Case { 1, true, 0 }, Case { 0, true, 2 }, Case { 2, false, 0 }, Case { 0, false, 1 } }) {
        SetFocus(button(*card, c.from));
        if (c.forward)
            PROCESSCARDTAB(window());
        else
            PROCESSCARDBACKTAB(window());
        EXPECT_EQ(GetFocus(), button(*card, c.to)) << "from B" << c.from << (c.forward ? " Tab" : " back-tab");
    }
}

TEST_F(CardFocusTest, AFocusedPushButtonBecomesTheDefaultAndEnterClicksIt)
{
    auto card = buttons({ { 20, 20, 24 }, { 120, 20, 24 } });
    HWND first = button(*card, 0), second = button(*card, 1);
    SETCARDOBJECTFOCUS(first);
    // Masking with 0xFFFF keeps only the button-style bits and drops the window-style bits.
    EXPECT_EQ(GetWindowLong(first, GWL_STYLE) & 0xFFFF, BS_DEFPUSHBUTTON);
    SETCARDOBJECTFOCUS(second);
    EXPECT_EQ(GetWindowLong(first, GWL_STYLE) & 0xFFFF, 0) << "the former default gives the style up";
    EXPECT_EQ(GetWindowLong(second, GWL_STYLE) & 0xFFFF, BS_DEFPUSHBUTTON);

    // Enter is handled with the focus on the card window. It moves the focus to the default button
    // and clicks it.
    SetFocus(window());
    PROCESSCARDENTER(window());
    // Pumping delivers the messages Enter posted, and the click ends the input.
    user::pump_messages();
    EXPECT_EQ(GetFocus(), second);
    EXPECT_EQ(log().ends, 1);
    // A click reports sub-kind 1, with the clicked object's design offset in link bytes 1-2.
    EXPECT_EQ(link()[0], 1);
    EXPECT_EQ(get_u16(link() + 1), design::object_offset(index(1)));
}

TEST_F(CardFocusTest, AnObjectsControlIsFoundByItsOffsetInItsCard)
{
    auto card = buttons({ { 20, 20, 24 }, { 120, 20, 24 } });
    auto offset = static_cast<uint16_t>(design::object_offset(index(1)));
    HWND wanted = button(*card, 1);
    EXPECT_EQ(GETCARDOBJECTHANDLE(window(), card->get(), offset), wanted);
    // Offset 0x0100 names no object of the card, so no handle comes back.
    EXPECT_EQ(GETCARDOBJECTHANDLE(window(), card->get(), 0x0100), 0);
    auto other = buttons({ { 20, 100, 24 } });
    EXPECT_EQ(GETCARDOBJECTHANDLE(window(), other->get(), offset), 0) << "only the named card's instance";
    // SETCURRENTOBJECT moves the focus to the control found by card and offset.
    SETCURRENTOBJECT(window(), card->get(), offset);
    EXPECT_EQ(GetFocus(), wanted);
}

} // namespace
} // namespace windows_test
