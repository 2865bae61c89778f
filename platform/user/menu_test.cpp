#include "platform/backend/sdl_test_events.h"
#include "platform/gdi/gdi.h"
#include "platform/user/accelerators.h"
#include "platform/user/controls_test_fixture.h"
#include "platform/user/menu.h"

using namespace controls_test;
using namespace user_test;

namespace {

class MenuTest : public ControlsTest {
protected:
    // File: Open (101), Save (102, greyed), separator, Exit (103); Game: New (201, checked).
    HMENU make_bar()
    {
        HMENU file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 101, "&Open...\tCtrl+O");
        AppendMenu(file, MF_GRAYED, 102, "&Save");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_STRING, 103, "E&xit");
        HMENU game = CreatePopupMenu();
        AppendMenu(game, MF_CHECKED, 201, "&New");
        HMENU bar = CreateMenu();
        AppendMenu(bar, MF_POPUP, file, "&File");
        AppendMenu(bar, MF_POPUP, game, "&Game");
        return bar;
    }
    // A main window that leaves its keys and clicks to the default handling, which gives them to the
    // menus.
    HWND menu_window(HMENU bar)
    {
        HWND w = top_level("Dravik", 20, 20, 400, 300);
        SetMenu(w, bar);
        SetFocus(w);
        user::pump_messages();
        message_log().clear();
        return w;
    }
    std::vector<WPARAM> commands(HWND w, UINT message = WM_COMMAND)
    {
        std::vector<WPARAM> out;
        for (const Logged& l : logged(w, message))
            out.push_back(l.wParam);
        return out;
    }
    int16_t row()
    {
        HDC hdc = GetDC(0);
        HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        TEXTMETRIC tm {};
        GetTextMetrics(hdc, &tm);
        SelectObject(hdc, old);
        ReleaseDC(0, hdc);
        return static_cast<int16_t>(tm.tmHeight + 2);
    }
};

TEST_F(MenuTest, ItemsStatesTextsAndRemoval)
{
    HMENU bar = make_bar();
    HMENU file = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 3), 103);
    EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFF);
    EXPECT_EQ(GetMenuState(bar, 102, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED) << "found inside the drop-down";
    EXPECT_EQ(CheckMenuItem(bar, 201, MF_UNCHECKED), static_cast<int16_t>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(bar, 201, MF_BYCOMMAND) & MF_CHECKED, 0);
    EXPECT_EQ(EnableMenuItem(file, 102, MF_ENABLED), static_cast<int16_t>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(file, 999, MF_GRAYED), -1);
    ModifyMenu(bar, 1, MF_BYPOSITION | MF_POPUP, GetSubMenu(bar, 1), "&Lottery");
    char text[32];
    GetMenuString(bar, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Lottery") << "a drop-down's title changes";
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) >> 8, 1u) << "a drop-down's state counts its items";
    EXPECT_TRUE(DeleteMenu(file, 102, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(file), 3);
    HMENU game = GetSubMenu(bar, 1);
    EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(game), 1) << "a removed drop-down stays";
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(file), -1) << "destroying a bar destroys its drop-downs";
}

TEST_F(MenuTest, TemplatesBuildNestedMenus)
{
    // Version and header size, then "&File" (popup: "&Open" 101, separator, "E&xit" 103, end), "&Help" 900 (end).
    std::vector<uint8_t> t = { 0, 0, 0, 0 };
    auto word = [&](uint16_t w) {
        t.push_back(static_cast<uint8_t>(w));
        t.push_back(static_cast<uint8_t>(w >> 8));
    };
    auto text = [&](const char* s) { t.insert(t.end(), s, s + std::strlen(s) + 1); };
    word(MF_POPUP);
    text("&File");
    word(0);
    word(101);
    text("&Open");
    word(0);
    word(0);
    text("");
    word(MF_END);
    word(103);
    text("E&xit");
    word(MF_END);
    word(900);
    text("&Help");
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(t.size()));
    std::memcpy(GlobalLock(block), t.data(), t.size());
    HMENU menu = LoadMenuIndirect(GlobalLock(block));
    GlobalUnlock(block);
    ASSERT_NE(menu, 0);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(menu, 1), 900);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, 0);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(file, 2), 103);
    // A template cut short is refused.
    std::memcpy(GlobalLock(block), t.data(), t.size());
    GlobalUnlock(block);
    HGLOBAL shorter = GlobalAlloc(GMEM_MOVEABLE, 20);
    std::memcpy(GlobalLock(shorter), t.data(), 20);
    EXPECT_EQ(LoadMenuIndirect(GlobalLock(shorter)), 0);
    GlobalUnlock(shorter);
    GlobalFree(shorter);
    GlobalFree(block);
}

