/*
 * Tests of the window layer, each built on the UserTest fixture. A test makes windows with the
 * fixture's top_level and child helpers, clears message_log() so that only the step under test is
 * recorded, acts through the system calls, and then checks the result. Results are checked either
 * as an ordered list of "label MESSAGE" strings from trace() or as single records from
 * logged(hwnd, message). Some file-scope window procedures pass what they see back to the tests
 * through globals, which the tests reset before use because they outlive each test.
 */
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/kernel/tasks.h"
#include "platform/user/controls.h"
#include "platform/user/user_test_fixture.h"

#include <cstring>

using namespace user_test;
using Steps = std::vector<std::string>;

namespace {

class WindowTest : public UserTest { };

TEST_F(WindowTest, ChildMessagesOnCreateShowFocusAndDestroyComeInTheSystemsOrder)
{
    HWND top = top_level();
    ASSERT_TRUE(top);
    // Creating the top window queues its own messages. Pumping and then clearing keeps them out of
    // the child's trace.
    user::pump_messages();
    message_log().clear();

    HWND c = child(top, 7, 10, 10, 50, 20);
    ASSERT_TRUE(c);
    // The labels in names are the ones the expected lists use. A window missing from the map could
    // not be written into those lists.
    std::map<HWND, std::string> names { { top, "top" }, { c, "child" } };
    // Non-client creation comes before WM_CREATE, and SIZE and MOVE follow it. The parent hears of
    // the child before the child is shown. Creating the child does not move the focus, as the next
    // check shows.
    EXPECT_EQ(trace(names),
        (Steps { "child NCCREATE", "child NCCALCSIZE", "child CREATE", "child SIZE", "child MOVE", "top PARENTNOTIFY",
            "child SHOWWINDOW", "child POSCHANGING", "child POSCHANGED" }));
    EXPECT_EQ(GetFocus(), top);

    message_log().clear();
    // SetFocus returns the window that had the focus, here top.
    EXPECT_EQ(SetFocus(c), top);
    EXPECT_EQ(trace(names), (Steps { "top KILLFOCUS", "child SETFOCUS" }));
    ASSERT_EQ(logged(c, WM_SETFOCUS).size(), 1u);
    // In each focus message wParam names the other window. SETFOCUS carries the one that lost the
    // focus, and KILLFOCUS carries the one that gains it.
    EXPECT_EQ(logged(c, WM_SETFOCUS)[0].wParam, top);
    EXPECT_EQ(logged(top, WM_KILLFOCUS)[0].wParam, c);

    message_log().clear();
    DestroyWindow(c);
    // On destruction the parent is told first and the child is hidden. The focus goes back to the
    // parent before WM_DESTROY, and WM_NCDESTROY is the last message the child gets.
    EXPECT_EQ(trace(names),
        (Steps { "top PARENTNOTIFY", "child POSCHANGING", "child POSCHANGED", "child KILLFOCUS", "top SETFOCUS",
            "child DESTROY", "child NCDESTROY" }));
    EXPECT_FALSE(IsWindow(c));
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(WindowTest, ActivationDeactivatesTheOtherWindowAndNamesIt)
{
    HWND a = top_level("A", 10, 10, 200, 150);
    HWND b = top_level("B", 250, 10, 200, 150);
    // The most recently created top-level window is the active one.
    EXPECT_EQ(GetActiveWindow(), b);
    message_log().clear();
    SetActiveWindow(a);
    std::map<HWND, std::string> names { { a, "a" }, { b, "b" } };
    // The second argument names the messages left out of the comparison: hit tests, cursor, text
    // and position traffic whose number may vary.
    EXPECT_EQ(trace(names, { WM_NCHITTEST, WM_SETCURSOR, WM_GETTEXT, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED }),
        (Steps { "b NCACTIVATE", "b ACTIVATE", "a NCACTIVATE", "a QUERYNEWPALETTE", "a ACTIVATE", "b KILLFOCUS",
            "a SETFOCUS" }));
    auto deactivate = logged(b, WM_ACTIVATE);
    ASSERT_EQ(deactivate.size(), 1u);
    EXPECT_EQ(deactivate[0].wParam, WA_INACTIVE);
    // The low word of WM_ACTIVATE's lParam names the other window: a for b's deactivation, and b
    // for a's activation. lParam is cast to 32 bits first so that LOWORD takes its low 16 bits.
    EXPECT_EQ(LOWORD(static_cast<uint32_t>(deactivate[0].lParam)), a);
    auto activate = logged(a, WM_ACTIVATE);
    EXPECT_EQ(activate[0].wParam, WA_ACTIVE);
    EXPECT_EQ(LOWORD(static_cast<uint32_t>(activate[0].lParam)), b);
    // The activated window comes to the top of the stacking order.
    EXPECT_EQ(GetTopWindow(0), a);
}

TEST_F(WindowTest, WindowWordsAreRawBytesAndLongsSpanFourOfThem)
{
    HWND w = top_level();
    // SetWindowLong returns the previous value, 0 in fresh extra bytes. 0x12345678 is stored low
    // byte first at bytes 4..7, so the word at 4 is 0x5678 and the word at 6 is 0x1234.
    EXPECT_EQ(SetWindowLong(w, 4, 0x12345678), 0);
    EXPECT_EQ(GetWindowWord(w, 4), 0x5678);
    EXPECT_EQ(GetWindowWord(w, 6), 0x1234);
    EXPECT_EQ(SetWindowWord(w, 14, 0xBEEF), 0);
    // The long at 12 spans bytes 12..15. Bytes 12 and 13 are still 0 and bytes 14 and 15 hold
    // 0xBEEF, giving 0xBEEF0000.
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLong(w, 12)), 0xBEEF0000u);
    // Beyond the class's 16 extra bytes nothing is read or written.
    EXPECT_EQ(SetWindowLong(w, 14, 1), 0);
    EXPECT_EQ(GetWindowWord(w, 14), 0xBEEF);
    EXPECT_EQ(GetWindowWord(w, 16), 0);
    // Negative offsets name built-in fields, and -100 is none of them.
    EXPECT_EQ(GetWindowLong(w, -100), 0);
}

