// The card input loop driven by real clicks and keys: what ends it, where the focus starts, and the
// keyboard filter's access keys.
#include "platform/kernel/modules.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/windows/windows_test_fixture.h"

namespace windows_test {
namespace {

using namespace cards;

// The program's side of menu commands: F5 is the accelerator of command 77, which ends the input
// with sub-kind 2. The window is its own main window.
LRESULT menu_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answering 0x1001 with hwnd is what makes the window its own main window.
    if (message == 0x1001)
        return hwnd;
    // The command goes in the high word. F5 gives 77, and any other key gets 1 with no command.
    if (message == 0x100F)
        return wParam == VK_F5 ? static_cast<LRESULT>(MAKELONG(0, 77)) : 1;
    // Command 77 writes sub-kind 2 into the link lent through word 4. It then posts 0x1000, which
    // the input loop takes as its end without dispatching it.
    if (message == WM_COMMAND && wParam == 77) {
        auto* link = kernel::near_as<uint8_t>(static_cast<uint32_t>(GetWindowLong(hwnd, 4)));
        // Word 4 is 0 when no input has lent a link.
        if (link)
            link[0] = 2;
        PostMessage(hwnd, 0x1000, 0, 0);
        return 0;
    }
    return card_window_proc(hwnd, message, wParam, lParam);
}

class CardInputTest : public WindowsTest {
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        // Each test starts with no link lent through word 4 and with all 25 link bytes zero, so
        // sub-kind 0 and no named object.
        SetWindowLong(window(), 4, 0);
        std::memset(link(), 0, 25);
    }
    void edit(const BlockCard& card, uint16_t flags = 0) { EDITCARD(window(), flags, card.get(), nullptr, link()); }
    // Clicks the centre of the control's screen rectangle. A click queued this way before edit()
    // is delivered by the input loop.
    void press_at(HWND control)
    {
        RECT r {};
        GetWindowRect(control, &r);
        screen().click(static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2));
    }
};

// Both calls return at once with sub-kind 5. The byte is reset between them, so the second 5 comes
// from the call with window 0.
TEST_F(CardInputTest, NoCardOrNoWindowReportsSubKind5WithoutALoop)
{
    EDITCARD(window(), 0, nullptr, nullptr, link());
    EXPECT_EQ(link()[0], 5);
    DesignBuilder d("Any");
    BlockCard card(d);
    link()[0] = 0;
    EDITCARD(0, 0, card.get(), nullptr, link());
    EXPECT_EQ(link()[0], 5);
}

TEST_F(CardInputTest, AButtonEndsTheInputAndARerunGivesItTheFocusBack)
{
    DesignBuilder d("Buttons");
    size_t first = d.add_push_button("First", "First", 0);
    size_t second = d.add_push_button("Second", "Second", 0);
    BlockCard card(d);
    place(card.get(), first, 20, 20, 80, 24);
    place(card.get(), second, 120, 20, 80, 24);
    show(card);

    press_at(control_of(card.get(), second));
    // The queued click on Second ends the input. Word 4 was 0 before the call, and the test checks
    // that it is 0 again.
    edit(card);
    EXPECT_EQ(link()[0], 1);
    EXPECT_EQ(get_u16(link() + 1), design::object_offset(second));
    EXPECT_EQ(GetWindowLong(window(), 4), 0) << "the window's word 4 is given back";

    // The link still holds sub-kind 1 and Second's offset from the first run, so the rerun gives
    // the focus back to Second.
    SetFocus(window());
    edit(card); // nothing more comes: the headless screen asks the task to quit
    EXPECT_EQ(GetFocus(), control_of(card.get(), second)) << "the object that ended the last run";
    EXPECT_EQ(link()[0], 0) << "the quit message ends the input with sub-kind 0";

    // After the quit the link holds sub-kind 0, so the starting object is used. Both buttons have
    // top 20, and First has the smaller x of 20.
    SetFocus(window());
    edit(card);
    EXPECT_EQ(GetFocus(), control_of(card.get(), first)) << "a link of sub-kind 0: top-most, left-most object";
}