TEST_F(MenuTest, AltOpensTheBarAndEnterChoosesACommand)
{
    HWND w = menu_window(make_bar());
    screen().key(VK_MENU);   // Alt alone: the bar, File highlighted
    screen().key(VK_DOWN);   // File drops down with Open highlighted
    screen().key(VK_RETURN); // Open
    user::pump_messages();
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 101 }));
    ASSERT_FALSE(logged(w, WM_INITMENUPOPUP).empty());
    EXPECT_EQ(logged(w, WM_INITMENUPOPUP)[0].wParam, GetSubMenu(GetMenu(w), 0));
    EXPECT_FALSE(logged(w, WM_INITMENU).empty());
}

// The key that closes the menus is theirs: no character of it reaches the window afterwards, where it
// would be a key the user never typed for it.
TEST_F(MenuTest, KeysThatCloseTheMenusLeaveNoCharacterBehind)
{
    HWND w = menu_window(make_bar());
    screen().key(VK_MENU);
    screen().key(VK_DOWN);
    screen().key(VK_RETURN); // Open
    user::pump_messages();
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 101 }));
    EXPECT_TRUE(logged(w, WM_CHAR).empty());
    screen().key_down(VK_MENU);
    screen().key('F');
    screen().key_up(VK_MENU);
    screen().key(VK_ESCAPE); // File closes, the bar stays
    screen().key(VK_ESCAPE); // the bar closes
    user::pump_messages();
    EXPECT_TRUE(logged(w, WM_CHAR).empty());
    // Typing goes on reaching the window once the menus are closed.
    screen().key('A');
    user::pump_messages();
    ASSERT_EQ(logged(w, WM_CHAR).size(), 1u);
    EXPECT_EQ(logged(w, WM_CHAR)[0].wParam, static_cast<WPARAM>('a'));
}

TEST_F(MenuTest, AltLetterAndLettersChooseByAccessKey)
{
    HWND w = menu_window(make_bar());
    screen().key_down(VK_MENU);
    screen().key('F');
    screen().key_up(VK_MENU);
    screen().key('X');
    user::pump_messages();
    ASSERT_EQ(logged(w, WM_INITMENUPOPUP).size(), 1u) << "Alt+F dropped File down";
    EXPECT_EQ(logged(w, WM_INITMENUPOPUP)[0].wParam, GetSubMenu(GetMenu(w), 0));
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 103 }));
}

TEST_F(MenuTest, MenuBarTakesRoomInTheFrameAndIsDrawnThere)
{
    HWND plain = top_level("Plain", 20, 20, 400, 300);
    HWND w = menu_window(make_bar());
    RECT without, with;
    GetClientRect(plain, &without);
    GetClientRect(w, &with);
    int16_t bar_height = GetSystemMetrics(SM_CYMENU);
    EXPECT_EQ(with.bottom, without.bottom - bar_height);
    EXPECT_EQ(with.right, without.right);
    // The bar is the band just above the client area.
    POINT origin { 0, 0 };
    ClientToScreen(w, &origin);
    int16_t mid = static_cast<int16_t>(origin.y - bar_height / 2);
    LPARAM on_bar = static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(origin.x + 200), static_cast<uint16_t>(mid)));
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, on_bar), HTMENU);
    LPARAM in_client
        = static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(origin.x + 200), static_cast<uint16_t>(origin.y + 1)));
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, in_client), HTCLIENT);
    // Its bottom line is drawn in the frame colour across the window.
    EXPECT_EQ(user::screen_pixel(origin.x + 300, origin.y - 1), 0x000000u);
    // A window that loses its menu gets the room back.
    SetMenu(w, 0);
    GetClientRect(w, &with);
    EXPECT_EQ(with.bottom, without.bottom);
}

