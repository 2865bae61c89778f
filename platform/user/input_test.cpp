/*
 * Feeds simulated keyboard and mouse events to the headless screen, pumps them through the window
 * manager, and checks the messages the fixture logs per window. The checks cover the flags and
 * scan codes packed in lParam, how keys and clicks are routed, and how timing, distance and
 * activation answers decide what a click becomes. Each test clears the message log before acting,
 * so setup messages do not count.
 */
#include "platform/backend/sdl_test_events.h"
#include "platform/kernel/clock.h"
#include "platform/user/user_test_fixture.h"

using namespace user_test;

namespace {

class InputTest : public UserTest {
protected:
    // A top-level window with a focused child, for key tests.
    HWND focused_child()
    {
        // Focusing the child also activates its top-level window. The pump delivers the focus
        // messages before the log is cleared, so key tests see only key traffic.
        HWND top = top_level();
        HWND c = child(top, 1, 10, 10, 100, 30);
        SetFocus(c);
        user::pump_messages();
        message_log().clear();
        return c;
    }

    // A screen point inside a window's client area.
    POINT on_screen(HWND hwnd, int16_t x, int16_t y)
    {
        POINT p { x, y };
        ClientToScreen(hwnd, &p);
        return p;
    }
};

// The scan code is bits 16 to 23 of a key message's lParam.
uint8_t scan_of(LPARAM lParam) { return static_cast<uint8_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFF); }

TEST_F(InputTest, TabAndShiftTabArriveAsKeyDownsWithTheTabScanCode)
{
    HWND c = focused_child();
    std::vector<bool> shift_down;
    // Records, at each Tab key-down, whether Shift reads as held; GetKeyState is negative while a
    // key is down.
    reactions()[c] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == WM_KEYDOWN && w == VK_TAB)
            shift_down.push_back(GetKeyState(VK_SHIFT) < 0);
        return false;
    };
    screen().key(VK_TAB);
    screen().key_down(VK_SHIFT);
    screen().key(VK_TAB);
    screen().key_up(VK_SHIFT);
    user::pump_messages();
    std::vector<Logged> tabs;
    for (const Logged& l : logged(c, WM_KEYDOWN))
        if (l.wParam == VK_TAB)
            tabs.push_back(l);
    ASSERT_EQ(tabs.size(), 2u);
    for (const Logged& t : tabs) {
        EXPECT_EQ(scan_of(t.lParam), 15);
        EXPECT_EQ(static_cast<uint32_t>(t.lParam) & 0xFFFF, 1u); // repeat count
    }
    EXPECT_EQ(shift_down, (std::vector<bool> { false, true }));
    // Key-downs arrive as Tab, Shift, Tab, so the second one logged is Shift's.
    auto shift = logged(c, WM_KEYDOWN)[1];
    EXPECT_EQ(shift.wParam, VK_SHIFT);
    EXPECT_EQ(scan_of(shift.lParam), 42);
    // The first key-up is the first Tab's release, which carries both the up flag and the
    // previously-down flag.
    auto ups = logged(c, WM_KEYUP);
    ASSERT_FALSE(ups.empty());
    EXPECT_TRUE(static_cast<uint32_t>(ups[0].lParam) & KF_UP);
    EXPECT_TRUE(static_cast<uint32_t>(ups[0].lParam) & KF_PREVDOWN);
}

TEST_F(InputTest, TypedCGivesScanCode46WithAndWithoutShiftOrCtrl)
{
    struct Case {
        uint8_t modifier;
        WPARAM character;
    };
    // Plain, Shift and Ctrl on the same C key: the character changes to c, C and the control code
    // 3, while the scan code stays 46. Each round uses a fresh window and destroys its parent, so
    // the logs do not mix.
    for (const Case& k : { Case { 0, 'c' }, Case { VK_SHIFT, 'C' }, Case { VK_CONTROL, 3 } }) {
        HWND c = focused_child();
        if (k.modifier)
            screen().key_down(k.modifier);
        screen().key('C');
        if (k.modifier)
            screen().key_up(k.modifier);
        user::pump_messages();
        auto chars = logged(c, WM_CHAR);
        ASSERT_EQ(chars.size(), 1u) << "modifier " << int(k.modifier);
        EXPECT_EQ(chars[0].wParam, k.character);
        EXPECT_EQ(scan_of(chars[0].lParam), 46);
        DestroyWindow(GetParent(c));
    }
}

