// The program's windows on the headless screen: the window stack and its records, the key queue, the
// accelerator lookup, the private messages, help at each context, the message filter, the message
// handler table, and a card's child window that scrolls within the card's edges.
#include "engine/program_context.h"
#include "platform/backend/headless.h"
#include "platform/coding.h"
#include "platform/gdi/gdi.h"
#include "platform/help/help.h"
#include "platform/help/page_text.h"
#include "platform/kernel/dos_file_api.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/segments.h"
#include "platform/user/accelerators.h"
#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"
#include "shell/accelerator_lookup.h"
#include "shell/card_scrolling.h"
#include "shell/drawing_style.h"
#include "shell/event_link_format.h"
#include "shell/handler_table.h"
#include "shell/key_queue.h"
#include "shell/message_filter.h"
#include "shell/private_message_answers.h"
#include "shell/private_messages.h"
#include "shell/program_help.h"
#include "shell/program_test_screen.h"
#include "shell/program_values.h"
#include "shell/window_classes.h"
#include "shell/window_data_format.h"
#include "shell/window_record_format.h"
#include "shell/window_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace pm = shell::private_message;

namespace {

// The test's program module: the menu accelerators (F5 and Ctrl+S on menu items, F6 on a command no
// menu has) and one bitmap resource.
const uint8_t kAccelerators[] = { FVIRTKEY, 0x74, 0x00, 0x00, 0x60, // F5 → 0x6000
    FVIRTKEY | FCONTROL, 'S', 0x00, 0x01, 0x60,                     // Ctrl+S → 0x6001
    FVIRTKEY | FLASTENTRY, 0x75, 0x00, 0x77, 0x77 };                // F6 → 0x7777
// Only the first byte is set and the rest is zero. The tests compare its size (52 bytes) and its
// bytes.
const uint8_t kBitmap[40 + 8 + 4] = { 40 };
// A font resource: a logical font (height 14, face "Arial"), its colour and the ten further bytes.
const uint8_t kFont[64] = { 14, 0, 0, 0, 0, 0, 0, 0, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'r', 'i', 'a', 'l' };
// The id that the program data's font record names at offset 16 in the font test.
constexpr uint16_t kFontResource = 8300;
// The accelerator table sits under the shell's menu accelerator id, where the accelerator lookup
// finds it.
const kernel::ResourceEntry kResources[] = {
    { kernel::RT_ACCELERATOR, shell::kMenuAccelerators, kAccelerators, sizeof kAccelerators },
    { kernel::RT_BITMAP, 300, kBitmap, sizeof kBitmap },
    { kernel::RT_RCDATA, kFontResource, kFont, sizeof kFont },
};
const kernel::ModuleInfo kModule = { "WINTEST", nullptr, 0, kResources, std::size(kResources) };

// Static, so the module is registered once and every test shares the instance.
HINSTANCE test_instance()
{
    static HINSTANCE instance = kernel::register_module(kModule, "WINTEST.EXE");
    return instance;
}

// Each test gets a fresh headless program screen, 20 window records and one event link. The
// records and link come from run-time memory, so their far addresses resolve. The key queue starts
// empty.
class ProgramWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_screen = shell::testing::start_program_screen(test_instance());
        // An assertion inside a helper does not stop SetUp by itself, so a failed screen start is
        // checked here.
        ASSERT_FALSE(HasFailure());
        // A recognisable value that the system-font private message must answer.
        shell::program_values().system_font = 77;
        // Twenty records is more than the 16 stack slots, so the overflow test has records to
        // spare.
        m_records = static_cast<uint8_t*>(TAVALLOC(shell::window_record::kSize * kRecords));
        m_link = static_cast<uint8_t*>(TAVALLOC(shell::event_link::kSize));
        ASSERT_NE(m_records, nullptr);
        ASSERT_NE(m_link, nullptr);
        shell::key_queue().clear();
    }

    // After the windows close, help and the opener are reset so no test leaks them into the next,
    // then the memory is freed and the window system shut down.
    void TearDown() override
    {
        // Newest first, as the application closes its windows.
        for (size_t i = kRecords; i-- > 0;)
            if (handle(i))
                CLOSE_WINDOW(record(i));
        shell::set_help(nullptr, nullptr);
        help::set_opener(nullptr);
        TAVDEALLOC(m_records);
        TAVDEALLOC(m_link);
        user::shutdown();
    }

    static constexpr size_t kRecords = 20;
    // Records lie 16 bytes apart in one block.
    uint8_t* record(size_t i) { return m_records + i * shell::window_record::kSize; }
    // The handle word; 0 while the record's window is closed.
    HWND handle(size_t i) { return coding::get_u16(record(i)); }
    uint16_t record_word(size_t i, uint16_t offset) { return coding::get_u16(record(i) + offset); }

    // Flags −1 and the first window opened, so it becomes both current and main.
    HWND open_main() { return OPEN_WINDOW(record(0), -1, "Dravik", 0, 0, 640, 480); }

    // The window takes part in a card input with the test's event link.
    void attach_link(HWND hwnd, uint8_t sub_kind = 1)
    {
        // The link is zeroed, then its first byte set to the sub kind the window procedure reads.
        std::memset(m_link, 0, shell::event_link::kSize);
        m_link[0] = sub_kind;
        SetWindowLong(hwnd, shell::window_data::kEventLink, static_cast<LPARAM>(kernel::far_of(m_link)));
    }

    // Dispatches what waits; true when the end of card input (0x1000) was among it.
    bool pump()
    {
        bool ended = false;
        MSG msg {};
        // Drains everything waiting. End-of-input messages are only noted, since no card input
        // loop runs here to take them.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == pm::kEndInput) {
                ended = true;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return ended;
    }

    backend::HeadlessBackend* m_screen = nullptr;
    uint8_t* m_records = nullptr;
    uint8_t* m_link = nullptr;
};

