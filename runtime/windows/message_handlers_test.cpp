// The message handler tables of windows: replacement, timer numbers and their messages, removal.
#include "runtime/windows/windows_test_fixture.h"

#include "runtime/cardfile/design_release.h"

namespace windows_test {
namespace {

using namespace cards;

class MessageHandlersTest : public WindowsTest {
protected:
    void TearDown() override
    {
        if (auto* t = table())
            TAVDEALLOC(t);
        WindowsTest::TearDown();
    }
    // Window long 8 holds the near address of the window's handler table, and 0 while the window
    // has none. The table starts with two 16-bit words, the entry count at 0 and the last issued
    // timer number at 2, and 12-byte entries follow them.
    uint8_t* table() const { return kernel::near_as<uint8_t>(static_cast<uint32_t>(GetWindowLong(window(), 8))); }
    uint16_t count() const { return get_u16(table()); }
    uint16_t last_timer() const { return get_u16(table() + 2); }
    // Entry k starts at 4 + 12k, so entry 2 is at byte 28. Within an entry, the message is at +0,
    // three 16-bit values are at +2, +4 and +6, and the 32-bit procedure is at +8.
    const uint8_t* entry(size_t k) const { return table() + 4 + 12 * k; }
};

// Three distinct procedure values. The tests only store them and compare them against entries;
// nothing calls them.
constexpr uint32_t kProcA = 0x12340010;
constexpr uint32_t kProcB = 0x12340020;
constexpr uint32_t kProcC = 0x12340030;

TEST_F(MessageHandlersTest, AHandlerForAMessageThatHasOneReplacesIt)
{
    EXPECT_EQ(ACTIVATE_EVENT_MSG(window(), 0, 1, 2, 3, kProcA), 0) << "message 0 installs nothing";
    EXPECT_EQ(GetWindowLong(window(), 8), 0);
    // A second install for the same non-key message returns 1 and overwrites the one entry rather
    // than adding another.
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_LBUTTONDOWN, 1, 2, 3, kProcA), 1);
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_LBUTTONDOWN, 4, 5, 6, kProcB), 1);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(get_u16(entry(0)), WM_LBUTTONDOWN);
    // The values are not stored in call order: the call passes (4, 5, 6), and the entry keeps 4 at
    // +2, 6 at +4 and 5 at +6.
    EXPECT_EQ(get_u16(entry(0) + 2), 4) << "first value";
    EXPECT_EQ(get_u16(entry(0) + 4), 6) << "third value";
    EXPECT_EQ(get_u16(entry(0) + 6), 5) << "second value";
    EXPECT_EQ(get_u32(entry(0) + 8), kProcB);

    // Key-down entries are told apart by their values.
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_KEYDOWN, VK_F2, 0, 0, kProcA), 1);
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_KEYDOWN, VK_F3, 0, 0, kProcA), 1);
    // F2 already has an entry, so this call replaces it. Only F3 added one, which gives 3 entries:
    // the button-down entry, F2 at entry 1 and F3 at entry 2.
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_KEYDOWN, VK_F2, 0, 0, kProcC), 1);
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(get_u32(entry(1) + 8), kProcC);
    // F4 has no entry, so removing it returns 0 and the count stays at 3.
    EXPECT_EQ(DEACTIVATE_EVENT_MSG(window(), WM_KEYDOWN, VK_F4, 0, 0, 0), 0);
    EXPECT_EQ(DEACTIVATE_EVENT_MSG(window(), WM_KEYDOWN, VK_F2, 0, 0, 0), 1);
    ASSERT_EQ(count(), 2);
    // Removing F2 from entry 1 shifts F3 down from entry 2 to entry 1.
    EXPECT_EQ(get_u16(entry(1) + 2), VK_F3) << "later entries move down in order";
}

