/*
 * Exercises the list box control through messages, simulated clicks and keys, and checks
 * selection, notifications, scrolling, sorting and owner drawing, plus the shared key-to-row
 * helper. The fixture builds a ten-item list with control id 30 under a top-level window, and it
 * collects the command codes that the parent receives from that id. Each test clears the message
 * log after setup and pumps messages after each input. That way only the notifications caused by
 * the step under test are compared.
 */
#include "platform/user/controls_internal.h"
#include "platform/user/controls_test_fixture.h"

using namespace controls_test;
using namespace user_test;

namespace {

class ListBoxTest : public ControlsTest {
protected:
    // LBS_NOTIFY makes the list report selection and click codes, and `extra` adds more styles.
    // Ten items in a list 100 pixels high is more than fits, which the key and scroll-bar tests
    // rely on. The id 30 is what codes() filters on.
    HWND make_list(HWND p, DWORD extra = 0)
    {
        HWND l = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | extra, 10,
            10, 150, 100, p, static_cast<HMENU>(30), 0, nullptr);
        for (const char* t : { "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa" })
            add(l, t);
        return l;
    }
    // Sends any string-taking message with the text's far address as lParam, and returns the
    // list's answer: the new index for adds, or the found index or LB_ERR for finds. The tests
    // pass -1 as `index` when searching.
    LRESULT add(HWND l, const char* text, UINT message = LB_ADDSTRING, WPARAM index = 0)
    {
        // The block also holds the terminating zero, so the control reads a complete C string.
        user::MessageBlock block(std::strlen(text) + 1);
        std::memcpy(block.data(), text, std::strlen(text) + 1);
        return SendMessage(l, message, index, block.far());
    }
    std::string text_of(HWND l, int i)
    {
        user::MessageBlock block(64);
        // A negative result, such as LB_ERR for an index past the end, becomes "<err>". The
        // expectation then shows the failure instead of leftover bytes.
        LRESULT n = SendMessage(l, LB_GETTEXT, static_cast<WPARAM>(i), block.far());
        return n < 0 ? "<err>" : std::string(static_cast<const char*>(block.data()));
    }
    std::vector<uint16_t> codes(HWND p)
    {
        std::vector<uint16_t> out;
        // Keeps only codes from id 30, in the order they arrived.
        for (const Command& c : commands_to(p))
            if (c.id == 30)
                out.push_back(c.code);
        return out;
    }
};

TEST_F(ListBoxTest, ItemMessagesAddInsertFindCountAndReset)
{
    HWND p = top_level();
    // Trace: "pear" lands at 0, and sorted "apple" goes before it at 0. Inserting "zebra" at 1
    // gives apple, zebra, pear, so "pear" is at 2 with length 4.
    HWND l = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_SORT, 10, 10, 150, 100, p, 0, 0, nullptr);
    EXPECT_EQ(add(l, "pear"), 0);
    EXPECT_EQ(add(l, "apple"), 0) << "a sorted list puts a text in its place";
    EXPECT_EQ(add(l, "zebra", LB_INSERTSTRING, 1), 1) << "inserting never sorts";
    EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(text_of(l, 1), "zebra");
    EXPECT_EQ(SendMessage(l, LB_GETTEXTLEN, 2, 0), 4);
    EXPECT_EQ(text_of(l, 5), "<err>");
    EXPECT_EQ(add(l, "PEAR", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1)), 2) << "case does not matter";
    EXPECT_EQ(add(l, "pe", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1)), LB_ERR);
    EXPECT_EQ(add(l, "pe", LB_FINDSTRING, static_cast<WPARAM>(-1)), 2);
    // Index 7 is past three items, so the call fails and leaves no selection.
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 2, 0), 2);
    // The result is the count left afterwards: three items minus one gives 2. Item 2 moves to 1,
    // and the selection moves with it.
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1) << "the selection follows its item";
    // Resetting empties the list and also clears the selection.
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, AccentedLettersFindAndSortByTheCodePageWhateverTheLocale)
{
    HWND p = top_level();
    // Sorted, the list reads Šestka, école, Été. Case is folded before comparing, so école and Été
    // first differ at their second letters. That order gives the indexes 0, 1 and 2 that the finds
    // below expect.
    HWND l = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_SORT, 10, 10, 150, 100, p, 0, 0, nullptr);
    add(l,
        "\xC9"
        "t\xE9"); // Été
    add(l,
        "\xE9"
        "cole"); // école
    add(l,
        "\x8A"
        "estka"); // Šestka
    EXPECT_EQ(add(l,
                  "\xC9"
                  "COLE",
                  LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1)),
        1)
        << "É and é are one letter";
    EXPECT_EQ(add(l, "\xE9t", LB_FINDSTRING, static_cast<WPARAM>(-1)), 2);
    EXPECT_EQ(add(l, "\x9A", LB_FINDSTRING, static_cast<WPARAM>(-1)), 0)
        << "š finds Š, sorted by the code page's bytes";
}