TEST_F(CardInputTest, ARadioGroupWhoseVariableIs3ReceivesTheFirstFocusOnItsThirdBox)
{
    DesignBuilder d("Radio");
    size_t group = d.add_check_boxes("Choice", { "One", "Two", "Three" }, BoxKind::RadioButtons);
    BlockCard card(d);
    place(card.get(), group, 20, 20, 100, 20);
    // Variable value 3 makes the focus search match the entry whose box number is 3, not the
    // group's first control.
    card.variable(group)[0] = 3;
    show(card);
    edit(card);
    EXPECT_EQ(GetFocus(), control_of(card.get(), group, 3));
    EXPECT_EQ(windows::library().current_object, kernel::far_of(card.object(group)));
}

TEST_F(CardInputTest, AltAndTheLetterAfterTheAmpersandClicksTheButton)
{
    struct Case {
        const char* label;
        uint8_t key;
        bool clicks;
    };
    // Only a letter after an ampersand acts with Alt. A label without & and one whose & precedes a
    // digit click nothing, and the quit then ends with sub-kind 0.
    for (Case c : { Case { "&Save", 'S', true }, Case { "Save", 'S', false }, Case { "&1st", '1', false } }) {
        DesignBuilder d("Access");
        size_t button = d.add_push_button("Button", c.label, 0);
        BlockCard card(d);
        place(card.get(), button, 20, 20, 80, 24);
        show(card);
        // The link is cleared on every round, so the previous round's sub-kind 1 neither steers
        // the first focus nor passes the check.
        std::memset(link(), 0, 25);
        screen().key_down(VK_MENU);
        screen().key(c.key);
        screen().key_up(VK_MENU);
        edit(card);
        EXPECT_EQ(link()[0], c.clicks ? 1 : 0) << c.label;
        // Deactivating the card means the next round's card is the only one in the window.
        DEACTIVATECARD(1, card.get(), window());
    }
}

TEST_F(CardInputTest, F5ReachesTheFocusedControlUnlessMenuKeysAreAsked)
{
    DesignBuilder d("Keys");
    size_t button = d.add_push_button("Button", "Button", 0);
    BlockCard card(d);
    place(card.get(), button, 20, 20, 80, 24);
    show(card);
    // Without menu keys the filter lets F5 through, so the button logs it once. The input then
    // ends at the quit with sub-kind 0.
    screen().key(VK_F5);
    edit(card);
    EXPECT_EQ(std::count(log().keys.begin(), log().keys.end(), VK_F5), 1) << "an ordinary key of the button";
    EXPECT_EQ(link()[0], 0);

    SetWindowLong(window(), GWL_WNDPROC, static_cast<LPARAM>(kernel::far_proc(menu_window_proc)));
    log().keys.clear();
    screen().key(VK_F5);
    // 0x0800 is kMenuKeys. The filter asks the window for F5's command and gets 77, the handler
    // writes sub-kind 2, and the key never reaches the button.
    edit(card, 0x0800);
    EXPECT_EQ(link()[0], 2) << "F5 became menu command 77";
    EXPECT_EQ(std::count(log().keys.begin(), log().keys.end(), VK_F5), 0);
}

// The menu input: the Alt key posted first to open the menus (not with mode 1), menu keys through the
// keyboard filter, and word 4 of the window left at 0 afterwards whatever it held before.
TEST_F(CardInputTest, TheMenuInputTakesMenuKeysAndLeavesTheWindowWithoutALink)
{
    SetWindowLong(window(), GWL_WNDPROC, static_cast<LPARAM>(kernel::far_proc(menu_window_proc)));
    // A nonzero value different from the real link. Word 4 must come back as 0 rather than this
    // value.
    const uint32_t other_link = kernel::far_of(link()) + 1;
    struct Case {
        uint16_t mode;
        bool with_f5;
        bool alt_posted;
        uint8_t sub_kind;
    };
    const Case cases[] = {
        { 0, true, true, 2 },  // the menus opened, F5 chose command 77
        { 1, true, false, 2 }, // already in the menus: no Alt
        { 0, false, true, 0 }, // nothing chosen until the task is asked to quit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        log().keys.clear();
        // 0x55 bytes ensure that the third case's sub-kind 0 can only come from the quit.
        std::memset(link(), 0x55, 25);
        SetWindowLong(window(), 4, static_cast<LPARAM>(other_link));
        if (c.with_f5)
            screen().key(VK_F5);
        GET_MENU_INPUT(window(), c.mode, link());
        EXPECT_EQ(link()[0], c.sub_kind);
        // The Alt key-down posted to the main window shows up in the key log only when mode is not
        // 1.
        EXPECT_EQ(std::count(log().keys.begin(), log().keys.end(), VK_MENU), c.alt_posted ? 1 : 0);
        EXPECT_EQ(std::count(log().keys.begin(), log().keys.end(), VK_F5), 0) << "F5 was a menu command";
        EXPECT_EQ(GetWindowLong(window(), 4), 0);
    }
}

