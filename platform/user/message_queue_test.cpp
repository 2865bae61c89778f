/*
 * Tests the message queue through the UserTest fixture. The cases cover posting order ahead of
 * paint, sent messages overtaking posted ones, nested modal loops, quit ordering, the headless
 * idle quit, closing the display, Peek filters, timers on a manual clock, message-filter hooks and
 * broadcasts. Through reactions() a test gives a window a handler that returns true when it has
 * answered and sets the result. message_log() and logged() record what reached each window, and
 * the tests inspect those records after pumping or looping.
 */
#include "platform/kernel/clock.h"
#include "platform/user/user_test_fixture.h"

using namespace user_test;

namespace {

// Any number above WM_USER serves as an end message; modal_loop recognises it and never dispatches
// it.
constexpr UINT kEndInput = 0x1000;

class MessageQueueTest : public UserTest { };

// A modal loop as the run time runs them: every message of the task is dispatched until an end
// message arrives, which is not dispatched. Returns the end message's wParam, or -1 on quit.
int modal_loop()
{
    MSG msg;
    // GetMessage returns 0 only for WM_QUIT, which makes the loop return -1.
    while (GetMessage(&msg, 0, 0, 0)) {
        // The check comes before dispatch, so an end message is never dispatched. With filter 0
        // the innermost running loop takes any end message, including one posted for window 0.
        if (msg.message == kEndInput)
            return msg.wParam;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return -1;
}

TEST_F(MessageQueueTest, PostedMessagesComeOutInTheOrderTheyWerePosted)
{
    HWND a = top_level("a");
    HWND b = top_level("b");
    // Pumping first clears whatever creating the windows queued, so the four posted messages are
    // the first ones read.
    user::pump_messages();
    ASSERT_TRUE(PostMessage(a, WM_USER + 1, 1, 0));
    ASSERT_TRUE(PostMessage(b, WM_USER + 2, 2, 0));
    ASSERT_TRUE(PostMessage(a, WM_USER + 3, 3, 0));
    ASSERT_TRUE(PostMessage(0, WM_USER + 4, 4, 0));
    InvalidateRect(a, nullptr, 1); // a paint waiting does not overtake them either
    std::vector<UINT> order;
    MSG msg;
    for (int i = 0; i < 4; ++i) {
        // Posted messages are handed out before paint, so the paint waiting for a comes fifth.
        ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
        order.push_back(msg.message);
    }
    EXPECT_EQ(order, (std::vector<UINT> { WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4 }));
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_FALSE(PostMessage(0x7777, WM_USER, 0, 0)); // no such window
}

TEST_F(MessageQueueTest, SentMessageIsAnsweredAtOnceWhilePostedOnesWait)
{
    HWND a = top_level("a");
    HWND b = top_level("b");
    // b doubles wParam, so 21 comes back as 42.
    reactions()[b] = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        if (m != WM_USER + 21)
            return false;
        r = w * 2;
        return true;
    };
    LRESULT answer = 0;
    reactions()[a] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_USER + 20)
            return false;
        // The sent message calls b's procedure nested inside a's, so answer is set before the
        // outer SendMessage returns, while WM_USER + 30 stays queued.
        answer = SendMessage(b, WM_USER + 21, 21, 0);
        r = 0;
        return true;
    };
    PostMessage(b, WM_USER + 30, 0, 0);
    SendMessage(a, WM_USER + 20, 0, 0);
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(logged(b, WM_USER + 30).empty()); // still queued
    user::pump_messages();
    EXPECT_EQ(logged(b, WM_USER + 30).size(), 1u);
}

// The outer loop dispatches +10, whose handler posts +11 and starts an inner loop. The inner loop
// dispatches +11, which posts an end with 1. The inner loop returns 1, the handler posts an end
// with 2, and the outer loop returns 2.
TEST_F(MessageQueueTest, NestedModalLoopsEachEndOnTheirOwnEndMessage)
{
    HWND w = top_level();
    std::vector<std::string> events;
    reactions()[w] = [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT& r) {
        r = 0;
        if (m == WM_USER + 10) {
            events.push_back("inner starts");
            PostMessage(hwnd, WM_USER + 11, 0, 0);
            int ended = modal_loop();
            events.push_back("inner ended " + std::to_string(ended));
            PostMessage(hwnd, kEndInput, 2, 0);
            return true;
        }
        if (m == WM_USER + 11) {
            events.push_back("inner works");
            PostMessage(0, kEndInput, 1, 0);
            return true;
        }
        return false;
    };
    PostMessage(w, WM_USER + 10, 0, 0);
    int outer = modal_loop();
    events.push_back("outer ended " + std::to_string(outer));
    EXPECT_EQ(events, (std::vector<std::string> { "inner starts", "inner works", "inner ended 1", "outer ended 2" }));
    EXPECT_TRUE(logged(w, kEndInput).empty()); // end messages are never dispatched
}