TEST_F(MenuTest, ClicksOnTheBarChooseFromADropDownOrTheBarItself)
{
    HWND w = menu_window(make_bar());
    POINT origin { 0, 0 };
    ClientToScreen(w, &origin);
    int16_t bar_mid = static_cast<int16_t>(origin.y - GetSystemMetrics(SM_CYMENU) / 2);
    // File is the first item of the bar; its drop-down opens just under it.
    screen().click(static_cast<int16_t>(origin.x + 6), bar_mid);
    screen().click(static_cast<int16_t>(origin.x + 30), static_cast<int16_t>(origin.y + 2 + row() / 2)); // Open
    user::pump_messages();
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 101 }));
    // A command on the bar itself is chosen where the button comes up.
    HMENU commands_bar = CreateMenu();
    AppendMenu(commands_bar, MF_STRING, 901, "&Help");
    SetMenu(w, commands_bar);
    message_log().clear();
    screen().click(static_cast<int16_t>(origin.x + 6), bar_mid);
    user::pump_messages();
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 901 }));
}

TEST_F(MenuTest, F10ArrowsReachTheNextDropDown)
{
    HWND w = menu_window(make_bar());
    screen().key(VK_F10);
    screen().key(VK_DOWN);
    screen().key(VK_RIGHT); // to Game, dropped down
    screen().key(VK_RETURN);
    user::pump_messages();
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 201 }));
}

TEST_F(MenuTest, AGreyedItemSendsNothing)
{
    HWND w = menu_window(make_bar());
    screen().key_down(VK_MENU);
    screen().key('F');
    screen().key_up(VK_MENU);
    screen().key('S'); // Save is greyed: the menu stays open
    screen().key(VK_DOWN);
    screen().key(VK_UP);
    screen().key(VK_RETURN); // still on Save
    screen().key(VK_ESCAPE);
    screen().key(VK_ESCAPE);
    user::pump_messages();
    EXPECT_TRUE(commands(w).empty());
    EXPECT_EQ(logged(w, WM_EXITMENULOOP).size(), 1u) << "the menus were left";
}

TEST_F(MenuTest, PopupMenuChosenByMouseAndGreyedClickIgnored)
{
    HWND w = menu_window(make_bar());
    HMENU file = GetSubMenu(GetMenu(w), 0);
    int16_t r = row();
    // Rows start below the frame and a pixel of room: Open, Save, separator, Exit.
    int16_t x = 120, y = 100;
    screen().click(static_cast<int16_t>(x + 30), static_cast<int16_t>(y + 2 + r + r / 2)); // Save: nothing
    screen().click(static_cast<int16_t>(x + 30), static_cast<int16_t>(y + 2 + r / 2));     // Open
    EXPECT_TRUE(TrackPopupMenu(file, TPM_LEFTALIGN, x, y, 0, w, nullptr));
    user::pump_messages();
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 101 }));
}

TEST_F(MenuTest, SystemMenuGivesSystemCommands)
{
    HWND w = menu_window(CreateMenu());
    SetMenu(w, 0);
    screen().key_down(VK_MENU);
    screen().key(VK_SPACE);
    screen().key_up(VK_MENU);
    screen().key('N'); // Minimize
    user::pump_messages();
    EXPECT_EQ(commands(w, WM_SYSCOMMAND), (std::vector<WPARAM> { SC_MINIMIZE }));
    EXPECT_TRUE(IsIconic(w));
}