TEST_F(ListBoxTest, ClickSelectsAndNotifiesThenDoubleClickSendsItsCode)
{
    HWND p = top_level();
    HWND l = make_list(p);
    user::pump_messages();
    message_log().clear();
    int16_t h = static_cast<int16_t>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
    // y is half a row into row 2 (for h = 16, 32 + 8 = 40), so the click lands on "gamma" at index
    // 2.
    POINT at = point_in(l, 20, static_cast<int16_t>(h * 2 + h / 2));
    click(at);
    user::pump_messages();
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    // The first click also focuses the list, so LBN_SETFOCUS comes before the selection change.
    EXPECT_EQ(codes(p), (std::vector<uint16_t> { LBN_SETFOCUS, LBN_SELCHANGE }));
    message_log().clear();
    click(at);
    user::pump_messages();
    // The selection is already 2, so the second click adds no LBN_SELCHANGE.
    EXPECT_EQ(codes(p), (std::vector<uint16_t> { LBN_DBLCLK })) << "the second click of a double-click";
}

TEST_F(ListBoxTest, ArrowKeysMoveTheSelectionAndScrollToKeepItShown)
{
    HWND p = top_level();
    HWND l = make_list(p);
    SetFocus(l);
    SendMessage(l, LB_SETCURSEL, 0, 0);
    user::pump_messages();
    message_log().clear();
    screen().key(VK_DOWN);
    screen().key(VK_DOWN);
    screen().key(VK_UP);
    user::pump_messages();
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    // Down, Down, Up from 0 goes 1, 2, 1, with one LBN_SELCHANGE for each key.
    EXPECT_EQ(codes(p), (std::vector<uint16_t> { LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE }));
    screen().key(VK_END);
    user::pump_messages();
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 9);
    EXPECT_GT(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0) << "the last item was scrolled into view";
    message_log().clear();
    // The key is already at the last item, so nothing changes and no code is sent.
    screen().key(VK_DOWN);
    user::pump_messages();
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 9) << "the selection stays on the last item";
    EXPECT_TRUE(codes(p).empty());
    screen().type("b");
    user::pump_messages();
    // "beta" is the item at index 1.
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1) << "a letter chooses the next item starting with it";
}

TEST_F(ListBoxTest, ItsOwnScrollBarScrollsByLines)
{
    HWND p = top_level();
    HWND l = make_list(p);
    user::pump_messages();
    RECT w;
    GetWindowRect(l, &w);
    // The down arrow is the lowest box of the bar at the list's right edge.
    screen().click(static_cast<int16_t>(w.right - 5), static_cast<int16_t>(w.bottom - 5));
    user::pump_messages();
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(GetScrollPos(l, SB_VERT), 1);
}