// PostQuitMessage sets a flag rather than queueing, and the queue reads posted messages before
// that flag. So WM_USER comes first, then WM_QUIT with 3 in wParam.
TEST_F(MessageQueueTest, QuitMessageEndsLoopsAfterWhatWasPostedBefore)
{
    HWND w = top_level();
    user::pump_messages();
    PostMessage(w, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
}

// The first idle call queues a space key and returns true. The second returns false, so the wait
// reports idle and the queue sets quit with code 0, ending the loop after one key.
TEST_F(MessageQueueTest, HeadlessScreenWithNothingLeftToDoAsksToQuitInsteadOfWaiting)
{
    top_level();
    user::pump_messages();
    int asked = 0;
    screen().set_idle_handler([&] {
        if (++asked > 1)
            return false;
        screen().key(VK_SPACE);
        return true;
    });
    MSG msg;
    int keys = 0;
    while (GetMessage(&msg, 0, 0, 0))
        if (msg.message == WM_KEYDOWN)
            ++keys;
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(asked, 2);
}

// Closing the display (the window manager's close button, or SIGTERM through the display library)
// asks the windows to close; the loop must hand out that request at once instead of first waiting for
// more input, which on a real display may never come.
TEST_F(MessageQueueTest, ClosingTheDisplayReachesTheWindowWithoutWaitingForInput)
{
    HWND w = top_level();
    user::pump_messages();
    bool waited = false;
    // Any idle call marks waited; returning false would otherwise end the loop with a quit.
    screen().set_idle_handler([&] {
        waited = true;
        return false;
    });
    // Returning false leaves the message to the default handling, which destroys the window on
    // WM_CLOSE; the reaction's WM_DESTROY branch then posts quit 5.
    reactions()[w] = [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_DESTROY)
            PostQuitMessage(5);
        (void)hwnd;
        return false;
    };
    screen().close_display();
    MSG msg;
    bool closed_before_waiting = false;
    // WM_CLOSE is posted while the display is closed, and the queue rechecks posted messages
    // before waiting, so it arrives while waited is still false.
    while (GetMessage(&msg, 0, 0, 0)) {
        if (msg.message == WM_CLOSE && msg.hwnd == w)
            closed_before_waiting = !waited;
        DispatchMessage(&msg);
    }
    EXPECT_TRUE(closed_before_waiting);
    EXPECT_EQ(msg.wParam, 5);
    EXPECT_FALSE(IsWindow(w));
}