TEST_F(InputTest, KeysWithAltAreSystemKeysWithBit29AndHeldKeysRepeat)
{
    HWND c = focused_child();
    screen().key_down(VK_MENU);
    screen().key('F');
    screen().key_up(VK_MENU);
    // X goes down twice without an up, as a held key repeats: the first down lacks the
    // previously-down flag and the second has it.
    screen().key_down('X');
    screen().key_down('X');
    user::pump_messages();
    // Both Alt itself and F arrive as system key-downs, since Alt is held for both.
    auto sys = logged(c, WM_SYSKEYDOWN);
    ASSERT_EQ(sys.size(), 2u);
    EXPECT_EQ(sys[1].wParam, 'F');
    EXPECT_TRUE(static_cast<uint32_t>(sys[1].lParam) & KF_ALTDOWN);
    auto syschar = logged(c, WM_SYSCHAR);
    ASSERT_EQ(syschar.size(), 1u);
    EXPECT_EQ(syschar[0].wParam, 'f');
    auto downs = logged(c, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_FALSE(static_cast<uint32_t>(downs[0].lParam) & KF_PREVDOWN);
    EXPECT_TRUE(static_cast<uint32_t>(downs[1].lParam) & KF_PREVDOWN);
    EXPECT_FALSE(static_cast<uint32_t>(downs[0].lParam) & KF_ALTDOWN);
}

TEST_F(InputTest, KeysWithoutFocusGoToTheActiveWindowAsSystemKeys)
{
    HWND top = top_level();
    user::pump_messages();
    // With no focus, keys go to the active top-level window as system keys.
    SetFocus(0);
    message_log().clear();
    screen().key(VK_RETURN);
    user::pump_messages();
    auto sys = logged(top, WM_SYSKEYDOWN);
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_EQ(sys[0].wParam, VK_RETURN);
    EXPECT_EQ(scan_of(sys[0].lParam), 28);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskAndWithinTimeAndDistance)
{
    // A manual clock makes the timing exact: the 100 ms waits fall within the 500 ms double-click
    // time that InputState starts with, and the 600 ms wait falls beyond it.
    kernel::ManualClock clock;
    clock.set_milliseconds(5000);
    kernel::ScopedClock use(clock);
    HWND top = top_level();
    HWND plain = child(top, 1, 10, 10, 60, 40);
    HWND dbl = child(top, 2, 100, 10, 60, 40, WS_CHILD | WS_VISIBLE, "LogDblWnd");
    user::pump_messages();
    struct Case {
        HWND target;
        int16_t second_dx;
        uint64_t wait_ms;
        bool double_click;
    };
    const Case cases[] = {
        { dbl, 0, 100, true },    // quick, same place, class asks
        { plain, 0, 100, false }, // class does not ask
        { dbl, 0, 600, false },   // too slow
        { dbl, 5, 100, false },   // too far
        { dbl, 2, 100, true },    // within the double-click area
    };
    for (const Case& k : cases) {
        message_log().clear();
        // Both clicks aim at client point (20, 20), with the second one shifted right by
        // second_dx.
        POINT p = on_screen(k.target, 20, 20);
        screen().click(p.x, p.y);
        user::pump_messages();
        clock.advance(k.wait_ms);
        screen().click(static_cast<int16_t>(p.x + k.second_dx), p.y);
        user::pump_messages();
        EXPECT_EQ(logged(k.target, WM_LBUTTONDBLCLK).size(), k.double_click ? 1u : 0u);
        // A recognized pair gives one button-down and one double-click; otherwise there are two
        // plain button-downs.
        EXPECT_EQ(logged(k.target, WM_LBUTTONDOWN).size(), k.double_click ? 1u : 2u);
        // The extra second keeps the next case's first click from pairing with this case's last
        // one.
        clock.advance(1000);
    }
}

TEST_F(InputTest, ClicksOnADisabledWindowGoNowhere)
{
    HWND top = top_level();
    HWND c = child(top, 1, 10, 10, 60, 40);
    EnableWindow(c, 0);
    user::pump_messages();
    message_log().clear();
    POINT p = on_screen(c, 5, 5);
    screen().click(p.x, p.y);
    user::pump_messages();
    // While the child is disabled, no window gets a button message or a mouse-activation question.
    for (const Logged& l : message_log()) {
        EXPECT_NE(l.message, WM_LBUTTONDOWN);
        EXPECT_NE(l.message, WM_LBUTTONUP);
        EXPECT_NE(l.message, WM_MOUSEACTIVATE);
    }
    EnableWindow(c, 1);
    screen().click(p.x, p.y);
    user::pump_messages();
    EXPECT_EQ(logged(c, WM_LBUTTONDOWN).size(), 1u);
    auto down = logged(c, WM_LBUTTONDOWN)[0];
    // Once the child is enabled, the click arrives in client coordinates with the left-button flag
    // set.
    EXPECT_EQ(down.lParam, static_cast<LPARAM>(MAKELONG(5, 5)));
    EXPECT_EQ(down.wParam, MK_LBUTTON);
}

TEST_F(InputTest, MouseActivationAnswersDecideActivationAndWhetherTheClickIsEaten)
{
    struct Case {
        LRESULT answer;
        bool activated;
        bool delivered;
    };
    const Case cases[] = { { MA_ACTIVATE, true, true }, { MA_ACTIVATEANDEAT, true, false },
        { MA_NOACTIVATE, false, true }, { MA_NOACTIVATEANDEAT, false, false } };
    for (const Case& k : cases) {
        // The window made last becomes active, so each round starts with front active and the
        // click landing on the inactive back.
        HWND back = top_level("back", 10, 10, 200, 150);
        HWND front = top_level("front", 300, 10, 200, 150);
        ASSERT_EQ(GetActiveWindow(), front);
        // back answers WM_MOUSEACTIVATE with the case's value. Per the table, answers ending in
        // EAT drop the button-down, and NOACTIVATE answers leave front active.
        reactions()[back] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m != WM_MOUSEACTIVATE)
                return false;
            r = k.answer;
            return true;
        };
        user::pump_messages();
        message_log().clear();
        POINT p = on_screen(back, 20, 20);
        screen().click(p.x, p.y);
        user::pump_messages();
        EXPECT_EQ(GetActiveWindow() == back, k.activated) << k.answer;
        EXPECT_EQ(logged(back, WM_LBUTTONDOWN).size(), k.delivered ? 1u : 0u) << k.answer;
        auto asked = logged(back, WM_MOUSEACTIVATE);
        ASSERT_EQ(asked.size(), 1u);
        // The question names back as its own top-level window, with the hit-test code and the
        // triggering message packed in lParam.
        EXPECT_EQ(asked[0].wParam, back);
        EXPECT_EQ(asked[0].lParam, static_cast<LPARAM>(MAKELONG(HTCLIENT, WM_LBUTTONDOWN)));
        DestroyWindow(back);
        DestroyWindow(front);
    }
}

