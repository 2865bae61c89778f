// The pause and the key reader turning real keys and clicks on the headless screen.
#include "platform/user/controls.h"
#include "runtime/windows/windows_test_fixture.h"

#include <deque>

namespace windows_test {
namespace {

using namespace cards;

// The program's side of a key read: the key queue filled from character messages and answered to
// 0x1010, and a double-click reported into a waiting read's event link.
struct KeyQueue {
    // The oldest pair comes first. Each pair holds the character in its low word and the scan code
    // in its high word.
    std::deque<uint32_t> pairs;
};

// One queue serves the whole process; each SetUp empties it, so no test sees another's keys.
KeyQueue& queue()
{
    static KeyQueue q;
    return q;
}

// Card window procedure for these tests. It queues typed characters, answers 0x1001 with its own
// handle and 0x1010 with the oldest pair (0 when empty), and writes a double-click into a waiting
// link. Everything else goes to card_window_proc.
LRESULT key_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR:
        // Bits 16 to 23 of lParam are the scan code, so typing c gives the pair 'c' with 46.
        queue().pairs.push_back(MAKELONG(static_cast<uint16_t>(wParam), (static_cast<uint32_t>(lParam) >> 16) & 0xFF));
        return 0;
    case 0x1001: return hwnd;
    case 0x1010: {
        if (queue().pairs.empty())
            return 0;
        uint32_t pair = queue().pairs.front();
        queue().pairs.pop_front();
        return static_cast<LRESULT>(pair);
    }
    case WM_LBUTTONDBLCLK: {
        // Window word 4 holds the far address of the lent event link, or 0 when none is lent.
        auto* link = kernel::near_as<uint8_t>(static_cast<uint32_t>(GetWindowLong(hwnd, 4)));
        // Only a link waiting for a key (12) takes the double-click. It becomes 3, as a key
        // delivery would, with the message in the low key word.
        if (link && link[0] == 12) {
            link[0] = 3;
            put_u16(link + 1, static_cast<uint16_t>(message));
            put_u16(link + 3, wParam);
            put_u32(link + 5, static_cast<uint32_t>(lParam));
        }
        return 0;
    }
    default: return card_window_proc(hwnd, message, wParam, lParam);
    }
}

class PauseAndKeysTest : public WindowsTest {
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        // Resets the queue, installs key_window_proc, lends no link and zeroes the first 25 bytes
        // of the link.
        queue() = {};
        SetWindowLong(window(), GWL_WNDPROC, static_cast<LPARAM>(kernel::far_proc(key_window_proc)));
        SetWindowLong(window(), 4, 0);
        std::memset(link(), 0, 25);
    }

    struct Read {
        // 0xAAAA in an output shows that the read never wrote it.
        uint16_t high = 0xAAAA, low = 0xAAAA, buttons = 0xAAAA, x = 0xAAAA, y = 0xAAAA;
    };
    Read read_key(uint16_t flags)
    {
        Read r;
        TAVREL_READ_KEY(window(), flags, 0, link(), &r.high, &r.low, &r.buttons, &r.x, &r.y);
        return r;
    }
};

TEST_F(PauseAndKeysTest, APauseThrowsAwayAClickSoTheButtonIsNotChosen)
{
    DesignBuilder d("Pause");
    size_t go = d.add_push_button("Go", "&Go", 0);
    BlockCard card(d);
    place(card.get(), go, 20, 20, 80, 24);
    show(card);
    user::pump_messages();
    // Lends the link so that a choice of the button could be written into it.
    SetWindowLong(window(), 4, static_cast<LPARAM>(kernel::far_of(link())));

    RECT r {};
    GetWindowRect(control_of(card.get(), go), &r);
    // The button is pressed and the pause begins. The pause drops the button-down, so the release
    // chooses nothing.
    screen().click(static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2));
    TAVREL_PAUSE(200, window());
    user::pump_messages();
    EXPECT_EQ(log().ends, 0) << "the press was thrown away, so the release clicked nothing";
    EXPECT_EQ(link()[0], 0);

    click_empty_spot();
    click(control_of(card.get(), go));
    EXPECT_EQ(log().ends, 1) << "after the pause the same click chooses the button";
    EXPECT_EQ(link()[0], 1);
}