TEST_F(ProgramWindows, OpeningAnOpenRecordReturnsZeroAndChangesNothing)
{
    HWND main = open_main();
    ASSERT_NE(main, 0);
    // A snapshot of all 16 record bytes to compare after the refused open.
    std::vector<uint8_t> before(record(0), record(0) + shell::window_record::kSize);

    // Flags 0 would make a card window, but the record is already open, so nothing is created.
    EXPECT_EQ(OPEN_WINDOW(record(0), 0, "Again", 10, 10, 100, 100), 0);
    EXPECT_EQ(std::vector<uint8_t>(record(0), record(0) + shell::window_record::kSize), before);
    EXPECT_EQ(shell::window_stack_depth(), 1u);
    EXPECT_EQ(shell::current_window(), main);
    EXPECT_EQ(shell::main_window(), main);
}

TEST_F(ProgramWindows, TheRunTimeLearnsTheCurrentAndTheMainWindow)
{
    HWND main = open_main();
    // 0x0C is sizing frame plus system menu, without the child bits, so this is a top-level card
    // window.
    HWND card = OPEN_WINDOW(record(1), 0x0C, "Card", 20, 20, 300, 200);
    // Each setter answers the window it had before; the test puts the same one back.
    EXPECT_EQ(SET_TAVLIB_CURRENT(card), card);
    EXPECT_EQ(SET_TAVLIB_MAIN(main), main);
    CLOSE_WINDOW(record(1));
    EXPECT_EQ(SET_TAVLIB_CURRENT(main), main);
    CLOSE_WINDOW(record(0));
    // With every window closed, the run time holds neither a current nor a main window.
    EXPECT_EQ(SET_TAVLIB_CURRENT(0), 0);
    EXPECT_EQ(SET_TAVLIB_MAIN(0), 0);
}

TEST_F(ProgramWindows, RecordsAndWindowDataDescribeEachWindowOfTheStack)
{
    HWND main = open_main();
    // 0x0C without the takes-clicks bit makes this card a popup owned by the main window.
    HWND card = OPEN_WINDOW(record(1), 0x0C, "Config Options", 11, 271, 628, 421);
    // 0x20 with a main window open makes a framed child of the current window, which is the card.
    HWND child = OPEN_WINDOW(record(2), 0x20, "Inner", 10, 10, 210, 110);
    ASSERT_NE(card, 0);
    ASSERT_NE(child, 0);

    char name[32] = {};
    GetClassName(main, name, sizeof name);
    EXPECT_STREQ(name, "TavMWDRAVIK10");
    GetClassName(card, name, sizeof name);
    EXPECT_STREQ(name, "TavCWDRAVIK10");
    EXPECT_EQ(record_word(0, shell::window_record::kFlags), 30);
    EXPECT_EQ(record_word(1, shell::window_record::kFlags), 0x0C);
    // The shell adds sizing frame, system menu and takes-clicks (0x1C) to the framed-child bit.
    EXPECT_EQ(record_word(2, shell::window_record::kFlags), 0x20 | 0x1C);
    EXPECT_EQ(record_word(1, shell::window_record::kLeft), 11);
    EXPECT_EQ(record_word(1, shell::window_record::kBottom), 421);
    EXPECT_EQ(GetWindowWord(child, shell::window_data::kFlags), 0x3C);
    EXPECT_EQ(static_cast<FarPtr>(GetWindowLong(card, shell::window_data::kRecord)), kernel::far_of(record(1)));
    EXPECT_EQ(SendMessage(card, pm::kWindowRecord, 0, 0), static_cast<LRESULT>(kernel::far_of(record(1))));

    // A popup card window owned by the main window, a child inside the card window.
    EXPECT_EQ(GetParent(card), main);
    EXPECT_TRUE(IsChild(card, child));
    EXPECT_TRUE(GetWindowLong(card, GWL_STYLE) & WS_POPUP);
    RECT r {};
    GetWindowRect(card, &r);
    // Asked 150 high, plus the caption height above 16 pixels.
    EXPECT_EQ(r.bottom - r.top, 421 - 271 + GetSystemMetrics(SM_CYCAPTION) - 16);
    // The newest window is current even though it is a child.
    EXPECT_EQ(shell::current_window(), child);
    EXPECT_EQ(shell::window_stack_depth(), 3u);

    CLOSE_WINDOW(record(2));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(shell::current_window(), card);
    std::vector<uint8_t> cleared(shell::window_record::kSize, 0);
    // A closed record is all zero, so it can be opened again.
    EXPECT_EQ(std::vector<uint8_t>(record(2), record(2) + shell::window_record::kSize), cleared);
    CLOSE_WINDOW(record(1));
    EXPECT_EQ(shell::current_window(), main);
    EXPECT_EQ(GetActiveWindow(), main);
}