TEST_F(ListBoxTest, TheBarShowsOnlyWhenNeededUnlessKeptVisible)
{
    HWND p = top_level();
    // Reads the control's own style, which the list changes as the bar is shown or hidden.
    auto bar_shown = [](HWND l) { return (GetWindowLong(l, GWL_STYLE) & WS_VSCROLL) != 0; };
    HWND plain = CreateWindow(
        "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 10, 10, 150, 100, p, 0, 0, nullptr);
    HWND kept = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_DISABLENOSCROLL, 170,
        10, 150, 100, p, 0, 0, nullptr);
    // One item fits, so the plain list drops its bar while LBS_DISABLENOSCROLL keeps it.
    add(plain, "one");
    add(kept, "one");
    EXPECT_FALSE(bar_shown(plain));
    EXPECT_TRUE(bar_shown(kept));
    // Thirteen items overflow the height, so the bar comes back.
    for (int i = 0; i < 12; ++i)
        add(plain, "more");
    EXPECT_TRUE(bar_shown(plain));
    RECT c;
    GetClientRect(plain, &c);
    // The border takes one pixel on each side, hence 150 - 2 before subtracting the bar.
    EXPECT_EQ(c.right, 150 - 2 - GetSystemMetrics(SM_CXVSCROLL)) << "the bar takes its room from the rows";
    SendMessage(plain, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(bar_shown(plain));
}

TEST_F(ListBoxTest, OwnerDrawnRowsAskTheParentForTheirHeightAndDrawing)
{
    HWND p = top_level();
    std::vector<UINT> drawn;
    // Setting r and returning true answers the message for the parent; returning false leaves it
    // to normal handling.
    reactions()[p] = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT& r) {
        if (m == WM_MEASUREITEM) {
            kernel::near_as<MEASUREITEMSTRUCT>(static_cast<FarPtr>(lp))->itemHeight = 21;
            r = 1;
            return true;
        }
        if (m == WM_DRAWITEM) {
            drawn.push_back(kernel::near_as<DRAWITEMSTRUCT>(static_cast<FarPtr>(lp))->itemID);
            r = 1;
            return true;
        }
        return false;
    };
    HWND l = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 10, 10, 150,
        100, p, static_cast<HMENU>(3), 0, nullptr);
    // The height is asked for at creation, before any item exists.
    EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 0, 0), 21);
    // Without LBS_HASSTRINGS, lParam is stored as the item's value and is not read as text.
    SendMessage(l, LB_ADDSTRING, 0, 0x12345678);
    SendMessage(l, LB_ADDSTRING, 0, 0x22);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 0, 0), 0x12345678) << "without strings an item is the owner's value";
    UpdateWindow(l);
    EXPECT_EQ(drawn, (std::vector<UINT> { 0, 1 }));
    RECT c;
    GetClientRect(l, &c);
    // 100 is not a multiple of 21, yet LBS_NOINTEGRALHEIGHT leaves the client 100 high.
    EXPECT_EQ(c.bottom, 100) << "no integral height keeps the size";
}

// The rows the navigation keys reach, shared by the list box and the multi-line field: a page moves by
// one row less than shows, but always by one at least.
TEST(RowForKey, KeysReachTheirRowsInsideTheList)
{
    // `current` is -1 when there is no selection. `expected` is -1 for a key the helper ignores or
    // for an empty list.
    struct Case {
        WPARAM vk;
        int current, count, page, expected;
    };
    // Traces: Page Down from 3 with a page of 4 moves 3 rows to 6. From 8 it stops at 9, the last
    // row. With a page of 1 it still moves 1. From -1, both Up and Down land on row 0.
    const Case cases[] = {
        { VK_DOWN, 3, 10, 4, 4 },
        { VK_UP, 0, 10, 4, 0 },
        { VK_UP, -1, 10, 4, 0 },
        { VK_DOWN, -1, 10, 4, 0 },
        { VK_NEXT, 3, 10, 4, 6 },
        { VK_NEXT, 8, 10, 4, 9 },
        { VK_PRIOR, 3, 10, 4, 0 },
        { VK_NEXT, 3, 10, 1, 4 },
        { VK_HOME, 5, 10, 4, 0 },
        { VK_END, 5, 10, 4, 9 },
        { VK_LEFT, 5, 10, 4, -1 },
        { VK_DOWN, 0, 0, 4, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(controls::row_for_key(c.vk, c.current, c.count, c.page), c.expected)
            << "key " << c.vk << " from " << c.current << " page " << c.page;
}

} // namespace