LRESULT subclass_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// g_previous holds the class procedure's address, read before the subclass replaces it.
// g_subclass_seen records each message subclass_proc receives, in arrival order.
FarPtr g_previous = 0;
std::vector<UINT> g_subclass_seen;

LRESULT subclass_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_subclass_seen.push_back(message);
    if (message == WM_USER + 1)
        return 99; // handled here, never reaches the class procedure
    // g_previous is a far address, not a C++ function pointer, so it is reached through
    // CallWindowProc.
    return CallWindowProc(g_previous, hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassingSeesMessagesFirstAndPassesThemOn)
{
    HWND w = top_level();
    g_subclass_seen.clear();
    g_previous = static_cast<FarPtr>(GetWindowLong(w, GWL_WNDPROC));
    ASSERT_NE(g_previous, 0u);
    // far_proc gives subclass_proc an address the window layer accepts. The returned old value
    // must match the procedure read just before.
    EXPECT_EQ(static_cast<FarPtr>(SetWindowLong(w, GWL_WNDPROC, static_cast<LPARAM>(kernel::far_proc(subclass_proc)))),
        g_previous);
    message_log().clear();

    EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 99);
    // The log is filled behind the subclass, so a message answered in subclass_proc never shows up
    // there.
    EXPECT_TRUE(logged(w, WM_USER + 1).empty());
    SendMessage(w, WM_USER + 2, 5, 6);
    ASSERT_EQ(logged(w, WM_USER + 2).size(), 1u);
    EXPECT_EQ(g_subclass_seen, (std::vector<UINT> { WM_USER + 1, WM_USER + 2 }));
    // Text set through the subclass reaches the default handling behind the class procedure.
    SetWindowText(w, "Renamed");
    char text[32];
    // The length returned, 7, counts the characters of "Renamed" without the terminator.
    EXPECT_EQ(GetWindowText(w, text, sizeof(text)), 7);
    EXPECT_STREQ(text, "Renamed");
    // A procedure that was never registered is refused.
    EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, 0x7FFF0000), 0);
}