TEST_F(ProgramWindows, DialogWindowsShowTheirIconAndTheStackKeepsSixteen)
{
    open_main();
    // 0xA000 is negative: a dialog window with the stop icon.
    HWND dialog = OPEN_WINDOW(record(1), static_cast<int16_t>(0x8000 | 0x2000), "Error", 100, 100, 400, 250);
    ASSERT_NE(dialog, 0);
    // The icon static is the dialog's first child.
    HWND icon = GetWindow(dialog, GW_CHILD);
    ASSERT_NE(icon, 0);
    char name[16] = {};
    GetClassName(icon, name, sizeof name);
    EXPECT_STREQ(name, "STATIC");
    EXPECT_TRUE(GetWindowLong(dialog, GWL_STYLE) & WS_DLGFRAME);

    // Records 2 to 16 are fifteen windows. With the main window and the dialog that makes
    // seventeen, one more than the stack holds.
    for (size_t i = 2; i < 17; ++i)
        ASSERT_NE(OPEN_WINDOW(record(i), 0, "More", 20, 20, 120, 120), 0);
    // The seventeenth window is open but left out of the stack.
    EXPECT_EQ(shell::window_stack_depth(), 16u);
    // The off-stack window still became current when it opened.
    EXPECT_EQ(shell::current_window(), handle(16));
    HWND extra = handle(16);
    // Its record is not on the stack, so depth stays 16 and the window of the top record, record
    // 15, becomes current.
    CLOSE_WINDOW(record(16));
    EXPECT_FALSE(IsWindow(extra));
    EXPECT_EQ(shell::window_stack_depth(), 16u);
    EXPECT_EQ(shell::current_window(), handle(15));
}

TEST_F(ProgramWindows, PointsConvertBetweenScreenAndTheCurrentWindow)
{
    open_main();
    // 0x10 keeps the card top-level without making it a popup.
    HWND card = OPEN_WINDOW(record(1), 0x10, "Card", 50, 60, 250, 260);
    POINT origin { 0, 0 };
    ClientToScreen(card, &origin);
    // A point 5 right and 7 down from the client origin comes back as y 7 in the low word and x 5
    // in the high word.
    EXPECT_EQ(SCREEN_TO_WINDOW(static_cast<int16_t>(origin.x + 5), static_cast<int16_t>(origin.y + 7)), MAKELONG(7, 5));
    EXPECT_EQ(
        WINDOW_TO_SCREEN(5, 7), MAKELONG(static_cast<uint16_t>(origin.y + 7), static_cast<uint16_t>(origin.x + 5)));
}