// A routine library may still hold the handle of a window the user has closed: installing on it fails
// and makes no table, removing from it finds nothing.
TEST_F(MessageHandlersTest, AWindowThatIsGoneTakesNoHandler)
{
    // The window is created only to be destroyed, so `gone` is a stale handle for the rest of the
    // test.
    HWND gone = CreateWindow("TavCWTest", "Gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(gone, 0);
    DestroyWindow(gone);
    // A snapshot of the segment count; any table allocated for the stale handle would raise it.
    size_t segments = kernel::segment_count();
    for (uint16_t message : { uint16_t { WM_PAINT }, uint16_t { WM_TIMER }, uint16_t { WM_KEYDOWN } }) {
        SCOPED_TRACE(message);
        EXPECT_EQ(ACTIVATE_EVENT_MSG(gone, message, 100, 0, 0, kProcA), 0);
        EXPECT_EQ(DEACTIVATE_EVENT_MSG(gone, message, 100, 0, 0, kProcA), 0);
    }
    EXPECT_EQ(kernel::segment_count(), segments) << "no table was made for it";
}

TEST_F(MessageHandlersTest, TimersAreNumberedPerWindowAndARemovedLastNumberIsIssuedAgain)
{
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_TIMER, 10, 0, 99, kProcA), 1);
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_TIMER, 20, 0, 99, kProcB), 1);
    ASSERT_EQ(count(), 2) << "each timer is a new entry";
    // The timer number is kept at +4, and it counts up from 1 within this window's table.
    EXPECT_EQ(get_u16(entry(0) + 4), 1);
    EXPECT_EQ(get_u16(entry(1) + 4), 2);
    EXPECT_EQ(get_u16(entry(0) + 2), 10) << "the interval";

    // Timer 1's messages reach the window with its number.
    MSG msg {};
    // Dispatches at most 100 messages while waiting for the first WM_TIMER. The loop also stops if
    // GetMessage returns 0.
    for (int k = 0; k < 100 && GetMessage(&msg, 0, 0, 0) && msg.message != WM_TIMER; ++k)
        DispatchMessage(&msg);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.hwnd, window());
    // Timer 1 has the shorter interval (10 against 20), so its WM_TIMER arrives first with wParam
    // 1.
    EXPECT_EQ(msg.wParam, 1);

    // Removing a timer compares procedures, not intervals: kProcC was never installed, so nothing
    // is found.
    EXPECT_EQ(DEACTIVATE_EVENT_MSG(window(), WM_TIMER, 0, 0, 0, kProcC), 0) << "timers match by procedure";
    ASSERT_EQ(DEACTIVATE_EVENT_MSG(window(), WM_TIMER, 0, 0, 0, kProcB), 1);
    EXPECT_FALSE(KillTimer(window(), 2)) << "the system timer went with the entry";
    // Timer 2 was the last number issued, so removing it lowers the counter back to 1, and the
    // next install gets 2 again.
    EXPECT_EQ(last_timer(), 1);
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_TIMER, 30, 0, 0, kProcC), 1);
    EXPECT_EQ(get_u16(entry(1) + 4), 2) << "2 is issued again";
}

TEST_F(MessageHandlersTest, AfterTheNumbersWrapTheSmallestFreeNumberIsIssued)
{
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_TIMER, 1000, 0, 0, kProcA), 1);
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_TIMER, 1000, 0, 0, kProcB), 1);
    // Forces the counter to its highest value, so the next increment has to wrap.
    put_u16(table() + 2, 0xFFFF);
    ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_TIMER, 1000, 0, 0, kProcC), 1);
    // After the wrap, numbers 1 and 2 are still in use, so the smallest free number, 3, is issued.
    // The counter itself stays at 0xFFFF.
    EXPECT_EQ(get_u16(entry(2) + 4), 3);
    EXPECT_EQ(last_timer(), 0xFFFF);
}

TEST_F(MessageHandlersTest, TheTableGrowsPastItsFirstBlock)
{
    for (uint16_t k = 0; k < 30; ++k)
        ASSERT_EQ(ACTIVATE_EVENT_MSG(window(), WM_KEYDOWN, k, 0, 0, kProcA), 1) << k;
    EXPECT_EQ(count(), 30);
    // 30 entries need at least 4 + 12 × 30 = 364 bytes.
    EXPECT_GE(TAVMEMSIZE(table()), 4u + 12u * 30u);
    EXPECT_EQ(get_u16(entry(29) + 2), 29);
}

TEST_F(MessageHandlersTest, ClosingACardfileTakesItsCardOutOfTheCardWindowsOnly)
{
    DesignBuilder d("Closing");
    size_t go = d.add_push_button("Go", "Go", 0);
    BlockCard card(d);
    place(card.get(), go, 20, 20, 60, 24);
    show(card);
    // DES_ACT_CBACK takes the card's far address as its LPARAM.
    auto far = static_cast<LPARAM>(kernel::far_of(card.get()));
    HWND button = control_of(card.get(), go);
    // The button is not a card window. The call still returns 1, but it removes nothing from the
    // card window.
    EXPECT_EQ(DES_ACT_CBACK(button, far), 1) << "a window of another class is passed by";
    EXPECT_TRUE(windows::find_instance(window(), card.get()));
    EXPECT_EQ(DES_ACT_CBACK(window(), far), 1);
    EXPECT_FALSE(windows::find_instance(window(), card.get()));
    EXPECT_FALSE(IsWindow(button)) << "the card's controls went with it";
}

TEST_F(MessageHandlersTest, ACardfileReleasingItsDesignTakesTheCardsOfThatDesignDown)
{
    DesignBuilder d("Released");
    size_t go = d.add_push_button("Go", "Go", 0);
    BlockCard card(d);
    place(card.get(), go, 20, 20, 60, 24);
    show(card);
    HWND button = control_of(card.get(), go);
    ASSERT_TRUE(windows::find_instance(window(), card.get()));

    // `other` is a second card built from the same builder. Announcing its release must leave
    // `card` in place.
    BlockCard other(d);
    cardfile::announce_design_released(other.get());
    EXPECT_TRUE(windows::find_instance(window(), card.get())) << "another design's release leaves the card";

    cardfile::announce_design_released(card.get());
    EXPECT_FALSE(windows::find_instance(window(), card.get()));
    EXPECT_FALSE(IsWindow(button)) << "the card's controls went with it";
}

} // namespace
} // namespace windows_test