TEST_F(WindowTest, ClassesAreFoundWithoutRegardToCaseAndRefuseDuplicates)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = logging_proc;
    wc.lpszClassName = "logwnd";
    // "logwnd" is refused because a class spelled "LogWnd" already exists and the lookup ignores
    // case.
    EXPECT_FALSE(RegisterClass(&wc));
    HWND w = CreateWindow("LOGWND", "x", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_TRUE(w);
    char name[16];
    // The class keeps the spelling it was registered with, not the spelling used in CreateWindow.
    EXPECT_EQ(GetClassName(w, name, sizeof(name)), 6);
    EXPECT_STREQ(name, "LogWnd");
    EXPECT_FALSE(UnregisterClass("LogWnd", 0)); // a window of it still lives
    EXPECT_FALSE(UnregisterClass(nullptr, 0));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("LogWnd", 0));
    // Once unregistered, the class can no longer make windows.
    EXPECT_FALSE(CreateWindow("LogWnd", "x", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
    EXPECT_FALSE(CreateWindow("NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
}

TEST_F(WindowTest, StandardControlsAreThereFromTheStartAndAfterARestart)
{
    // No dialog has run: the windowing services registered the standard classes when they started.
    for (int round = 0; round < 2; ++round) {
        // The same checks run after the restart at the end of round 0. So start() must register
        // the standard classes again, and not only on the first run.
        for (const char* cls : { "BUTTON", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR", "EDIT" })
            EXPECT_TRUE(CreateWindow(cls, "OK", WS_POPUP | WS_VISIBLE, 5, 5, 80, 60, 0, 0, 0, nullptr))
                << cls << " in round " << round;
        HWND button = CreateWindow("BUTTON", "OK", WS_POPUP, 5, 5, 80, 20, 0, 0, 0, nullptr);
        // The DLGC_BUTTON bit shows that the button class's own procedure answered, not default
        // handling.
        EXPECT_TRUE(SendMessage(button, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) << "the button's own procedure answers";
        user::shutdown();
        user::start();
    }
}

TEST_F(WindowTest, DeactivationRepaintsTheFrameAroundTheClientArea)
{
    HWND first = top_level("First", 20, 20, 300, 200);
    user::pump_messages();
    POINT inside { 150, 100 };
    ClientToScreen(first, &inside);
    RECT wr;
    GetWindowRect(first, &wr);
    // The caption band lies below the top frame. If SM_CYFRAME were 4 and wr.top 20, the sampled
    // row would be 28.
    int16_t caption_y = static_cast<int16_t>(wr.top + GetSystemMetrics(SM_CYFRAME) + 4);
    // First is the only top-level window here, so it is active.
    EXPECT_EQ(user::screen_pixel(wr.left + 50, caption_y), 0x000080u) << "navy: the active caption";
    top_level("Second", 400, 300, 200, 150);
    user::pump_messages();
    // Creating Second activates it, and pumping lets First repaint as inactive.
    EXPECT_EQ(user::screen_pixel(wr.left + 50, caption_y), 0xFFFFFFu) << "white: the inactive caption";
    EXPECT_EQ(user::screen_pixel(inside.x, inside.y), 0xFFFFFFu)
        << "the client area keeps its white, not the grey of an inactive border";
}

// g_create_params receives lpCreateParams as watched_proc sees it in WM_CREATE. g_refuse_create
// makes WM_CREATE return -1.
FarPtr g_create_params = 0;
bool g_refuse_create = false;

LRESULT watched_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        // lParam is a far address. near_as maps it to a host pointer, and a null result leaves the
        // parameter 0.
        auto* cs = kernel::near_as<CREATESTRUCT>(static_cast<FarPtr>(lParam));
        g_create_params = cs ? cs->lpCreateParams : 0;
        // Returning -1 from WM_CREATE makes CreateWindow fail and return 0, as the refusing call
        // below expects.
        return g_refuse_create ? -1 : 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, CreationDataReachesCreateAsFarPointerAndCreateCanRefuse)
{
    static uint8_t block[8] = { 1, 2, 3, 4 };
    // block becomes a segment so that far_of can give it a far address. The segment is removed at
    // the end.
    uint16_t sel = kernel::add_segment(block, sizeof(block));
    WNDCLASS wc {};
    wc.lpfnWndProc = watched_proc;
    wc.lpszClassName = "Watched";
    ASSERT_TRUE(RegisterClass(&wc));
    g_refuse_create = false;
    HWND w = CreateWindow("Watched", "t", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, block);
    ASSERT_TRUE(w);
    // The creation parameter arrives as block's far address, not as the host pointer that was
    // passed in.
    EXPECT_EQ(g_create_params, kernel::far_of(block));
    g_refuse_create = true;
    EXPECT_FALSE(CreateWindow("Watched", "t", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
    // The flag is reset because the global outlives the test.
    g_refuse_create = false;
    kernel::remove_segment(sel);
}

TEST_F(WindowTest, RectanglesAndCoordinateConversionFollowFramesAndParents)
{
    HWND top = top_level("T", 40, 30, 300, 200);
    RECT wr;
    GetWindowRect(top, &wr);
    EXPECT_EQ(wr.left, 40);
    EXPECT_EQ(wr.top, 30);
    // CreateWindow takes a width and height, so right is 40 + 300 = 340 and bottom is 30 + 200 =
    // 230.
    EXPECT_EQ(wr.right, 340);
    EXPECT_EQ(wr.bottom, 230);
    RECT adjusted { 0, 0, 100, 100 };
    // Starting from a 100 by 100 client, the rectangle grows by the frame and caption. left and
    // top turn negative, so each size less 100 is the non-client extent, and the client is the
    // window less that.
    AdjustWindowRect(&adjusted, WS_OVERLAPPEDWINDOW, 0);
    RECT cr;
    GetClientRect(top, &cr);
    EXPECT_EQ(cr.right, 300 - (adjusted.right - adjusted.left - 100));
    EXPECT_EQ(cr.bottom, 200 - (adjusted.bottom - adjusted.top - 100));

    HWND c = child(top, 1, 10, 20, 50, 40, WS_CHILD | WS_VISIBLE | WS_BORDER);
    POINT p { 0, 0 };
    ClientToScreen(c, &p);
    // The child's client origin is top's left 40, plus top's client offset -adjusted.left, plus
    // the child's x 10, plus 1 for WS_BORDER. If adjusted.left were -4, that gives 40 + 4 + 10 + 1
    // = 55.
    EXPECT_EQ(p.x, 40 - adjusted.left + 10 + 1);
    EXPECT_EQ(p.y, 30 - adjusted.top + 20 + 1);
    ScreenToClient(c, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // This is top's client point (30, 40) in screen terms. The child covers x 10..60 and y 20..60
    // there, so the point lands on the child.
    POINT inside { static_cast<int16_t>(wr.left - adjusted.left + 30),
        static_cast<int16_t>(wr.top - adjusted.top + 40) };
    EXPECT_EQ(WindowFromPoint(inside), c);
    POINT client_point { 30, 40 };
    EXPECT_EQ(ChildWindowFromPoint(top, client_point), c);
}

TEST_F(WindowTest, DeferredBatchMovesEveryWindowAndKeepsSizesAndOrder)
{
    HWND top = top_level();
    HWND a = child(top, 1, 0, 0, 10, 10);
    HWND b = child(top, 2, 20, 0, 10, 10);
    HDWP batch = BeginDeferWindowPos(2);
    // Each DeferWindowPos returns the handle for the next call, which may differ from the one
    // passed in.
    batch = DeferWindowPos(batch, a, 0, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    batch = DeferWindowPos(batch, b, 0, 30, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(batch);
    RECT before;
    GetWindowRect(a, &before);
    EndDeferWindowPos(batch);
    RECT ra, rb, top_client;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    POINT origin { 0, 0 };
    ClientToScreen(top, &origin);
    GetClientRect(top, &top_client);
    // before was read after both deferrals but before EndDeferWindowPos.
    EXPECT_EQ(before.left - origin.x, 0); // nothing moved before the batch ended
    EXPECT_EQ(ra.left - origin.x, 10);
    EXPECT_EQ(ra.top - origin.y, 20);
    // With SWP_NOSIZE the 0 by 0 sizes are ignored, so the width stays 10.
    EXPECT_EQ(ra.right - ra.left, 10);
    EXPECT_EQ(rb.left - origin.x, 30);
    // SWP_NOZORDER keeps the creation order, a then b.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    // A batch naming a window that does not exist is abandoned.
    HDWP bad = BeginDeferWindowPos(1);
    EXPECT_FALSE(DeferWindowPos(bad, 0x7777, 0, 1, 1, 1, 1, 0));
}

TEST_F(WindowTest, ChildrenAreEnumeratedInCreationOrderAndTopLevelWindowsTopFirst)
{
    HWND one = top_level("one");
    HWND two = top_level("two");
    HWND a = child(one, 1, 0, 0, 5, 5);
    HWND a1 = child(a, 2, 0, 0, 2, 2);
    HWND b = child(one, 3, 10, 0, 5, 5);
    std::vector<HWND> seen;
    // A captureless lambda converts to a plain callback, so the lambdas reach seen through a
    // static pointer rather than a capture.
    static std::vector<HWND>* sink = nullptr;
    sink = &seen;
    EnumChildWindows(
        one,
        [](HWND h, LPARAM) -> BOOL {
            sink->push_back(h);
            return 1;
        },
        0);
    // The enumeration is depth first: a's child a1 comes before a's sibling b.
    EXPECT_EQ(seen, (std::vector<HWND> { a, a1, b }));
    seen.clear();
    EnumWindows(
        [](HWND h, LPARAM) -> BOOL {
            sink->push_back(h);
            return 1;
        },
        0);
    // two was created last and sits on top, so it comes first.
    EXPECT_EQ(seen, (std::vector<HWND> { two, one }));
    seen.clear();
    // Returning 0 stops the enumeration.
    EnumWindows(
        [](HWND h, LPARAM) -> BOOL {
            sink->push_back(h);
            return 0;
        },
        0);
    EXPECT_EQ(seen.size(), 1u);
    // The class name is matched without regard to case, and the title must match as given.
    EXPECT_EQ(FindWindow("logwnd", "one"), one);
    EXPECT_EQ(GetParent(a1), a);
    // IsChild holds for a grandchild too.
    EXPECT_TRUE(IsChild(one, a1));
    EXPECT_FALSE(IsChild(two, a1));
}

TEST_F(WindowTest, OwnedWindowsGoWithTheirOwnerAndNameItAsParent)
{
    HWND owner = top_level("owner");
    HWND popup
        = CreateWindow("LogWnd", "popup", WS_POPUP | WS_VISIBLE | WS_DLGFRAME, 50, 50, 100, 80, owner, 0, 0, nullptr);
    // For a popup, GetParent returns the owner.
    EXPECT_EQ(GetParent(popup), owner);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(WindowTest, EnableAndShowStatesAreReportedAndAnnounced)
{
    HWND top = top_level();
    HWND c = child(top, 1, 0, 0, 20, 20, WS_CHILD);
    EXPECT_FALSE(IsWindowVisible(c));
    // ShowWindow returns the previous visibility, false here because c was made without
    // WS_VISIBLE.
    EXPECT_FALSE(ShowWindow(c, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(c));
    ShowWindow(top, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(c)); // a hidden parent hides its children
    ShowWindow(top, SW_SHOW);
    message_log().clear();
    // EnableWindow returns nonzero when the window was disabled before the call: 0 first, then
    // true on re-enabling.
    EXPECT_FALSE(EnableWindow(c, 0));
    EXPECT_FALSE(IsWindowEnabled(c));
    EXPECT_TRUE(EnableWindow(c, 1));
    auto enables = logged(c, WM_ENABLE);
    ASSERT_EQ(enables.size(), 2u);
    // Each WM_ENABLE carries the new state in wParam.
    EXPECT_EQ(enables[0].wParam, 0);
    EXPECT_EQ(enables[1].wParam, 1);
}

TEST_F(WindowTest, MinimizeAndMaximizeChangeStateSizeAndRestore)
{
    HWND top = top_level("T", 40, 30, 300, 200);
    ShowWindow(top, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(top));
    RECT r;
    GetClientRect(top, &r);
    // The client may fall short of the screen width by at most 2 pixels.
    EXPECT_GE(r.right, GetSystemMetrics(SM_CXSCREEN) - 2);
    auto sizes = logged(top, WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wParam, SIZE_MAXIMIZED);
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    // Minimizing a maximized window clears the zoomed state.
    EXPECT_FALSE(IsZoomed(top));
    EXPECT_EQ(logged(top, WM_SIZE).back().wParam, SIZE_MINIMIZED);
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsIconic(top));
    GetWindowRect(top, &r);
    // Restoring returns to the 40..340 rectangle from before the maximize.
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.right, 340);
}

TEST_F(WindowTest, WindowsBelongToTheOneTask)
{
    HWND top = top_level("T");
    HWND child = CreateWindow("LogWnd", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 0, 0, nullptr);
    HTASK task = GetCurrentTask();
    EXPECT_NE(task, 0);
    EXPECT_EQ(GetCurrentTask(), task);
    EXPECT_EQ(GetWindowTask(top), task);
    EXPECT_EQ(GetWindowTask(child), task);
    DestroyWindow(top);
    // The child went with its parent, and a dead handle reports task 0.
    EXPECT_EQ(GetWindowTask(top), 0) << "no window, no task";
}

// The window about to become active is asked to realize its palette before it is told it is active;
// realizing a palette that changes the system palette tells every top-level window which one did it,
// and realizing it again, with nothing changed, tells nobody.
TEST_F(WindowTest, PaletteMessagesOnActivationAndOnAChangedSystemPalette)
{
    HWND a = top_level("A", 10, 10, 200, 150);
    HWND b = top_level("B", 240, 10, 200, 150);
    user::pump_messages();
    message_log().clear();
    SetActiveWindow(a);
    std::vector<UINT> order;
    // Only a's two messages are kept, so other traffic cannot disturb the order being checked.
    for (const Logged& l : message_log())
        if (l.hwnd == a && (l.message == WM_QUERYNEWPALETTE || l.message == WM_ACTIVATE))
            order.push_back(l.message);
    EXPECT_EQ(order, (std::vector<UINT> { WM_QUERYNEWPALETTE, WM_ACTIVATE }));

    // LOGPALETTE holds one entry inline, so the extra member supplies a second contiguous entry
    // for palNumEntries 2.
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[1];
    } lp {};
    lp.head.palVersion = 0x300;
    lp.head.palNumEntries = 2;
    lp.head.palPalEntry[0] = { 12, 34, 56, 0 };
    lp.more[0] = { 78, 90, 12, 0 };
    HPALETTE pal = CreatePalette(&lp.head);
    HDC hdc = GetDC(a);
    HPALETTE old = SelectPalette(hdc, pal, 0);
    message_log().clear();
    // Both new entries change the system palette, so 2 are reported.
    EXPECT_EQ(RealizePalette(hdc), 2u);
    ASSERT_EQ(logged(a, WM_PALETTECHANGED).size(), 1u);
    ASSERT_EQ(logged(b, WM_PALETTECHANGED).size(), 1u);
    // wParam names a, the window whose realization changed the palette.
    EXPECT_EQ(logged(b, WM_PALETTECHANGED)[0].wParam, a);
    message_log().clear();
    RealizePalette(hdc);
    EXPECT_TRUE(logged(b, WM_PALETTECHANGED).empty()) << "nothing changed";
    // The old palette is put back before the DC is released and the palette deleted, since an
    // object still selected into a DC should not be deleted.
    SelectPalette(hdc, old, 0);
    ReleaseDC(a, hdc);
    DeleteObject(pal);
}

} // namespace