// The Peek for b leaves +2 queued. The range peek removes a's +3 and then finds nothing more in
// that range. The unfiltered peeks take +1 and then +2, leaving the queue empty.
TEST_F(MessageQueueTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage)
{
    HWND a = top_level("a");
    HWND b = top_level("b");
    user::pump_messages();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(a, WM_USER + 3, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

// The clock starts at 1000 with periods 30 and 50. At 1035 only timer 1 is due. At 1055 timer 2 is
// due, and timer 1 has been reset from 1035 to 1065. At 1255 each timer gives one message, not one
// per missed period.
TEST_F(MessageQueueTest, TimersOfOneWindowFireWithTheirNumbers)
{
    kernel::ManualClock clock;
    clock.set_milliseconds(1000);
    kernel::ScopedClock use(clock);
    HWND w = top_level();
    user::pump_messages();
    // With a window, SetTimer returns the number it was given.
    EXPECT_EQ(SetTimer(w, 1, 30, nullptr), 1);
    EXPECT_EQ(SetTimer(w, 2, 50, nullptr), 2);
    auto fired = [&] {
        std::vector<WPARAM> ids;
        for (const Logged& l : message_log())
            if (l.hwnd == w && l.message == WM_TIMER)
                ids.push_back(l.wParam);
        message_log().clear();
        return ids;
    };
    message_log().clear();
    user::pump_messages();
    EXPECT_TRUE(fired().empty());
    clock.advance(35);
    user::pump_messages();
    EXPECT_EQ(fired(), (std::vector<WPARAM> { 1 }));
    clock.advance(20); // 55: timer 2 is due, timer 1 next at 65
    user::pump_messages();
    EXPECT_EQ(fired(), (std::vector<WPARAM> { 2 }));
    clock.advance(200); // several periods missed give one message each
    user::pump_messages();
    EXPECT_EQ(fired(), (std::vector<WPARAM> { 1, 2 }));
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
    clock.advance(100);
    user::pump_messages();
    EXPECT_EQ(fired(), (std::vector<WPARAM> { 2 }));
    // Destroying the window removes its timers, so KillTimer then finds nothing.
    DestroyWindow(w); // its timers go with it
    EXPECT_FALSE(KillTimer(w, 2));
}

// Hook procedures are plain functions without captures, so they share state through globals.
std::vector<std::string> g_hook_calls;
HHOOK g_older = 0;
HHOOK g_newer = 0;

LRESULT older_filter(int16_t code, WPARAM, MSG* msg)
{
    g_hook_calls.push_back("older " + std::to_string(code));
    // Nonzero consumes the message; only an F1 key-down is consumed.
    return msg->message == WM_KEYDOWN && msg->wParam == VK_F1;
}

LRESULT newer_filter(int16_t code, WPARAM wParam, MSG* msg)
{
    g_hook_calls.push_back("newer " + std::to_string(code));
    // Passing on with its own handle makes the older hook run after the newer one on every call.
    return CallNextHookEx(g_newer, code, wParam, msg);
}

TEST_F(MessageQueueTest, MessageFilterHooksRunNewestFirstAndCanConsume)
{
    g_hook_calls.clear();
    g_older = SetWindowsHookEx(WH_MSGFILTER, older_filter, 0, 0);
    g_newer = SetWindowsHookEx(WH_MSGFILTER, newer_filter, 0, 0);
    ASSERT_TRUE(g_older && g_newer);
    MSG f1 {};
    f1.message = WM_KEYDOWN;
    f1.wParam = VK_F1;
    // MSGF_DIALOGBOX is 0 and MSGF_MENU is 2, which gives the codes in the expected call list.
    EXPECT_TRUE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
    MSG other = f1;
    other.wParam = VK_F2;
    EXPECT_FALSE(CallMsgFilter(&other, MSGF_MENU));
    EXPECT_EQ(g_hook_calls, (std::vector<std::string> { "newer 0", "older 0", "newer 2", "older 2" }));
    EXPECT_TRUE(UnhookWindowsHookEx(g_older));
    EXPECT_TRUE(UnhookWindowsHookEx(g_newer));
    // With both hooks gone nothing consumes F1, so CallMsgFilter returns false.
    EXPECT_FALSE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
    EXPECT_FALSE(SetWindowsHookEx(4, reinterpret_cast<HOOKPROC>(older_filter), 0, 0)); // only message filters
}

// Broadcasts go to the desktop's children, which includes popup b but not child c. The sent
// broadcast arrives at once; the posted one arrives only after pumping.
TEST_F(MessageQueueTest, BroadcastReachesEveryTopLevelWindowButNoChild)
{
    HWND a = top_level("a");
    HWND b = top_level("b", 50, 50, 100, 100, WS_POPUP);
    HWND c = child(a, 1, 0, 0, 10, 10);
    SendMessage(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(logged(a, WM_FONTCHANGE).size(), 1u);
    EXPECT_EQ(logged(b, WM_FONTCHANGE).size(), 1u);
    EXPECT_TRUE(logged(c, WM_FONTCHANGE).empty());
    PostMessage(HWND_BROADCAST, WM_USER + 5, 0, 0);
    user::pump_messages();
    EXPECT_EQ(logged(a, WM_USER + 5).size(), 1u);
    EXPECT_EQ(logged(b, WM_USER + 5).size(), 1u);
}

} // namespace