TEST_F(ProgramWindows, EscapeEndsTheCardInputWithSubKind0AndClosingWithSubKind9)
{
    HWND main = open_main();
    HWND card = OPEN_WINDOW(record(1), 0x0C, "Card", 20, 20, 300, 200);
    attach_link(card);
    SetFocus(card);
    // Escape pressed with the focus on the card ends the card input.
    m_screen->key(VK_ESCAPE);
    // pump reports true because the end-of-input message was posted.
    EXPECT_TRUE(pump());
    EXPECT_EQ(m_link[0], shell::event_link::kEscape);

    attach_link(card);
    SendMessage(card, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(card)); // the flow closes it
    EXPECT_TRUE(pump());
    EXPECT_EQ(m_link[0], shell::event_link::kWindowClosed);
    // The card field holds the far address of the record of the window that received WM_CLOSE.
    EXPECT_EQ(coding::get_u32(m_link + shell::event_link::kCard), kernel::far_of(record(1)));

    // A window without a link of its own reports into the current window's.
    attach_link(card);
    // The main window was never given a link, so its close report lands in the card's link, which
    // is the current window's. The record field still names the main window's record.
    SendMessage(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(m_link[0], shell::event_link::kWindowClosed);
    EXPECT_EQ(coding::get_u32(m_link + shell::event_link::kCard), kernel::far_of(record(0)));
}

TEST_F(ProgramWindows, MenuCommandsEndTheInputWithTheirItemAndMenu)
{
    HWND main = open_main();
    attach_link(main);
    // The link is filled during SendMessage, and the end of input is posted and seen by the pump.
    SendMessage(main, WM_COMMAND, 0x6022, 0); // menu 2, item 3
    EXPECT_EQ(m_link[0], shell::event_link::kMenuItem);
    EXPECT_EQ(m_link[1], 3);
    EXPECT_EQ(m_link[2], 2);
    EXPECT_TRUE(pump());
}

TEST_F(ProgramWindows, TheKeyQueueKeeps64PairsWithTheirScanCodes)
{
    HWND main = open_main();
    SetFocus(main);
    // Lower case, upper case and Ctrl+C (character 3) all carry scan code 46. Each queued pair
    // holds the character low and the scan code high.
    m_screen->type("c");
    m_screen->type("C");
    m_screen->key_down(VK_CONTROL);
    m_screen->key('C');
    m_screen->key_up(VK_CONTROL);
    pump();
    const uint32_t expected[] = { MAKELONG('c', 46), MAKELONG('C', 46), MAKELONG(3, 46) };
    for (uint32_t pair : expected)
        EXPECT_EQ(static_cast<uint32_t>(SendMessage(main, pm::kTakeKey, 0, 0)), pair);
    // An empty queue answers 0.
    EXPECT_EQ(SendMessage(main, pm::kTakeKey, 0, 0), 0);

    std::string typed;
    // Seventy letters, six more than the queue holds. The check below finds the first 64 in order,
    // so the extra ones are dropped.
    for (int i = 0; i < 70; ++i)
        typed += static_cast<char>('a' + i % 26);
    m_screen->type(typed);
    pump();
    EXPECT_EQ(shell::key_queue().size(), 64u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(LOWORD(static_cast<uint32_t>(SendMessage(main, pm::kTakeKey, 0, 0))), 'a' + i % 26) << i;
    EXPECT_EQ(SendMessage(main, pm::kTakeKey, 0, 0), 0);
}

TEST_F(ProgramWindows, AcceleratorsGiveTheCommandOfAnEnabledMenuItemOnly)
{
    HWND main = open_main();
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 0x6000, "&Open");
    AppendMenu(file, MF_STRING, 0x6001, "&Save");
    AppendMenu(bar, MF_POPUP, file, "&File");
    // The menu is on the main window, while the lookups below are asked of the card window.
    SetMenu(main, bar);
    HWND card = OPEN_WINDOW(record(1), 0x0C, "Card", 20, 20, 300, 200);

    BYTE keys[256] = {};
    // All keys up, so only the table's Control entry decides the Ctrl state.
    SetKeyboardState(keys);
    struct Case {
        WPARAM key;
        bool control;
        LRESULT answer;
    };
    const Case cases[] = {
        { VK_F5, false, static_cast<LRESULT>(MAKELONG(0, 0x6000)) }, // asked of a card window: the main menu has it
        { 'S', true, static_cast<LRESULT>(MAKELONG(0, 0x6001)) }, { 'S', false, 1 }, // no accelerator without Ctrl
        { VK_F6, false, 1 },                                                         // a command no menu has
        { VK_F7, false, 1 },                                                         // no accelerator at all
    };
    for (const Case& c : cases) {
        keys[VK_CONTROL] = c.control ? 0x80 : 0;
        SetKeyboardState(keys);
        // A found command comes back in the high word with 0 low; 1 means no command.
        EXPECT_EQ(SendMessage(card, pm::kAccelerator, c.key, 0), c.answer) << c.key;
    }
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    // Once its menu item is grayed, F5's command is no longer given.
    EnableMenuItem(bar, 0x6000, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_EQ(SendMessage(card, pm::kAccelerator, VK_F5, 0), 1);
}

// Record the last call of object_procedure so the test can check who called it and with what.
int g_procedure_calls = 0;
HWND g_procedure_window = 0;
void* g_procedure_binding = nullptr;

void object_procedure(HWND window, void* binding)
{
    ++g_procedure_calls;
    g_procedure_window = window;
    g_procedure_binding = binding;
}

TEST_F(ProgramWindows, PrivateMessagesAreAnsweredAsTheTableSays)
{
    HWND main = open_main();
    HWND card = OPEN_WINDOW(record(1), 0x0C, "Card", 20, 20, 300, 200);
    // Asked of the card window, the answer is the main window.
    EXPECT_EQ(SendMessage(card, pm::kMainWindow, 0, 0), main);
    EXPECT_EQ(SendMessage(card, pm::kSystemFont, 0, 0), 77);
    // The size answer is the resource's length, 52 bytes; an unknown id answers 0.
    EXPECT_EQ(SendMessage(card, pm::kBitmapSize, 300, 0), static_cast<LRESULT>(sizeof kBitmap));
    EXPECT_EQ(SendMessage(card, pm::kBitmapSize, 301, 0), 0);

    // A bitmap resource opens as a read-only file that holds the resource's bytes.
    auto file = static_cast<HFILE>(SendMessage(card, pm::kOpenBitmap, 300, 0));
    ASSERT_NE(file, HFILE_ERROR);
    uint8_t read[sizeof kBitmap + 8] = {};
    EXPECT_EQ(_lread(file, read, sizeof read), UINT { sizeof kBitmap });
    EXPECT_EQ(std::memcmp(read, kBitmap, sizeof kBitmap), 0);
    // Writing to the read-only resource file returns 0xFFFF.
    EXPECT_EQ(_lwrite(file, read, 4), UINT { 0xFFFF });
    EXPECT_EQ(SendMessage(card, pm::kCloseBitmap, static_cast<WPARAM>(file), 0), 0);
    EXPECT_EQ(static_cast<HFILE>(SendMessage(card, pm::kOpenBitmap, 301, 0)), HFILE_ERROR);

    // The pen: width and style as the line routines set them.
    EXPECT_EQ(SendMessage(card, pm::kSetPen, 3, 2), 1);
    EXPECT_EQ(SendMessage(main, pm::kGetPen, 0, 0), static_cast<LRESULT>(MAKELONG(3, 2)));

    // The drawing style: 16 bytes of values and the face name; a name without its end is cut.
    auto* style = static_cast<uint8_t*>(TAVALLOC(64));
    for (int i = 0; i < 16; ++i)
        style[i] = static_cast<uint8_t>(i + 1);
    // Forty name bytes without an end: the kept copy ends after 31 of them.
    std::memset(style + 16, 'x', 40);
    EXPECT_EQ(SendMessage(card, pm::kSetDrawStyle, 0, static_cast<LPARAM>(kernel::far_of(style))), 1);
    auto* kept = kernel::near_as<uint8_t>(static_cast<FarPtr>(SendMessage(card, pm::kGetDrawStyle, 0, 0)));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::memcmp(kept, style, 16), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(kept + 16)), std::string(31, 'x'));
    std::strcpy(reinterpret_cast<char*>(style + 16), "Arial");
    // SET_DRAW_STYLE writes into the same kept block, seen through the pointer fetched earlier.
    SET_DRAW_STYLE(style);
    EXPECT_STREQ(reinterpret_cast<char*>(kept + 16), "Arial");
    TAVDEALLOC(style);

    // An event binding's procedure runs with the window and the binding; other bindings do not run.
    auto* card_block = static_cast<uint8_t*>(TAVALLOC(64));
    // The binding starts 32 bytes into the card block, and wParam 32 gives that offset. Byte 0
    // holds the binding kind and bytes 8 to 11 the procedure's far address.
    uint8_t* binding = card_block + 32;
    binding[0] = 30;
    coding::put_u32(binding + 8, kernel::far_proc(object_procedure));
    g_procedure_calls = 0;
    EXPECT_EQ(SendMessage(card, pm::kRunProcedure, 32, static_cast<LPARAM>(kernel::far_of(card_block))), 1);
    EXPECT_EQ(g_procedure_calls, 1);
    EXPECT_EQ(g_procedure_window, card);
    EXPECT_EQ(g_procedure_binding, binding);
    binding[0] = 1; // a font binding has no procedure to run
    EXPECT_EQ(SendMessage(card, pm::kRunProcedure, 32, static_cast<LPARAM>(kernel::far_of(card_block))), 0);
    // Asked at offset 60 the answer is 0, and the call count shows no procedure ran.
    EXPECT_EQ(SendMessage(card, pm::kRunProcedure, 60, static_cast<LPARAM>(kernel::far_of(card_block))), 0);
    EXPECT_EQ(g_procedure_calls, 1);
    TAVDEALLOC(card_block);
}