TEST_F(InputTest, CaptureSendsTheMouseToOneWindowInItsClientCoordinates)
{
    HWND top = top_level("t", 100, 100, 200, 150);
    HWND other = top_level("o", 400, 100, 100, 100);
    // other was made last and so is active; top is activated again before it takes the capture.
    SetActiveWindow(top);
    user::pump_messages();
    SetCapture(top);
    message_log().clear();
    POINT origin = on_screen(top, 0, 0);
    // The move lands 30 pixels left of and 10 above top's client origin, outside top. It still
    // reaches top, with negative client coordinates read back through int16_t.
    screen().mouse_move(static_cast<int16_t>(origin.x - 30), static_cast<int16_t>(origin.y - 10));
    user::pump_messages();
    auto moves = logged(top, WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(static_cast<int16_t>(LOWORD(static_cast<uint32_t>(moves[0].lParam))), -30);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(static_cast<uint32_t>(moves[0].lParam))), -10);
    ReleaseCapture();
    POINT in_other = on_screen(other, 5, 5);
    // After the release, the mouse again goes to the window under it.
    screen().mouse_move(in_other.x, in_other.y);
    user::pump_messages();
    EXPECT_EQ(logged(other, WM_MOUSEMOVE).size(), 1u);
}

// Typing on the SDL window with the desktop's keyboard layouts: each press gives the characters the
// layout prints, once, with the scan code of the key, and commands use the layout's letters.
TEST_F(InputTest, SdlKeysTypeTheLayoutsCharactersOnceAndCommandsUseItsLetters)
{
    using namespace sdl_test;
    struct Case {
        const char* what;
        std::vector<SDL_Event> batch;
        std::vector<std::pair<UINT, WPARAM>> typed;
        uint8_t scan; // of every character typed
    };
    // Every modifier mask includes Num Lock, and a modifier's own release reports the mask left
    // after it.
    const uint16_t num = KMOD_NUM, shift = KMOD_NUM | KMOD_LSHIFT, ctrl = KMOD_NUM | KMOD_LCTRL;
    const uint16_t lalt = KMOD_NUM | KMOD_LALT, ralt = KMOD_NUM | KMOD_RALT;
    // Each case gives key events with the layout's keycode, any text event the layout sends, the
    // characters expected in order, and the one scan code all of them must carry. The dead key
    // gives no character of its own. The Ctrl cases have no text event yet still give control
    // codes from the layout's letter: for example, the Y key typing z gives 26 with scan code
    // 0x15.
    const Case cases[] = {
        { "US c", { down(SDL_SCANCODE_C, 'c'), text("c"), up(SDL_SCANCODE_C, 'c') }, { { WM_CHAR, 'c' } }, 46 },
        { "US Shift+1",
            { down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, shift), down(SDL_SCANCODE_1, '1', shift), text("!"),
                up(SDL_SCANCODE_1, '1', shift), up(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, num) },
            { { WM_CHAR, '!' } }, 2 },
        { "German o-umlaut", { down(SDL_SCANCODE_SEMICOLON, 0xF6), text("\xC3\xB6"), up(SDL_SCANCODE_SEMICOLON, 0xF6) },
            { { WM_CHAR, 0xF6 } }, 0x27 },
        { "German z", { down(SDL_SCANCODE_Y, 'z'), text("z"), up(SDL_SCANCODE_Y, 'z') }, { { WM_CHAR, 'z' } }, 0x15 },
        { "French e-acute", { down(SDL_SCANCODE_2, 0xE9), text("\xC3\xA9"), up(SDL_SCANCODE_2, 0xE9) },
            { { WM_CHAR, 0xE9 } }, 3 },
        { "UK Shift+2",
            { down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, shift), down(SDL_SCANCODE_2, '2', shift), text("\""),
                up(SDL_SCANCODE_2, '2', shift), up(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, num) },
            { { WM_CHAR, '"' } }, 3 },
        { "dead circumflex, e",
            { down(SDL_SCANCODE_GRAVE, '^'), up(SDL_SCANCODE_GRAVE, '^'), down(SDL_SCANCODE_E, 'e'), text("\xC3\xAA"),
                up(SDL_SCANCODE_E, 'e') },
            { { WM_CHAR, 0xEA } }, 0x12 },
        { "German AltGr+E",
            { down(SDL_SCANCODE_RALT, SDLK_RALT, ralt), down(SDL_SCANCODE_E, 'e', ralt), text("\xE2\x82\xAC"),
                up(SDL_SCANCODE_E, 'e', ralt), up(SDL_SCANCODE_RALT, SDLK_RALT, num) },
            { { WM_CHAR, 0x80 } }, 0x12 },
        { "Ctrl+C on German",
            { down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, ctrl), down(SDL_SCANCODE_C, 'c', ctrl),
                up(SDL_SCANCODE_C, 'c', ctrl), up(SDL_SCANCODE_LCTRL, SDLK_LCTRL, num) },
            { { WM_CHAR, 3 } }, 46 },
        { "Ctrl+Z on German",
            { down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, ctrl), down(SDL_SCANCODE_Y, 'z', ctrl),
                up(SDL_SCANCODE_Y, 'z', ctrl), up(SDL_SCANCODE_LCTRL, SDLK_LCTRL, num) },
            { { WM_CHAR, 26 } }, 0x15 },
        { "Alt+Z on German, the letter also sent as text",
            { down(SDL_SCANCODE_LALT, SDLK_LALT, lalt), down(SDL_SCANCODE_Y, 'z', lalt), text("z"),
                up(SDL_SCANCODE_Y, 'z', lalt), up(SDL_SCANCODE_LALT, SDLK_LALT, num) },
            { { WM_SYSCHAR, 'z' } }, 0x15 },
        { "Backspace", { down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), up(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE) },
            { { WM_CHAR, 8 } }, 0x0E },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        HWND c = focused_child();
        // translate turns the SDL batch into backend device events, which are pushed to the screen
        // as if the display had sent them.
        for (const backend::DeviceEvent& e : translate(k.batch).events)
            screen().push(e);
        user::pump_messages();
        std::vector<std::pair<UINT, WPARAM>> typed;
        // Collects the WM_CHAR and WM_SYSCHAR messages sent to the child in order, checking each
        // one's scan code.
        for (const Logged& l : message_log())
            if (l.hwnd == c && (l.message == WM_CHAR || l.message == WM_SYSCHAR)) {
                typed.push_back({ l.message, l.wParam });
                EXPECT_EQ(scan_of(l.lParam), k.scan);
            }
        EXPECT_EQ(typed, k.typed);
        // The characters come in addition to the key messages, not instead of them.
        EXPECT_FALSE(logged(c, WM_KEYDOWN).empty() && logged(c, WM_SYSKEYDOWN).empty()); // the keys still arrive
        DestroyWindow(GetParent(c));
    }
}

} // namespace
