/*
 * Drives the SCROLLBAR class and windows' own bars through the fixture's mouse and message log,
 * and checks the codes the owner receives. Clicks on arrows and shaft must send the matching code
 * followed by SB_ENDSCROLL. A thumb drag must end with SB_THUMBTRACK, SB_THUMBPOSITION and
 * SB_ENDSCROLL. Positions set through the API must stay inside their range.
 */
#include "platform/user/controls_test_fixture.h"

using namespace controls_test;
using namespace user_test;

namespace {

class ScrollBarTest : public ControlsTest {
protected:
    struct Scroll {
        UINT message;
        WPARAM code;
        int16_t pos;
        HWND control;
    };
    // Decodes the scroll messages logged for p, splitting lParam into the position in the low word
    // and the control in the high word.
    std::vector<Scroll> scrolls(HWND p)
    {
        std::vector<Scroll> out;
        for (const Logged& l : message_log())
            if (l.hwnd == p && (l.message == WM_VSCROLL || l.message == WM_HSCROLL))
                out.push_back({ l.message, l.wParam, static_cast<int16_t>(LOWORD(static_cast<uint32_t>(l.lParam))),
                    HIWORD(static_cast<uint32_t>(l.lParam)) });
        return out;
    }
};

// A 17 by 120 bar has arrows of 17, so the shaft ends at 103 and y = 115 falls in the down arrow.
TEST_F(ScrollBarTest, ClickOnTheDownArrowSendsLineDownThenEndScroll)
{
    HWND p = top_level();
    HWND bar = CreateWindow(
        "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 120, p, static_cast<HMENU>(5), 0, nullptr);
    SetScrollRange(bar, SB_CTL, 0, 50, 0);
    SetScrollPos(bar, SB_CTL, 10, 1);
    user::pump_messages();
    message_log().clear();
    click(point_in(bar, 8, 115));
    user::pump_messages();
    std::vector<Scroll> s = scrolls(p);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].message, WM_VSCROLL);
    EXPECT_EQ(s[0].code, SB_LINEDOWN);
    EXPECT_EQ(s[0].control, bar);
    EXPECT_EQ(s[1].code, SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10) << "the owner moves the thumb, not the bar";
}

TEST_F(ScrollBarTest, AWindowsOwnBarIsDrawnAndItsDownArrowSendsLineDown)
{
    HWND w = top_level("Scrolled", 20, 20, 300, 200, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
    SetScrollRange(w, SB_VERT, 0, 50, 0);
    SetScrollPos(w, SB_VERT, 25, 0);
    user::pump_messages();
    RECT r;
    GetClientRect(w, &r);
    int16_t thick = GetSystemMetrics(SM_CXVSCROLL);
    // The frame's painting draws the bar: a square thumb halfway down the shaft between the arrows,
    // outlined in the frame colour.
    int shaft = r.bottom - 2 * thick;
    // At position 25 of 0..50 the thumb starts at thick + 25 * (shaft - thick) / 50, half of the
    // thumb's room, and its first row is the black frame.
    POINT thumb_top
        = point_in(w, static_cast<int16_t>(r.right + thick / 2), static_cast<int16_t>(thick + (shaft - thick) / 2));
    EXPECT_EQ(user::screen_pixel(thumb_top.x, thumb_top.y), 0x000000u);
    EXPECT_EQ(user::screen_pixel(thumb_top.x, thumb_top.y - 3), 0xC0C0C0u) << "the grey shaft above the thumb";
    message_log().clear();
    click(point_in(w, static_cast<int16_t>(r.right + thick / 2), static_cast<int16_t>(r.bottom - 4)));
    user::pump_messages();
    std::vector<Scroll> s = scrolls(w);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].message, WM_VSCROLL);
    EXPECT_EQ(s[0].code, SB_LINEDOWN);
    EXPECT_EQ(s[0].control, 0) << "a window's own bar names no control";
    EXPECT_EQ(s[1].code, SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), 0) << "the bar let the mouse go";
}

TEST_F(ScrollBarTest, PartsOfTheBarSendTheirCodes)
{
    HWND p = top_level();
    HWND bar = CreateWindow(
        "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 200, 17, p, static_cast<HMENU>(5), 0, nullptr);
    SetScrollRange(bar, SB_CTL, 0, 100, 0);
    SetScrollPos(bar, SB_CTL, 50, 1);
    user::pump_messages();
    // In a 200 by 17 bar the shaft runs from 17 to 183, and position 50 of 0..100 puts the thumb
    // at 17 + 50 * 149 / 100 = 91 to 108, so x = 30 lies before it and 170 after it.
    struct Case {
        int16_t x;
        WPARAM code;
    } cases[] = { { 5, SB_LINELEFT }, { 30, SB_PAGELEFT }, { 170, SB_PAGERIGHT }, { 195, SB_LINERIGHT } };
    for (const Case& c : cases) {
        message_log().clear();
        click(point_in(bar, c.x, 8));
        user::pump_messages();
        std::vector<Scroll> s = scrolls(p);
        ASSERT_FALSE(s.empty()) << c.x;
        EXPECT_EQ(s[0].message, WM_HSCROLL);
        EXPECT_EQ(s[0].code, c.code) << c.x;
    }
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndEndsWithItsPosition)
{
    HWND p = top_level();
    HWND bar = CreateWindow(
        "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 134, p, static_cast<HMENU>(5), 0, nullptr);
    SetScrollRange(bar, SB_CTL, 0, 100, 0);
    user::pump_messages();
    message_log().clear();
    // Thumb at the top of the shaft (17 to 34); the shaft is 100 pixels, the thumb's room 83.
    POINT start = point_in(bar, 8, 25);
    screen().mouse_move(start.x, start.y);
    screen().button_down();
    // Pressing at 25 grabs the thumb 8 pixels in; moving 83 down asks for an offset of 83, the
    // whole room, which rounds to 100.
    screen().mouse_move(start.x, static_cast<int16_t>(start.y + 83));
    screen().button_up();
    user::pump_messages();
    std::vector<Scroll> s = scrolls(p);
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[s.size() - 3].code, SB_THUMBTRACK);
    EXPECT_EQ(s[s.size() - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(s[s.size() - 2].pos, 100);
    EXPECT_EQ(s.back().code, SB_ENDSCROLL);
}

TEST_F(ScrollBarTest, RangeAndPositionOfAControlAndOfAWindowsOwnBar)
{
    HWND p = top_level("Own bar", 20, 20, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL);
    SetScrollRange(p, SB_VERT, 5, 25, 1);
    // Setting the range 5..25 already lifted the position to 5, which SetScrollPos returns before
    // clamping 40 to 25.
    EXPECT_EQ(SetScrollPos(p, SB_VERT, 40, 1), 5);
    EXPECT_EQ(GetScrollPos(p, SB_VERT), 25) << "a position is kept inside the range";
    int16_t lo = 0, hi = 0;
    GetScrollRange(p, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 25);
}

} // namespace
