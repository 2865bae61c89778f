/*
 * Tests two helpers of the library frame. A popup window whose procedure counts messages by kind
 * shows that drain_message_queue dispatches every posted message untranslated and empties the
 * queue. A table of capacity cases, each buffer guarded by two extra characters, shows that
 * store_text never writes past its capacity and writes nothing at all when the capacity is 0.
 */
#include "platform/user/messages.h"
#include "platform/user/user.h"
#include "platform/user/window_styles.h"
#include "routines/std/library_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int g_keys = 0;
int g_characters = 0;
int g_own = 0;

// Counts key-down, character and WM_USER + 7 messages, and passes each message on to
// DefWindowProc.
LRESULT counting_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN)
        ++g_keys;
    else if (message == WM_CHAR)
        ++g_characters;
    else if (message == WM_USER + 7)
        ++g_own;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

TEST(LibraryFrame, DrainingTheQueueDispatchesEveryMessageUntranslated)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = counting_proc;
    wc.lpszClassName = "BaslibFrameTest";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND window = CreateWindow("BaslibFrameTest", "x", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_TRUE(window);
    // One key press and two own messages are posted; a zero character count afterwards shows that
    // nothing was translated.
    PostMessage(window, WM_KEYDOWN, 'A', 1);
    PostMessage(window, WM_USER + 7, 0, 0);
    PostMessage(window, WM_USER + 7, 0, 0);
    baslib::drain_message_queue();
    EXPECT_EQ(g_keys, 1);
    EXPECT_EQ(g_characters, 0); // not translated into characters
    EXPECT_EQ(g_own, 2);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    DestroyWindow(window);
    UnregisterClass("BaslibFrameTest", 0);
}

TEST(LibraryFrame, OutputTextsStayInsideTheirCapacity)
{
    const struct {
        uint16_t capacity;
        const char* text;
        std::string stored;
    } cases[] = { { 6, "lottery", "lotte" }, { 8, "lottery", "lottery" }, { 1, "x", "" } };
    for (const auto& c : cases) {
        // The two # characters past the capacity must survive each store.
        std::string buffer(c.capacity + 2u, '#');
        baslib::store_text(c.capacity, buffer.data(), c.text);
        EXPECT_EQ(std::string(buffer.c_str()), c.stored);
        EXPECT_EQ(buffer.substr(c.capacity), "##");
    }
    char untouched = '#';
    baslib::store_text(0, &untouched, "x");
    EXPECT_EQ(untouched, '#');
}