// The system menu offers what the window's state allows each time it opens.
TEST_F(MenuTest, SystemMenuStatesFollowMaximizeMinimizeAndRestore)
{
    HWND w = menu_window(CreateMenu());
    SetMenu(w, 0);
    auto greyed
        = [&](UINT command) { return (GetMenuState(GetSystemMenu(w, 0), command, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    auto open_and_close = [&] {
        screen().key(VK_ESCAPE); // read by the menu loop that the command starts
        SendMessage(w, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        user::pump_messages();
    };
    GetSystemMenu(w, 0); // built while the window is restored
    struct Case {
        int show;
        bool restore, move, size, minimize, maximize; // greyed
    };
    const Case cases[] = {
        { SW_SHOWMAXIMIZED, false, true, true, false, true },
        { SW_MINIMIZE, false, false, true, true, false },
        { SW_RESTORE, true, false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        ShowWindow(w, static_cast<int16_t>(c.show));
        user::pump_messages();
        open_and_close();
        EXPECT_EQ(greyed(SC_RESTORE), c.restore);
        EXPECT_EQ(greyed(SC_MOVE), c.move);
        EXPECT_EQ(greyed(SC_SIZE), c.size);
        EXPECT_EQ(greyed(SC_MINIMIZE), c.minimize);
        EXPECT_EQ(greyed(SC_MAXIMIZE), c.maximize);
        EXPECT_FALSE(greyed(SC_CLOSE));
    }
}

// A minimized window shows its icon box and its title (not a blank square that its own paint left),
// and one click on it opens its system menu where it lies, without moving it.
TEST_F(MenuTest, MinimizedWindowShowsIconAndTitleAndOneClickOpensItsSystemMenu)
{
    HWND w = menu_window(CreateMenu());
    SetMenu(w, 0);
    SetWindowText(w, "Lotto");
    // A child covering the client area: the icon shows none of it.
    CreateWindow("BUTTON", "Inside", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, w, 0, 0, nullptr);
    ShowWindow(w, SW_MINIMIZE);
    user::pump_messages();
    RECT r;
    GetWindowRect(w, &r);
    auto rgb = [](int16_t index) {
        COLORREF c = GetSysColor(index);
        return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    };
    int cx = (r.left + r.right) / 2;
    uint32_t box = user::screen_pixel(cx, r.top + 10);
    EXPECT_TRUE(box == rgb(COLOR_ACTIVECAPTION) || box == rgb(COLOR_INACTIVECAPTION)) << std::hex << box;
    int text_pixels = 0;
    for (int y = r.top + GetSystemMetrics(SM_CYICON) + 5; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (user::screen_pixel(x, y) == rgb(COLOR_CAPTIONTEXT)
                || user::screen_pixel(x, y) == rgb(COLOR_INACTIVECAPTIONTEXT))
                ++text_pixels;
    EXPECT_GT(text_pixels, 20) << "the title under the icon";

    message_log().clear();
    screen().click(static_cast<int16_t>(cx), static_cast<int16_t>(r.top + 10));
    screen().key(VK_ESCAPE); // closes the menu the click opened
    user::pump_messages();
    auto inits = logged(w, WM_INITMENU);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].wParam, GetSystemMenu(w, 0));
    EXPECT_TRUE(IsIconic(w));
    RECT after;
    GetWindowRect(w, &after);
    EXPECT_EQ(after.left, r.left);
    EXPECT_EQ(after.top, r.top);
}

TEST_F(MenuTest, AltLetterWithoutAMenuBarBeepsAndOpensNothing)
{
    HWND w = menu_window(CreateMenu());
    SetMenu(w, 0);
    int beeps = screen().beep_count();
    screen().key_down(VK_MENU);
    screen().key('Q');
    screen().key_up(VK_MENU);
    user::pump_messages();
    EXPECT_EQ(screen().beep_count(), beeps + 1);
    EXPECT_TRUE(logged(w, WM_INITMENU).empty()) << "the system menu stays closed";
}

TEST_F(MenuTest, AcceleratorsGiveCommandsButNotGreyedOnes)
{
    HWND w = menu_window(make_bar());
    const uint8_t entries[] = { FVIRTKEY | FCONTROL, 'O', 0, 101, 0, // Ctrl+O: Open
        FVIRTKEY, VK_F2, 0, 102, 0,                                  // F2: Save (greyed)
        FVIRTKEY | FLASTENTRY, VK_F5, 0, 77, 0 };                    // F5: a command without an item
    HACCEL table = CreateAcceleratorTable(entries, sizeof entries);
    ASSERT_NE(table, 0);
    std::vector<int16_t> taken;
    screen().key_down(VK_CONTROL);
    screen().key('O');
    screen().key_up(VK_CONTROL);
    screen().key('O');
    screen().key(VK_F2);
    screen().key(VK_F5);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message == WM_KEYDOWN)
            taken.push_back(TranslateAccelerator(w, table, &m));
        else {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    EXPECT_EQ(taken, (std::vector<int16_t> { 0, 1, 0, 1, 1 }));
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 101, 77 }));
    EXPECT_EQ(HIWORD(static_cast<uint32_t>(logged(w, WM_COMMAND)[0].lParam)), 1) << "marked as from an accelerator";
    DestroyAcceleratorTable(table);
}

// On the SDL window with a German keyboard: AltGr+E types the euro sign and opens no menu, whether
// the desktop sends the text after the E key or right after AltGr; Alt with the key printed Z (the US
// Y place) drops the Z menu down, even though the desktop also sends "z" as text, and a printed letter
// typed there chooses the item.
TEST_F(MenuTest, GermanKeyboardTypesAltGrCharactersAndAccessKeysFollowThePrintedLetters)
{
    using namespace sdl_test;
    HMENU bar = make_bar();
    HMENU zoom = CreatePopupMenu();
    AppendMenu(zoom, MF_STRING, 301, "&In");
    AppendMenu(bar, MF_POPUP, zoom, "&Zoom");
    HWND w = menu_window(bar);
    const uint16_t num = KMOD_NUM, ralt = KMOD_NUM | KMOD_RALT, lalt = KMOD_NUM | KMOD_LALT;
    const std::vector<SDL_Event> presses[] = {
        { down(SDL_SCANCODE_RALT, SDLK_RALT, ralt), down(SDL_SCANCODE_E, 'e', ralt), text("\xE2\x82\xAC"),
            up(SDL_SCANCODE_E, 'e', ralt), up(SDL_SCANCODE_RALT, SDLK_RALT, num) },
        { down(SDL_SCANCODE_RALT, SDLK_RALT, ralt), text("\xE2\x82\xAC"), up(SDL_SCANCODE_E, 'e', ralt),
            up(SDL_SCANCODE_RALT, SDLK_RALT, num) },
    };
    for (const std::vector<SDL_Event>& press : presses)
        for (const backend::DeviceEvent& e : sdl_test::translate(press).events)
            screen().push(e);
    user::pump_messages();
    EXPECT_EQ(commands(w, WM_CHAR), (std::vector<WPARAM> { 0x80, 0x80 }));
    EXPECT_TRUE(logged(w, WM_ENTERMENULOOP).empty()) << "AltGr is no Alt pressed alone";

    const std::vector<SDL_Event> alt_z_then_i = { down(SDL_SCANCODE_LALT, SDLK_LALT, lalt),
        down(SDL_SCANCODE_Y, 'z', lalt), text("z"), up(SDL_SCANCODE_Y, 'z', lalt),
        up(SDL_SCANCODE_LALT, SDLK_LALT, num), down(SDL_SCANCODE_I, 'i'), text("i"), up(SDL_SCANCODE_I, 'i') };
    for (const backend::DeviceEvent& e : sdl_test::translate(alt_z_then_i).events)
        screen().push(e);
    user::pump_messages();
    ASSERT_EQ(logged(w, WM_INITMENUPOPUP).size(), 1u) << "Alt+Z dropped Zoom down";
    EXPECT_EQ(logged(w, WM_INITMENUPOPUP)[0].wParam, zoom);
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 301 }));
    EXPECT_EQ(commands(w, WM_CHAR).size(), 2u) << "nothing more was typed";
}