// An event procedure that runs the card's input again, without end.
struct Nesting {
    // Shared state of the recursing procedure: the card to input, the current and deepest handler
    // depth, and the sub-kind of each refused input.
    void* card = nullptr;
    int depth = 0, deepest = 0;
    std::vector<uint8_t> refused;
};
Nesting& nesting()
{
    // A function-local static is reachable from the plain window procedure. The test resets it
    // with {} before use.
    static Nesting n;
    return n;
}

LRESULT nesting_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_USER + 1)
        return card_window_proc(hwnd, message, wParam, lParam);
    Nesting& n = nesting();
    // After the first refusal, further messages are ignored so that the nested loops can unwind.
    if (!n.refused.empty())
        return 0;
    n.deepest = std::max(n.deepest, ++n.depth);
    // Each level gets its own 25-byte link and frees it after its input returns.
    auto* link = static_cast<uint8_t*>(TAVALLOC(25));
    // Posting before EDITCARD gives the nested loop a message that takes it one level deeper.
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    EDITCARD(hwnd, 0, n.card, nullptr, link);
    if (link[0] == 5)
        n.refused.push_back(link[0]);
    TAVDEALLOC(link);
    --n.depth;
    return 0;
}

TEST_F(CardInputTest, CardInputsNestedWithoutEndMeetAClearLimit)
{
    DesignBuilder d("Nest");
    size_t button = d.add_push_button("Button", "Button", 0);
    BlockCard card(d);
    place(card.get(), button, 20, 20, 80, 24);
    show(card);
    nesting() = {};
    nesting().card = card.get();
    SetWindowLong(window(), GWL_WNDPROC, static_cast<LPARAM>(kernel::far_proc(nesting_window_proc)));
    PostMessage(window(), WM_USER + 1, 0, 0);
    edit(card);
    // The handler at depth d calls EDITCARD while d loops already run. The call is refused once d
    // reaches 32, which is kMaxNesting.
    EXPECT_EQ(nesting().deepest, 32) << "the outer input and 31 nested ones ran; the next was refused";
    EXPECT_EQ(nesting().refused.size(), 1u);
    EXPECT_EQ(nesting().depth, 0);
    EXPECT_EQ(GetWindowLong(window(), 4), 0) << "every loop gave its word back";
}

TEST(CardInputExports, ProgramsFindTheInputRoutinesInTheLibraryByName)
{
    struct Case {
        const char* name;
        kernel::RawProc proc;
    };
    const Case cases[] = {
        { "editcard", reinterpret_cast<kernel::RawProc>(EDITCARD) },
        { "Get_Menu_Input", reinterpret_cast<kernel::RawProc>(GET_MENU_INPUT) },
        { "PROCESSCARDTAB", reinterpret_cast<kernel::RawProc>(PROCESSCARDTAB) },
        { "SETCURRENTOBJECT", reinterpret_cast<kernel::RawProc>(SETCURRENTOBJECT) },
        { "ACTIVATE_EVENT_MSG", reinterpret_cast<kernel::RawProc>(ACTIVATE_EVENT_MSG) },
        { "DES_ACT_CBACK", reinterpret_cast<kernel::RawProc>(DES_ACT_CBACK) },
        { "TAVREL_READ_KEY", reinterpret_cast<kernel::RawProc>(TAVREL_READ_KEY) },
        { "TAVREL_BEEP", reinterpret_cast<kernel::RawProc>(TAVREL_BEEP) },
        { "tavrel_sound", reinterpret_cast<kernel::RawProc>(TAVREL_SOUND) },
    };
    // The names are written in mixed case ("editcard", "Get_Menu_Input", "tavrel_sound"), and each
    // must still resolve to its routine in the library module.
    for (const Case& c : cases)
        EXPECT_EQ(kernel::proc_raw_of(GetProcAddress(cardfile::tavlib_instance(), c.name)), c.proc) << c.name;
}

} // namespace
} // namespace windows_test