TEST_F(ProgramWindows, AnObjectsFontRecordComesFromTheProgramsFontResourceOrTheCardsCardfile)
{
    open_main();
    HWND card_window = OPEN_WINDOW(record(1), 0x0C, "Card", 20, 20, 300, 200);
    // The program's data with the font's card resource record at offset 16.
    auto* data = static_cast<uint8_t*>(TAVALLOC(64));
    coding::put_u16(data + 16, kFontResource);
    engine::ProgramContext context;
    context.instance = test_instance();
    context.data = { data, 64 };
    // The font lookup reads the program's instance and data from this context.
    engine::set_program_context(context);

    cards::DesignBuilder builder("FontCard");
    size_t own_font = builder.add_number(5, "Sized");
    size_t file_font = builder.add_number(5, "Stored");
    size_t plain = builder.add_number(5, "Plain");
    // One number bound to the font record at data offset 16, one to cardfile position 1234, and
    // one left without a font binding.
    builder.add_font_binding(own_font, cards::FontPlace::Resource, 16);
    builder.add_font_binding(file_font, cards::FontPlace::Cardfile, 0, 1234);
    auto* card = static_cast<uint8_t*>(builder.build_in_block());
    ASSERT_NE(card, nullptr);
    auto* request = static_cast<uint8_t*>(TAVALLOC(12));
    // The request is the card's far address, then the object's far address, then at offset 8 the
    // cardfile handle, which is filled in later.
    auto ask = [&](size_t object) {
        coding::put_u32(request, kernel::far_of(card));
        coding::put_u32(request + 4, kernel::far_of(card + cards::DesignBuilder::object_offset(object)));
        return SendMessage(card_window, pm::kFontRecord, 0, static_cast<LPARAM>(kernel::far_of(request)));
    };
    auto* font = kernel::near_as<uint8_t>(static_cast<FarPtr>(ask(own_font)));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::memcmp(font, kFont, sizeof kFont), 0);
    EXPECT_EQ(ask(plain), 0);
    EXPECT_EQ(ask(file_font), 0) << "kept in a cardfile, but the request names none";

    // A font kept in the card's cardfile: at the binding's file position a length, the mark 0xFFFF and
    // the 54-byte record. The cardfile handle's first word is the file's DOS handle.
    HFILE file = _lcreat("C:\\TMP\\SHFONT.DAT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    std::vector<uint8_t> bytes(1234 + 4 + 54, 0);
    // At 1234 the length word 58, at 1236 the mark, from 1238 the record, with the face name at
    // record offset 18.
    coding::put_u16(bytes.data() + 1234, 58);
    coding::put_u16(bytes.data() + 1236, 0xFFFF);
    std::memcpy(bytes.data() + 1238 + 18, "Courier", 7);
    EXPECT_EQ(_lwrite(file, bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
    auto* handle = static_cast<uint8_t*>(TAVALLOC(120));
    coding::put_u16(handle, static_cast<uint16_t>(file));
    // Now the request names a cardfile, so the lookup can read the font at the binding's position.
    coding::put_u32(request + 8, kernel::far_of(handle));
    auto* stored = kernel::near_as<uint8_t>(static_cast<FarPtr>(ask(file_font)));
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(stored + 18), "Courier");
    _lclose(file);
    fs::remove("/tmp/SHFONT.DAT");
    TAVDEALLOC(handle);

    // The empty context keeps the freed data from being used by later tests.
    engine::set_program_context({});
    TAVDEALLOC(request);
    TAVDEALLOC(card);
    TAVDEALLOC(data);
}

TEST_F(ProgramWindows, ADoubleClickIsTheKeyOfAWaitingKeyRead)
{
    HWND main = open_main();
    attach_link(main, shell::event_link::kWaitingForKey);
    // A double-click at client point 10, 20. The link records its coordinates in screen terms.
    SendMessage(main, WM_LBUTTONDBLCLK, MK_LBUTTON, static_cast<LPARAM>(MAKELONG(10, 20)));
    POINT at { 10, 20 };
    ClientToScreen(main, &at);
    EXPECT_EQ(m_link[0], shell::event_link::kKeyRead);
    // Byte 0 is the sub kind, then words at 1, 3, 5 and 7: message, wParam, x and y.
    EXPECT_EQ(coding::get_u16(m_link + 1), WM_LBUTTONDBLCLK);
    EXPECT_EQ(coding::get_u16(m_link + 3), MK_LBUTTON);
    EXPECT_EQ(coding::get_u16(m_link + 5), static_cast<uint16_t>(at.x));
    EXPECT_EQ(coding::get_u16(m_link + 7), static_cast<uint16_t>(at.y));

    // Without a waiting read a double-click changes nothing.
    attach_link(main, shell::event_link::kObjectChosen);
    SendMessage(main, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    EXPECT_EQ(m_link[0], shell::event_link::kObjectChosen);
}

TEST_F(ProgramWindows, ClicksOutsideTheCurrentWindowBeepAndAreDiscarded)
{
    HWND main = open_main();
    HWND below = OPEN_WINDOW(record(1), 0x0C, "Below", 20, 20, 300, 200);
    HWND card = OPEN_WINDOW(record(2), 0x0C, "Card", 40, 40, 300, 200);
    const LPARAM client_click = static_cast<LPARAM>(MAKELONG(HTCLIENT, WM_LBUTTONDOWN));
    int beeps = m_screen->beep_count();
    // A client click on the current window activates it.
    EXPECT_EQ(SendMessage(card, WM_MOUSEACTIVATE, card, client_click), MA_ACTIVATE);
    // A click on the system menu of a window below the current one still activates.
    EXPECT_EQ(SendMessage(below, WM_MOUSEACTIVATE, below, MAKELONG(HTSYSMENU, WM_LBUTTONDOWN)), MA_ACTIVATE);
    // A client click there is eaten and beeps once, because 0x0C lacks the takes-clicks bit.
    EXPECT_EQ(SendMessage(below, WM_MOUSEACTIVATE, below, client_click), MA_NOACTIVATEANDEAT);
    EXPECT_EQ(m_screen->beep_count(), beeps + 1);
    // The main window (its flags hold 0x10) and windows whose flags take clicks activate while another
    // window is current.
    EXPECT_EQ(SendMessage(main, WM_MOUSEACTIVATE, main, client_click), MA_ACTIVATE);
    // Changing only the window word changes the answer, so the window procedure reads the flags
    // from the window, not from the record.
    SetWindowWord(below, shell::window_data::kFlags, 0x1C);
    EXPECT_EQ(SendMessage(below, WM_MOUSEACTIVATE, below, client_click), MA_ACTIVATE);
}

TEST_F(ProgramWindows, CardWindowsKeepTheirSizeUnlessTheirFlagsLetThemChange)
{
    open_main();
    // 0x0C lacks the may-change-size bit 0x02, while 0x0E has it.
    HWND fixed = OPEN_WINDOW(record(1), 0x0C, "Fixed", 20, 20, 300, 200);
    HWND sizing = OPEN_WINDOW(record(2), 0x0E, "Sizing", 20, 20, 300, 200);
    RECT before {};
    GetWindowRect(fixed, &before);
    MoveWindow(fixed, 40, 40, 100, 100, 1);
    MoveWindow(sizing, 40, 40, 100, 100, 1);
    RECT after {};
    GetWindowRect(fixed, &after);
    EXPECT_EQ(after.left, 40);
    // The fixed window moves but keeps its width.
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    GetWindowRect(sizing, &after);
    EXPECT_EQ(after.right - after.left, 100);
}

// Each handled message as "message:wParam".
std::vector<std::string> g_handled;

LRESULT recording_handler(HWND, UINT message, WPARAM wParam, LPARAM)
{
    g_handled.push_back(std::to_string(message) + ":" + std::to_string(wParam));
    return 42;
}

// A paint handler that fills the window's first pixels with red on the device context it is given.
LRESULT painting_handler(HWND, UINT, WPARAM dc, LPARAM)
{
    RECT corner { 0, 0, 4, 4 };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(static_cast<HDC>(dc), &corner, red);
    DeleteObject(red);
    return 0;
}

// A handler table as the run time writes it.
class HandlerTableBytes {
public:
    // Run-time memory, so the window can free it when destroyed: a count word at 0 and the entries
    // from kEntries on.
    HandlerTableBytes() { m_block = static_cast<uint8_t*>(TAVALLOC(256)); }
    // Arguments named by meaning are stored in table order: first at +2, third at +4, second at
    // +6, then the far handler at +8. The count is rewritten after each entry, so the table is
    // always complete.
    void add(UINT message, uint16_t first, uint16_t third, uint16_t second, FarPtr handler)
    {
        uint8_t* e = m_block + shell::handler_table::kEntries + m_count * shell::handler_table::kEntrySize;
        coding::put_u16(e, message);
        coding::put_u16(e + 2, first);
        coding::put_u16(e + 4, third);
        coding::put_u16(e + 6, second);
        coding::put_u32(e + 8, handler);
        coding::put_u16(m_block, ++m_count);
    }
    uint8_t* block() const { return m_block; }

private:
    uint8_t* m_block;
    uint16_t m_count = 0;
};

TEST_F(ProgramWindows, TheHandlerTableTakesKeysTimersAndOtherMessages)
{
    HWND main = open_main();
    FarPtr handler = kernel::far_proc(recording_handler);
    HandlerTableBytes table;
    // The range 'a' to 'z' takes 'q' but not 'Q'.
    table.add(WM_CHAR, 0, 'a', 'z', handler);             // a range of characters
    table.add(WM_KEYDOWN, VK_F2, MK_CONTROL, 0, handler); // Ctrl+F2
    table.add(WM_KEYDOWN, VK_F3, 0, 0, make_far(0xFFFF, 0));
    table.add(WM_TIMER, 500, 2, 0, handler);
    table.add(pm::kListNotice, 0, 0, 0, handler);
    SetWindowLong(main, shell::window_data::kHandlerTable, static_cast<LPARAM>(kernel::far_of(table.block())));
    // A minute-long timer never fires during the test; the test sends WM_TIMER itself.
    ASSERT_NE(SetTimer(main, 2, 60000, nullptr), 0);

    BYTE keys[256] = {};
    SetKeyboardState(keys);
    g_handled.clear();
    SendMessage(main, WM_CHAR, 'q', 0);
    SendMessage(main, WM_CHAR, 'Q', 0);
    SendMessage(main, WM_KEYDOWN, VK_F2, 0); // without Ctrl: no match
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessage(main, WM_KEYDOWN, VK_F2, 0);
    SendMessage(main, WM_KEYDOWN, VK_F3, 0); // skipped entry
    EXPECT_EQ(SendMessage(main, WM_TIMER, 2, 0), 42);
    SendMessage(main, WM_TIMER, 3, 0);
    EXPECT_EQ(SendMessage(main, pm::kListNotice, 7, 0), 42);
    // 258 is WM_CHAR with 'q' (113), 256 WM_KEYDOWN with VK_F2 (also 113), 275 WM_TIMER with id 2,
    // and 4110 the list notice with 7. Timer 3 and the skipped F3 entry add nothing.
    std::vector<std::string> expected = { "258:113", "256:113", "275:2", "4110:7" };
    EXPECT_EQ(g_handled, expected);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);

    // A paint handler draws while the window paints, and the window is painted after it.
    HandlerTableBytes painting;
    painting.add(WM_PAINT, 0, 0, 0, kernel::far_proc(painting_handler));
    SetWindowLong(main, shell::window_data::kHandlerTable, static_cast<LPARAM>(kernel::far_of(painting.block())));
    InvalidateRect(main, nullptr, 1);
    UpdateWindow(main);
    RECT update {};
    // No update region is left, so the window was validated after the handler drew.
    EXPECT_FALSE(GetUpdateRect(main, &update, 0));
    HDC dc = GetDC(main);
    // The handler filled a 4 by 4 corner, so 1, 1 is red and 10, 10 is not.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(dc, 10, 10), RGB(255, 0, 0));
    ReleaseDC(main, dc);
    // The first table is put back before the paint table is freed, so the window never points at
    // freed memory.
    SetWindowLong(main, shell::window_data::kHandlerTable, static_cast<LPARAM>(kernel::far_of(table.block())));
    TAVDEALLOC(painting.block());

    // Destroying the window frees the table.
    uint8_t* block = table.block();
    CLOSE_WINDOW(record(0));
    // A size of 0 shows that destroying the main window freed the table it pointed at.
    EXPECT_EQ(TAVMEMSIZE(block), 0u);
}

TEST_F(ProgramWindows, ALargeCardGetsScrollBarsAndScrollingStopsAtItsEdges)
{
    open_main();
    HWND card = OPEN_WINDOW(record(1), 0x0C, "Card", 20, 20, 400, 300);
    // A 200 by 150 scrolling child inside the card window.
    HWND child = CreateWindow(
        shell::kVariantClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, card, 0, test_instance(), nullptr);
    ASSERT_NE(child, 0);
    const int bar_width = GetSystemMetrics(SM_CXVSCROLL);
    const int bar_height = GetSystemMetrics(SM_CYHSCROLL);

    // Both bars are needed for a 500 by 400 card, so each range is the card size minus the visible
    // size, which loses the bar's width or height.
    shell::fit_scroll_bars(child, 500, 400, shell::ScrollPositions::Restart);
    int16_t low = 0, high = 0;
    GetScrollRange(child, SB_HORZ, &low, &high);
    EXPECT_EQ(high, 500 - (200 - bar_width));
    GetScrollRange(child, SB_VERT, &low, &high);
    EXPECT_EQ(high, 400 - (150 - bar_height));
    const int16_t bottom = high;

    struct Step {
        int16_t bar;
        WPARAM code;
        int16_t thumb;
        int16_t position;
    };
    // A horizontal page rounds down to a multiple of 8: with a 17-pixel bar, 183 becomes 176.
    const int16_t page_width = static_cast<int16_t>((200 - bar_width) & ~7);
    // Lines move 16 pixels, a vertical page moves the visible height, and every move is clamped to
    // the range, including a thumb at 30000.
    const Step steps[] = {
        { SB_VERT, SB_LINEUP, 0, 0 }, // already at the top edge
        { SB_VERT, SB_LINEDOWN, 0, 16 },
        { SB_VERT, SB_PAGEDOWN, 0, static_cast<int16_t>(16 + 150 - bar_height) },
        { SB_VERT, SB_PAGEDOWN, 0, bottom },
        { SB_VERT, SB_PAGEDOWN, 0, bottom }, // stops at the bottom edge
        { SB_VERT, SB_THUMBPOSITION, 30000, bottom },
        { SB_VERT, SB_THUMBPOSITION, 40, 40 },
        { SB_HORZ, SB_PAGEDOWN, 0, page_width },
        { SB_HORZ, SB_LINEUP, 0, static_cast<int16_t>(page_width - 16) },
        { SB_HORZ, SB_TOP, 0, 0 },
        { SB_HORZ, SB_LINELEFT, 0, 0 },
    };
    for (const Step& s : steps) {
        SendMessage(
            child, s.bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, s.code, MAKELONG(static_cast<uint16_t>(s.thumb), 0));
        EXPECT_EQ(GetScrollPos(child, s.bar), s.position) << s.code;
    }

    // A card that fits needs no bars; one only wider needs one only until the bar takes its height.
    shell::fit_scroll_bars(child, 100, 100, shell::ScrollPositions::Restart);
    EXPECT_FALSE(GetWindowLong(child, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    // Wider than the window, so a horizontal bar appears. That bar takes its height, and the
    // card's height no longer fits, so a vertical bar appears too.
    shell::fit_scroll_bars(child, 300, static_cast<int16_t>(150 - bar_height / 2), shell::ScrollPositions::Restart);
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_HSCROLL);
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ProgramWindows, KeysAndMessagesOfTheChildWindowGoToTheCardWindow)
{
    HWND main = open_main();
    HWND child = CreateWindow(
        shell::kVariantClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, main, 0, test_instance(), nullptr);
    // The child answers with the main window, just as the card window does.
    EXPECT_EQ(SendMessage(child, pm::kMainWindow, 0, 0), main);
    attach_link(main);
    SendMessage(child, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(m_link[0], shell::event_link::kEscape);
    // The lParam high word 44 is the scan code, so 'z' is queued with scan code 44.
    SendMessage(child, WM_CHAR, 'z', static_cast<LPARAM>(MAKELONG(1, 44)));
    EXPECT_EQ(static_cast<uint32_t>(SendMessage(main, pm::kTakeKey, 0, 0)), MAKELONG('z', 44));
}

// ---- Help ----

std::string help_page_dir() { return DRAVIK_HELP_PAGE_DIR; }

// Each help page must hold an anchor for contexts 7 to 20 and for 32767, and every in-page link
// must reach one of its anchors.
TEST(HelpPages, EveryPageHasAnAnchorForEachHelpContext)
{
    for (const char* name : { "Dravik.html", "Selvora.html", "Tamsica.html" }) {
        fs::path path = fs::path(help_page_dir()) / name;
        SCOPED_TRACE(path.string());
        std::ifstream in(path);
        std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(html.empty());
        help::PageText page = help::page_text(html);
        for (uint32_t context = 7; context <= 20; ++context)
            EXPECT_TRUE(page.anchors.count(help::anchor_of(context))) << context;
        // The anchor for 32767 maps to 0.
        EXPECT_EQ(page.anchors.at(help::anchor_of(32767)), 0u);
        // Every link inside the page leads to an anchor of it.
        for (size_t href = html.find("href=\"#"); href != std::string::npos; href = html.find("href=\"#", href + 1)) {
            // 7 is the length of href="#, so target is the text up to the closing quote.
            std::string target = html.substr(href + 7, html.find('"', href + 7) - href - 7);
            EXPECT_TRUE(page.anchors.count(target)) << target;
        }
    }
}

TEST_F(ProgramWindows, F1OpensHelpAtTheCurrentContextEverywhere)
{
    // Help file names are looked up in the program directory, here the directory of the pages.
    kernel::set_program_directory(help_page_dir());
    // The recording opener keeps the URIs instead of opening them.
    help::RecordingOpener opener;
    help::set_opener(&opener);
    int16_t context = 0;
    HWND main = open_main();
    HWND card = OPEN_WINDOW(record(1), 0x0C, "Card", 20, 20, 300, 200);

    // No help before the application names its help file.
    SetFocus(card);
    // Before set_help, F1 opens nothing.
    m_screen->key(VK_F1);
    pump();
    EXPECT_TRUE(opener.uris().empty());

    // The context is read through the pointer at each F1, so changing the variable changes the
    // anchor opened.
    shell::set_help("Dravik.hlp", &context);
    std::vector<int16_t> contexts;
    for (int16_t c = 7; c <= 20; ++c)
        contexts.push_back(c);
    contexts.push_back(32767);
    for (int16_t c : contexts) {
        context = c;
        m_screen->key(VK_F1);
        pump();
    }
    ASSERT_EQ(opener.uris().size(), contexts.size());
    std::string page = "file://" + (fs::absolute(help_page_dir()) / "Dravik.html").string();
    for (size_t i = 0; i < contexts.size(); ++i)
        EXPECT_EQ(opener.uris()[i], page + "#context-" + std::to_string(contexts[i]));

    // F1 read by a dialog box's or a menu's loop goes through the message filter.
    context = 12;
    MSG f1 { card, WM_KEYDOWN, VK_F1, 0, 0, {} };
    // F1 is handled by the filter and answers true; F2 is not.
    EXPECT_TRUE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
    MSG other { card, WM_KEYDOWN, VK_F2, 0, 0, {} };
    EXPECT_FALSE(CallMsgFilter(&other, MSGF_MENU));
    // The last URI is checked only after the waiting messages have been dispatched.
    pump();
    EXPECT_EQ(opener.uris().back(), page + "#context-12");
    // The help message answers 1.
    EXPECT_EQ(SendMessage(main, pm::kHelp, 0, 0), 1);
    kernel::set_program_directory("");
}

TEST_F(ProgramWindows, ClosingTheMainWindowClosesHelpAndTheFilter)
{
    kernel::set_program_directory(help_page_dir());
    // No desktop opener: the help service shows the page in its own window.
    help::set_opener(nullptr);
    std::vector<std::pair<std::string, std::string>> displays;
    // Both display variables are removed for the test and put back at its end.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY" })
        if (const char* value = std::getenv(name)) {
            displays.emplace_back(name, value);
            ::unsetenv(name);
        }
    int16_t context = 13;
    shell::set_help("Tamsica.hlp", &context);
    HWND main = open_main();
    EXPECT_EQ(SendMessage(main, pm::kHelp, 0, 0), 1);
    // Without an opener, asking for help makes a help window.
    EXPECT_NE(help::help_window(), 0);

    CLOSE_WINDOW(record(0));
    // Closing the main window closes the help window and clears the main window.
    EXPECT_EQ(help::help_window(), 0);
    EXPECT_EQ(shell::main_window(), 0);
    MSG f1 { 0, WM_KEYDOWN, VK_F1, 0, 0, {} };
    // With the filter removed, F1 is no longer taken.
    EXPECT_FALSE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
    for (const auto& [name, value] : displays)
        ::setenv(name.c_str(), value.c_str(), 1);
    kernel::set_program_directory("");
}

} // namespace