// AltGr+E on a German keyboard types the euro sign; it is neither Alt+E nor Ctrl+Alt+E, while the left
// Alt with E still gives Alt+E's command.
TEST_F(MenuTest, AltGrCharactersAreNoAcceleratorKeys)
{
    using namespace sdl_test;
    HWND w = menu_window(make_bar());
    const uint8_t entries[] = { FVIRTKEY | FALT, 'E', 0, 88, 0,   // Alt+E
        FVIRTKEY | FALT | FCONTROL | FLASTENTRY, 'E', 0, 89, 0 }; // Ctrl+Alt+E
    HACCEL table = CreateAcceleratorTable(entries, sizeof entries);
    ASSERT_NE(table, 0);
    const uint16_t num = KMOD_NUM, ralt = KMOD_NUM | KMOD_RALT, lalt = KMOD_NUM | KMOD_LALT;
    const std::vector<SDL_Event> keys = { down(SDL_SCANCODE_RALT, SDLK_RALT, ralt), down(SDL_SCANCODE_E, 'e', ralt),
        text("\xE2\x82\xAC"), up(SDL_SCANCODE_E, 'e', ralt), up(SDL_SCANCODE_RALT, SDLK_RALT, num),
        down(SDL_SCANCODE_LALT, SDLK_LALT, lalt), down(SDL_SCANCODE_E, 'e', lalt), text("e"),
        up(SDL_SCANCODE_E, 'e', lalt), up(SDL_SCANCODE_LALT, SDLK_LALT, num) };
    for (const backend::DeviceEvent& e : sdl_test::translate(keys).events)
        screen().push(e);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && TranslateAccelerator(w, table, &m))
            continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EXPECT_EQ(commands(w, WM_CHAR), (std::vector<WPARAM> { 0x80 }));
    EXPECT_EQ(commands(w), (std::vector<WPARAM> { 88 }));
    DestroyAcceleratorTable(table);
}

} // namespace