TEST_F(PauseAndKeysTest, APauseLetsKeysThroughAndEndsOnItsTimer)
{
    screen().key(VK_F2);
    TAVREL_PAUSE(50, window());
    EXPECT_EQ(log().keys, (std::vector<WPARAM> { VK_F2 })) << "other input is dispatched during the pause";
    // KillTimer failing shows that the pause already killed timer 1 itself.
    EXPECT_FALSE(KillTimer(window(), 1)) << "timer 1 of the window is gone when the pause ends";
}

TEST_F(PauseAndKeysTest, APollingReadWithAnEmptyQueueGivesZeroAtOnceAndKeepsTheLinkLent)
{
    // With no key and no message waiting, the poll delivers a zero pair. The sub-kind becomes 3,
    // both words are 0, and the window word stays lent.
    Read r = read_key(0x0004);
    EXPECT_EQ(r.low, 0);
    EXPECT_EQ(r.high, 0);
    EXPECT_EQ(link()[0], 3);
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLong(window(), 4)), kernel::far_of(link()))
        << "a report into the link before the next poll must be noticed";

    // A control ends the card input meanwhile: the next poll gives the words back and writes nothing.
    link()[0] = 1;
    // The link is still lent but its sub-kind is not 3. The read therefore restores the words (0
    // here) and returns before writing any output.
    r = read_key(0x0004);
    EXPECT_EQ(r.low, 0xAAAA) << "outputs untouched";
    EXPECT_EQ(link()[0], 1);
    EXPECT_EQ(GetWindowLong(window(), 4), 0);
}

TEST_F(PauseAndKeysTest, APollingReadDeliversAQueuedKeyAndGivesTheWordBack)
{
    screen().type("c");
    user::pump_messages();
    // Polls with the mouse outputs switched off.
    Read r = read_key(0x0004 | 0x0001);
    EXPECT_EQ(r.low, 'c');
    EXPECT_EQ(r.high, 46) << "the scan code of the key of the letter c";
    EXPECT_EQ(r.buttons, 0xAAAA) << "flag 0x0001 leaves the mouse outputs alone";
    EXPECT_EQ(GetWindowLong(window(), 4), 0);
}

TEST_F(PauseAndKeysTest, AWaitingReadWaitsForTheTypedKey)
{
    // The cursor position is read both into the link at delivery and into the x and y outputs.
    screen().mouse_move(123, 234);
    screen().type("x");
    Read r = read_key(0);
    EXPECT_EQ(r.low, 'x');
    EXPECT_EQ(link()[0], 3);
    EXPECT_EQ(r.buttons, 0);
    EXPECT_EQ(r.x, 123);
    EXPECT_EQ(r.y, 234);
    EXPECT_EQ(get_u16(link() + 5), 123) << "the cursor at delivery";
    EXPECT_EQ(get_u16(link() + 7), 234);
    EXPECT_EQ(GetWindowLong(window(), 4), 0) << "the word it had before the read";
}

TEST_F(PauseAndKeysTest, AWaitingReadEndsOnADoubleClick)
{
    POINT p { 300, 300 };
    ClientToScreen(window(), &p);
    // Two clicks at the same spot make a double-click, which ends the waiting read before the k is
    // taken.
    screen().click(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    screen().click(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    screen().type("k");
    Read r = read_key(0);
    EXPECT_EQ(link()[0], 3);
    EXPECT_EQ(r.low, WM_LBUTTONDBLCLK) << "what the program's window wrote for the double-click";
    EXPECT_EQ(queue().pairs.size(), 0u) << "the key typed after it was queued but not read";
}

TEST_F(PauseAndKeysTest, AReadEndedByQuitClearsTheLinkAndBothKeys)
{
    std::memset(link(), 0x55, 25);
    // Quit clears the link's first 10 bytes, and both keys read as 0 because the sub-kind is no
    // longer 3. Byte 10 keeps its 0x55.
    Read r = read_key(0); // nothing to come: the headless screen asks the task to quit
    EXPECT_EQ(r.low, 0);
    EXPECT_EQ(r.high, 0);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(link()[k], 0) << k;
    EXPECT_EQ(link()[10], 0x55);
}

TEST_F(PauseAndKeysTest, TheBeepIsTheSystemsStandardBeep)
{
    int before = screen().beep_count();
    TAVREL_BEEP();
    EXPECT_EQ(screen().beep_count(), before + 1);
    EXPECT_EQ(screen().last_beep(), 0xFFFF);
}

} // namespace
} // namespace windows_test
