// Cards in the program's windows on the headless screen: showing, running and activating a card, a large
// card in a scrolling child window of its own, display objects in the drawing style, and what a window
// paints, gives back and frees.
#include "platform/backend/headless.h"
#include "platform/coding.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"
#include "shell/card_windows.h"
#include "shell/display_drawing.h"
#include "shell/drawing_style.h"
#include "shell/edit_commands.h"
#include "shell/event_link_format.h"
#include "shell/program_test_screen.h"
#include "shell/program_values.h"
#include "shell/window_classes.h"
#include "shell/window_data_format.h"
#include "shell/window_record_format.h"
#include "shell/window_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

namespace design = cards::design;
namespace link = shell::event_link;

// Module description under which test_instance registers the program; every field after the name
// is empty or zero.
const kernel::ModuleInfo kModule = { "CARDWIN", nullptr, 0, nullptr, 0 };

HINSTANCE test_instance()
{
    // The function-local static registers the module on the first call only, so every test in the
    // run shares one instance and the module is never registered twice.
    static HINSTANCE instance = kernel::register_module(kModule, "CARDWIN.EXE");
    return instance;
}

// Overrides the builder's layout with fixed coordinates so the checks can rely on them. For
// example, the first field at card x 10, shown with left 10, stands at x 20 in the window.
// Coordinates are stored as unsigned 16-bit words, so a negative x keeps its two's-complement
// bits.
void place(uint8_t* card, size_t index, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    uint8_t* record = card + design::object_offset(index);
    coding::put_u16(record + design::object::kX, static_cast<uint16_t>(x));
    coding::put_u16(record + design::object::kY, static_cast<uint16_t>(y));
    coding::put_u16(record + design::object::kWidth, w);
    coding::put_u16(record + design::object::kHeight, h);
}

// A card of two text fields side by side and a push button below them.
struct FormCard {
    // Indices for design::object_offset, in the order the constructor adds the objects; the
    // display text, added last, has no constant.
    static constexpr size_t kFirst = 1;
    static constexpr size_t kSecond = 2;
    static constexpr size_t kButton = 3;
    // The built design in a TAV block, owned by this object and freed in the destructor.
    uint8_t* bytes = nullptr;

    // Defaults give a 300 by 120 card without design flags; the flags argument is where the
    // child-window and line-unit design flags come in.
    explicit FormCard(uint16_t width = 300, uint16_t height = 120, uint16_t flags = 0)
    {
        cards::DesignBuilder builder("Form");
        builder.set_flags(flags);
        builder.set_card_size(width, height);
        builder.add_text("First", 20);
        builder.add_text("Second", 20);
        builder.add_push_button("Done", "Done", 0);
        builder.add_display_text({ 10, 90, 200, 20 }, "Fill in both fields");
        // build_in_block allocates the block that the destructor gives back with TAVDEALLOC, so
        // positions can only be placed after this call.
        bytes = static_cast<uint8_t*>(builder.build_in_block());
        place(bytes, kFirst, 10, 10, 120, 22);
        place(bytes, kSecond, 150, 10, 120, 22);
        place(bytes, kButton, 10, 50, 80, 26);
    }
    ~FormCard() { TAVDEALLOC(bytes); }
    // Copying is deleted because two copies would free the same block twice.
    FormCard(const FormCard&) = delete;
    FormCard& operator=(const FormCard&) = delete;

    // The card record, where showing stores the child window, the scroll offsets, the visible size
    // and the state bits.
    uint8_t* record() const { return bytes + design::kObjectsStart; }
    // Reads a field's current text. The card's data area offset plus the object's variable offset
    // points at a NUL-terminated string, which is empty for a field nothing was typed into.
    std::string text(size_t object) const
    {
        uint16_t data = coding::get_u16(bytes + design::kDataOffset);
        return reinterpret_cast<const char*>(
            bytes + data + coding::get_u16(bytes + design::object_offset(object) + design::object::kVariable));
    }
};

class CardWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed start is reported as a failure, and the ASSERT then stops SetUp before anything
        // uses the screen.
        m_screen = shell::testing::start_program_screen(test_instance());
        ASSERT_FALSE(HasFailure());
        // The line-units case depends on this value: a card 1320 units high becomes 1320 / 11 =
        // 120 pixels.
        shell::program_values().display.scaling_divisor = 11;
        // Three window records: 0 for the main window, 1 for the card window, and 2 for a window
        // opened inside the card window by one test.
        m_records = static_cast<uint8_t*>(TAVALLOC(3 * shell::window_record::kSize));
        m_link = static_cast<uint8_t*>(TAVALLOC(link::kSize));
        ASSERT_NE(m_records, nullptr);
        ASSERT_NE(m_link, nullptr);
        m_main = OPEN_WINDOW(record(0), -1, "Dravik", 0, 0, 640, 480);
        // Opened last, the card window becomes the current window, which SHOW_CARD, ACTIVATE_CARD
        // and RUN_CARD all act on.
        m_window = OPEN_WINDOW(record(1), 0x0C, "Card", 20, 40, 420, 300);
        ASSERT_NE(m_window, 0);
    }

    void TearDown() override
    {
        // Closes from the last opened to the first, so a window inside the card window goes before
        // its parent. Only records whose first word is nonzero are closed.
        for (size_t i = 3; i-- > 0;)
            if (coding::get_u16(record(i)))
                CLOSE_WINDOW(record(i));
        TAVDEALLOC(m_records);
        TAVDEALLOC(m_link);
        user::shutdown();
    }

    uint8_t* record(size_t i) { return m_records + i * shell::window_record::kSize; }

    // A show of 1 shows the card at 10,10–310,130 before the input starts; 0 runs a card that is
    // already shown. No flags, options or object link are passed.
    void run(const FormCard& card, uint16_t show = 1)
    {
        RUN_CARD(card.bytes, show, 0, 0, nullptr, m_link, 10, 10, 310, 130);
    }

    // Finds an object's window by its byte offset in the card, through the card window, even when
    // the control stands in the card's own child window.
    HWND control(const FormCard& card, size_t object)
    {
        return GETCARDOBJECTHANDLE(m_window, card.bytes, static_cast<uint16_t>(design::object_offset(object)));
    }

    // Repaints the whole screen as the user sees it.
    // Repaints the card window as the user sees it, from a white client area.
    void repaint()
    {
        // Whitening the client area first means that a pixel found afterwards was painted by the
        // redraw and is not left over from earlier drawing.
        HDC dc = GetDC(m_window);
        RECT all { 0, 0, 640, 480 };
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(m_window, dc);
        // RDW_UPDATENOW paints the window and all its children before returning; the pump then
        // handles anything the painting posted.
        RedrawWindow(m_window, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        user::pump_messages();
    }

    // Client coordinates are turned into screen coordinates because screen_pixel reads the whole
    // screen. The mask keeps the 0xRRGGBB part, so red compares as 0xFF0000.
    uint32_t pixel_in(HWND window, int16_t x, int16_t y)
    {
        POINT p { x, y };
        ClientToScreen(window, &p);
        return user::screen_pixel(p.x, p.y) & 0xFFFFFF;
    }

    backend::HeadlessBackend* m_screen = nullptr;
    uint8_t* m_records = nullptr;
    uint8_t* m_link = nullptr;
    HWND m_main = 0;
    HWND m_window = 0;
};

TEST_F(CardWindows, EscapeEndsTheInputWithSubKind0AndLeavesLaterKeysWaiting)
{
    FormCard card;
    // All keys are queued before the input starts. Escape ends it, so "cd" stays in the queue.
    m_screen->type("ab");
    m_screen->key(VK_ESCAPE);
    m_screen->type("cd");
    run(card);
    EXPECT_EQ(m_link[link::kSubKind], link::kEscape);
    EXPECT_EQ(card.text(FormCard::kFirst), "ab") << "typing went to the top-most, left-most field";

    // What came after Escape is still waiting: a second run types it and then meets the end of input.
    m_link[link::kSubKind] = 0;
    // Show 0 runs the card as it already stands. The queued "cd" is typed into the same field
    // after "ab".
    run(card, 0);
    EXPECT_EQ(card.text(FormCard::kFirst), "abcd");
}

TEST_F(CardWindows, ClosingTheWindowEndsTheInputWithSubKind9AndItsRecord)
{
    FormCard card;
    // WM_CLOSE is posted before the keys, so it ends the input before "zz" can be typed, and the
    // field stays empty.
    PostMessage(m_window, WM_CLOSE, 0, 0);
    m_screen->type("zz");
    run(card);
    EXPECT_EQ(m_link[link::kSubKind], link::kWindowClosed);
    // For a closed window, the card slot of the event link holds the far address of the window's
    // record (record 1).
    EXPECT_EQ(coding::get_u32(m_link + link::kCard), kernel::far_of(record(1)));
    EXPECT_TRUE(IsWindow(m_window)) << "the flow decides whether the window closes";
    EXPECT_EQ(card.text(FormCard::kFirst), "");
}

TEST_F(CardWindows, AMissingCardOrAnUnshownCardEndsWithSubKind5)
{
    // A null card with the show bit set.
    RUN_CARD(nullptr, 1, 0, 0, nullptr, m_link, 0, 0, 100, 100);
    EXPECT_EQ(m_link[link::kSubKind], link::kNoCard);

    // An unknown card without a target, and a card that was never shown and is not to be shown now.
    auto* unknown = static_cast<uint8_t*>(TAVALLOC(design::kUnknownCardSize));
    coding::put_u16(unknown + design::kFlags, design::kUnknownCard | design::kDesignMark);
    m_link[link::kSubKind] = 0;
    RUN_CARD(unknown, 1, 0, 0, nullptr, m_link, 0, 0, 100, 100);
    EXPECT_EQ(m_link[link::kSubKind], link::kNoCard);
    FormCard card;
    m_link[link::kSubKind] = 0;
    // A card that was never shown, run with show 0. The lookup below confirms that the run did not
    // attach it to the window.
    run(card, 0);
    EXPECT_EQ(m_link[link::kSubKind], link::kNoCard);
    EXPECT_EQ(LC_LOCATE_WINDOW_CARD(card.bytes, m_window), nullptr);

    // An unknown card with a target shows and runs the target.
    coding::put_u32(unknown + design::kUnknownTarget, kernel::far_of(card.bytes));
    m_screen->key(VK_ESCAPE);
    RUN_CARD(unknown, 1, 0, 0, nullptr, m_link, 10, 10, 310, 130);
    EXPECT_EQ(m_link[link::kSubKind], link::kEscape);
    EXPECT_NE(LC_LOCATE_WINDOW_CARD(card.bytes, m_window), nullptr);
    TAVDEALLOC(unknown);
}

TEST_F(CardWindows, ACardStandsAtTheAskedPlaceAndTabAndEnterMoveBetweenItsObjects)
{
    FormCard card;
    // Shown and made active: its fields take the focus outside a card input too.
    ACTIVATE_CARD(card.bytes, 0, 1, 0, nullptr, 10, 10, 310, 130);
    // The card's origin is the left edge it was shown at, and its visible width is right − left =
    // 310 − 10 = 300.
    EXPECT_EQ(coding::get_u16(card.bytes + design::kOriginX), 10);
    EXPECT_EQ(coding::get_u16(card.record() + design::card_record::kVisibleWidth), 300);
    HWND first = control(card, FormCard::kFirst);
    HWND second = control(card, FormCard::kSecond);
    ASSERT_NE(first, 0);
    RECT r {};
    GetWindowRect(first, &r);
    POINT at { r.left, r.top };
    ScreenToClient(m_window, &at);
    EXPECT_EQ(at.x, 20);

    // With the focus on the window itself, the first Tab starts from the first child.
    SetFocus(m_window);
    SendMessage(m_window, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), second) << "the first Tab starts from the first child and moves away from it";
    // Both fields stand at y 10, so Left and Right move within that row.
    SendMessage(m_window, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(GetFocus(), first);
    SendMessage(m_window, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(GetFocus(), second);

    // A Tab on the last of a row goes to the next row; the push button that takes the focus becomes the
    // default one, which Enter presses: it ends the input with the button.
    SendMessage(m_window, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), control(card, FormCard::kButton));
    SendMessage(m_window, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), control(card, FormCard::kButton)) << "the focus does not wrap around";
    // Enter is posted rather than sent so that the run below takes it from the queue. Show 0 runs
    // the card as already shown.
    PostMessage(m_window, WM_KEYDOWN, VK_RETURN, 0);
    m_link[link::kSubKind] = 0;
    run(card, 0);
    EXPECT_EQ(m_link[link::kSubKind], link::kObjectChosen);
    EXPECT_EQ(coding::get_u16(m_link + link::kNumber), design::object_offset(FormCard::kButton));
}

TEST_F(CardWindows, ActivationGivesTheFocusBackToTheObjectOfTheEventLink)
{
    FormCard card;
    ACTIVATE_CARD(card.bytes, 0, 1, 0, nullptr, 10, 10, 310, 130);
    // Builds a link as an input that ended with the second field keeping the focus would leave it.
    // It is stored in the window's data, where WM_ACTIVATE looks for it.
    std::memset(m_link, 0, link::kSize);
    m_link[link::kSubKind] = link::kFieldKeepsFocus;
    coding::put_u16(m_link + link::kNumber, design::object_offset(FormCard::kSecond));
    coding::put_u32(m_link + link::kCard, kernel::far_of(card.bytes));
    SetWindowLong(m_window, shell::window_data::kEventLink, static_cast<LPARAM>(kernel::far_of(m_link)));

    SetFocus(m_window);
    SendMessage(m_window, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), control(card, FormCard::kSecond));

    // A minimized window, or a link of another sub-kind, leaves the focus alone.
    SetFocus(control(card, FormCard::kFirst));
    // A nonzero high word of lParam in WM_ACTIVATE marks the window as minimized.
    SendMessage(m_window, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(MAKELONG(0, 1)));
    EXPECT_NE(GetFocus(), control(card, FormCard::kSecond));
    m_link[link::kSubKind] = link::kEscape;
    SendMessage(m_window, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_NE(GetFocus(), control(card, FormCard::kSecond));
    // Clears the window's pointer to the link, which TearDown frees.
    SetWindowLong(m_window, shell::window_data::kEventLink, 0);
}

TEST_F(CardWindows, ALargeCardInItsChildWindowScrollsWithinItsEdges)
{
    // A 500 by 400 card shown with kOwnWindow in 10,10–210,160, so the child window is 200 by 150
    // and the card does not fit.
    FormCard card(500, 400, design::kOwnChildWindow);
    SHOW_CARD(card.bytes, shell::show_flags::kOwnWindow, nullptr, 10, 10, 210, 160);
    HWND child = coding::get_u16(card.record() + design::card_record::kChildWindow);
    ASSERT_TRUE(IsWindow(child));
    EXPECT_EQ(GetParent(child), m_window);
    EXPECT_FALSE(card.record()[design::card_record::kState] & design::card_record::kNoChildWindow);
    char name[32] = {};
    GetClassName(child, name, sizeof name);
    EXPECT_STREQ(name, shell::kVariantClass);
    HWND first = control(card, FormCard::kFirst);
    EXPECT_EQ(GetParent(first), child) << "the card's controls stand in its child window";

    DWORD style = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE));
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
    RECT client {};
    GetClientRect(child, &client);
    int16_t low = 0, high = 0;
    GetScrollRange(child, SB_VERT, &low, &high);
    // The client height is less than 150 once the border and scroll bars are taken off, and the
    // range ends at 400 minus that height.
    EXPECT_EQ(high, 400 - client.bottom) << "the range is what does not fit";

    RECT before {};
    GetWindowRect(first, &before);
    // Forty page-downs are more than the range needs, so the position must have stopped at its
    // end.
    for (int i = 0; i < 40; ++i)
        SendMessage(child, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(GetScrollPos(child, SB_VERT), high) << "scrolling stops at the card's bottom edge";
    RECT after {};
    GetWindowRect(first, &after);
    EXPECT_EQ(before.top - after.top, high) << "the controls moved with the card";
    // The card's origin is the negated scroll position, as follow_scroll_position keeps it.
    EXPECT_EQ(static_cast<int16_t>(coding::get_u16(card.bytes + design::kOriginY)), -high);
    EXPECT_EQ(coding::get_u16(card.record() + design::card_record::kScrollY), high);
    SendMessage(child, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(GetScrollPos(child, SB_VERT), high);

    // Showing it again keeps the positions only when asked (negative flags); a refresh then leaves the
    // controls where the scrolling put them.
    SHOW_CARD(card.bytes, static_cast<int16_t>(0x8000 | shell::show_flags::kOwnWindow), nullptr, 10, 10, 210, 160);
    EXPECT_EQ(coding::get_u16(card.record() + design::card_record::kChildWindow), child);
    EXPECT_EQ(GetScrollPos(child, SB_VERT), high);
    RECT kept {};
    GetWindowRect(first, &kept);
    EXPECT_EQ(kept.top, after.top);
    // Positive flags reset the scroll position to 0 and move the controls back to their first
    // place.
    SHOW_CARD(card.bytes, shell::show_flags::kOwnWindow, nullptr, 10, 10, 210, 160);
    EXPECT_EQ(GetScrollPos(child, SB_VERT), 0);
    GetWindowRect(first, &kept);
    EXPECT_EQ(kept.top, before.top);

    // Without its own window (design flag cleared) the card moves back into the window itself.
    coding::put_u16(card.bytes, static_cast<uint16_t>(coding::get_u16(card.bytes) & ~design::kOwnChildWindow));
    SHOW_CARD(card.bytes, 0, nullptr, 5, 5, 305, 125);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_TRUE(card.record()[design::card_record::kState] & design::card_record::kNoChildWindow);
    EXPECT_EQ(GetParent(control(card, FormCard::kFirst)), m_window);
}

TEST_F(CardWindows, ACardThatFitsItsOwnWindowGetsNoScrollBarsAndEnterPressesItsDefaultButton)
{
    FormCard card(300, 120, design::kOwnChildWindow);
    // Neither kOwnWindow nor a right and bottom are given: the design flag alone gives a child
    // window exactly the card's size, so the client area is 300 by 120 with the border outside it.
    SHOW_CARD(card.bytes, 0, nullptr, 10, 10, 0, 0);
    HWND child = coding::get_u16(card.record() + design::card_record::kChildWindow);
    ASSERT_TRUE(IsWindow(child));
    EXPECT_FALSE(GetWindowLong(child, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_BORDER);
    RECT client {};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 120);

    // Enter in a field of the card presses the default push button of the child window.
    SETCARDOBJECTFOCUS(control(card, FormCard::kButton));
    PostMessage(m_window, WM_KEYDOWN, VK_RETURN, 0);
    RUN_CARD(card.bytes, 0, 0, 0, nullptr, m_link, 0, 0, 0, 0);
    EXPECT_EQ(m_link[link::kSubKind], link::kObjectChosen);
    EXPECT_EQ(coding::get_u16(m_link + link::kNumber), design::object_offset(FormCard::kButton));

    // A card in line units is as high as its height divided by the scaling divisor (11 here).
    FormCard tall(300, 1320, design::kOwnChildWindow | design::kLineUnits);
    // In line units, 1320 / 11 = 120 pixels high, so this card fits its child window without
    // scroll bars.
    SHOW_CARD(tall.bytes, 0, nullptr, 10, 140, 0, 0);
    HWND tall_child = coding::get_u16(tall.record() + design::card_record::kChildWindow);
    ASSERT_TRUE(IsWindow(tall_child));
    GetClientRect(tall_child, &client);
    EXPECT_EQ(client.bottom, 120);
    EXPECT_FALSE(GetWindowLong(tall_child, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
}

TEST_F(CardWindows, TransparentCheckBoxesLetTheCardShowThroughAndOtherControlsKeepTheirColours)
{
    cards::DesignBuilder builder("Colours");
    builder.set_card_size(300, 120);
    size_t boxes = builder.add_check_boxes("Draws", { "Wed", "Sat" }, cards::BoxKind::CheckBoxes);
    size_t list = builder.add_number_list(design::kNumber32767, "Numbers", 6, cards::ListForm::Inline);
    auto* card = static_cast<uint8_t*>(builder.build_in_block());
    ASSERT_NE(card, nullptr);
    place(card, boxes, 10, 10, 80, 20);
    place(card, list, 150, 10, 80, 60);
    // Both objects get the transparent option on top of the options they already have.
    for (size_t object : { boxes, list }) {
        uint8_t* record = card + design::object_offset(object);
        coding::put_u16(record + design::object::kOptions,
            static_cast<uint16_t>(coding::get_u16(record + design::object::kOptions) | design::kTransparent));
    }
    SHOW_CARD(card, 0, nullptr, 0, 0, 300, 120);
    HWND box = GETCARDOBJECTHANDLE(m_window, card, static_cast<uint16_t>(design::object_offset(boxes)));
    HWND numbers = GETCARDOBJECTHANDLE(m_window, card, static_cast<uint16_t>(design::object_offset(list)));
    ASSERT_NE(box, 0);
    ASSERT_NE(numbers, 0);
    HDC dc = GetDC(m_window);
    auto colour_of = [&](HWND control) {
        // The Win16 form of WM_CTLCOLOR: the control's handle in the low word of lParam and the
        // control type in the high word.
        return SendMessage(m_window, WM_CTLCOLOR, dc, static_cast<LPARAM>(MAKELONG(control, CTLCOLOR_BTN)));
    };
    // The default answer, against which the list and a control foreign to the card are compared.
    auto system_colours = DefWindowProc(m_window, WM_CTLCOLOR, dc, static_cast<LPARAM>(MAKELONG(box, CTLCOLOR_BTN)));
    // A transparent check box gets the null brush and a transparent background mode, so the card
    // shows through.
    EXPECT_EQ(colour_of(box), static_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(colour_of(numbers), system_colours) << "a transparent list still paints its own background";
    HWND stranger = CreateWindow("STATIC", "x", WS_CHILD | WS_VISIBLE, 0, 200, 20, 20, m_window, 0, 0, nullptr);
    EXPECT_EQ(colour_of(stranger), system_colours) << "a control that is no card object";

    // In a child window of its own the card's controls are made again there, and take their colours
    // from the card window all the same.
    SHOW_CARD(card, shell::show_flags::kOwnWindow, nullptr, 0, 0, 300, 120);
    HWND child = coding::get_u16(card + design::kObjectsStart + design::card_record::kChildWindow);
    box = GETCARDOBJECTHANDLE(m_window, card, static_cast<uint16_t>(design::object_offset(boxes)));
    ASSERT_NE(box, 0);
    EXPECT_EQ(GetParent(box), child);
    EXPECT_EQ(SendMessage(child, WM_CTLCOLOR, dc, static_cast<LPARAM>(MAKELONG(box, CTLCOLOR_BTN))),
        static_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
    ReleaseDC(m_window, dc);
    // The card window is closed before the card's block is freed, so the window no longer holds
    // the freed card.
    CLOSE_WINDOW(record(1));
    TAVDEALLOC(card);
}

TEST_F(CardWindows, AFramedChildCardWindowShowsItsCaptionActiveWhileItIsTheCurrentWindow)
{
    // This window is opened inside the card window at 10,10–210,110.
    HWND inner = OPEN_WINDOW(record(2), 0x20, "Inner", 10, 10, 210, 110);
    ASSERT_NE(inner, 0);
    // A point in the middle of the caption bar, in screen coordinates.
    RECT r {};
    GetWindowRect(inner, &r);
    // Below the top frame by half a caption button's height: the middle of the caption bar.
    int caption_y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSIZE) / 2;
    int caption_x = (r.left + r.right) / 2 + 40; // right of the centred title
    auto caption = [&] {
        RedrawWindow(inner, nullptr, 0, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        user::pump_messages();
        return user::screen_pixel(caption_x, caption_y) & 0xFFFFFF;
    };
    // Turns a COLORREF, with red in its low byte, into the 0xRRGGBB layout that screen_pixel
    // gives.
    auto colour = [](int16_t index) {
        COLORREF c = GetSysColor(index);
        return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    SetActiveWindow(m_window);
    EXPECT_EQ(caption(), colour(COLOR_ACTIVECAPTION));
    // Another window opened elsewhere becomes the current one.
    auto* other = static_cast<uint8_t*>(TAVALLOC(shell::window_record::kSize));
    // Opening this window makes it the current one, so the inner window's caption turns inactive;
    // closing it below makes the inner window current again.
    ASSERT_NE(OPEN_WINDOW(other, 0x0C, "Other", 440, 300, 620, 460), 0);
    EXPECT_EQ(caption(), colour(COLOR_INACTIVECAPTION));
    CLOSE_WINDOW(other);
    TAVDEALLOC(other);
    EXPECT_EQ(caption(), colour(COLOR_ACTIVECAPTION)) << "current again";
}

// ---- Display objects and painting ----

TEST_F(CardWindows, TheWindowPaintsTheDisplayTextsOfItsCardsAndTheChildWindowThoseOfItsCard)
{
    // Whether any dark (text) pixel lies in the rectangle of a window's client area.
    auto has_text = [this](HWND window, int16_t left, int16_t top, int16_t width, int16_t height) {
        // A pixel counts as text when its low (blue) byte is below 0x40, which the white
        // background never is.
        for (int16_t y = top; y < top + height; ++y)
            for (int16_t x = left; x < left + width; ++x)
                if ((pixel_in(window, x, y) & 0xFF) < 0x40)
                    return true;
        return false;
    };
    user::pump_messages();
    // The form's display text stands at card 10,90; shown at 10,10, that is 20,100 in the window.
    EXPECT_FALSE(has_text(m_window, 20, 100, 150, 18)) << "nothing before the card is shown";
    FormCard card;
    SHOW_CARD(card.bytes, 0, nullptr, 10, 10, 310, 130);
    user::pump_messages();
    EXPECT_TRUE(has_text(m_window, 20, 100, 150, 18)) << "the card's display text";

    FormCard scrolled(300, 120, design::kOwnChildWindow);
    // In its own child window the card's origin is 0, so the display text is at 10,90 in the
    // child's coordinates.
    SHOW_CARD(scrolled.bytes, 0, nullptr, 10, 140, 0, 0);
    HWND child = coding::get_u16(scrolled.record() + design::card_record::kChildWindow);
    user::pump_messages();
    EXPECT_TRUE(has_text(child, 10, 90, 150, 18)) << "the display text of the card in the child window";
}

// Sums the data values handed to destroy procedures, so the total shows which entries had one
// called.
int g_destroyed = 0;
void destroy_procedure(HWND, HDC, void*, uint32_t data) { g_destroyed += static_cast<int>(data); }
void paint_nothing(HWND, HDC, void*, uint32_t) { }

TEST_F(CardWindows, DisplayObjectsTakeTheDrawingStyleAndPaintOverTheCard)
{
    FormCard card;
    SHOW_CARD(card.bytes, 0, nullptr, 10, 10, 310, 130);
    // Only the colour bytes and the face name written further down are set by name; the other
    // bytes keep the values given here.
    uint8_t style[48] = {};
    style[1] = 0x00; // blue
    style[2] = 0x00; // green
    style[3] = 0xFF; // red
    std::memset(style + 4, 0xFF, 12);
    SET_DRAW_STYLE(style);
    shell::pen() = { 3, 0 };

    // A red box drawn over the card's display text; the line takes the pen's width and style.
    auto* box = static_cast<uint8_t*>(DISPLAY_BOX(10, 95, 60, 115, 6, 13));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(pixel_in(m_window, 30, 105), 0xFF0000u) << "drawn at once";
    auto* line = static_cast<uint8_t*>(DISPLAY_LINE(100, 200, 300, 200, 0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line[0x12], 0xFF);
    EXPECT_EQ(line[0x1E], 0);
    EXPECT_EQ(line[0x1F], 3);
    // After a full repaint the box is still red over the text, so display objects are painted
    // after the card's own texts.
    repaint();
    EXPECT_EQ(pixel_in(m_window, 30, 105), 0xFF0000u) << "repainted after the card's texts";
    EXPECT_EQ(pixel_in(m_window, 200, 200), 0xFF0000u);

    // A text without a font record of its own takes the style's face and colour.
    std::strcpy(reinterpret_cast<char*>(style + 16), "Arial");
    SET_DRAW_STYLE(style);
    // Static, so the text stays in place for as long as the display object may read it.
    static const char kText[] = "Draws";
    auto* text
        = static_cast<uint8_t*>(DISPLAY_TEXT(100, 220, 300, 240, reinterpret_cast<uintptr_t>(kText), 2, 0, nullptr));
    ASSERT_NE(text, nullptr);
    auto* font = kernel::near_as<uint8_t>(coding::get_u32(text + 0x12));
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(font + 18), "Arial");
    EXPECT_EQ(font[50], 0xFF) << "red";
    // Texts drawn in one style share one font record rather than each getting its own.
    EXPECT_EQ(shell::style_font_record(), font) << "the same style gives the same record";
}

TEST_F(CardWindows, ClosingAWindowCallsDestroyProceduresAndFreesItsEntries)
{
    FormCard card;
    SHOW_CARD(card.bytes, 0, nullptr, 10, 10, 310, 130);
    g_destroyed = 0;
    // Only this entry has a destroy procedure, so a total of 5 after closing shows that the entry
    // with data 7 called nothing.
    ASSERT_NE(ADDDISPLAYUNKNOWNOBJECT(m_window, 0, 0, 10, 10, 0, 5, paint_nothing, destroy_procedure), nullptr);
    ASSERT_NE(ADDDISPLAYUNKNOWNOBJECT(m_window, 20, 0, 30, 10, 0, 7, paint_nothing, nullptr), nullptr);
    // The block reached through the window's entry table; TAVMEMSIZE is nonzero while it is
    // allocated and 0 once it is freed.
    auto* block = kernel::near_as<uint8_t>(coding::get_u32(
        kernel::near_as<uint8_t>(static_cast<FarPtr>(GetWindowLong(m_window, shell::window_data::kEntries))) + 4));
    ASSERT_NE(block, nullptr);
    EXPECT_NE(TAVMEMSIZE(block), 0u);

    CLOSE_WINDOW(record(1));
    EXPECT_EQ(g_destroyed, 5);
    EXPECT_EQ(TAVMEMSIZE(block), 0u);
    EXPECT_EQ(LC_LOCATE_WINDOW_CARD(card.bytes, m_window), nullptr);
}

TEST_F(CardWindows, EditCommandsActOnTheFocusedFieldAndAreGreyedWithoutOne)
{
    FormCard card;
    ACTIVATE_CARD(card.bytes, 0, 1, 0, nullptr, 10, 10, 310, 130);
    HWND field = control(card, FormCard::kFirst);
    SetFocus(field);
    m_screen->type("hello");
    MSG msg {};
    // TranslateMessage turns the queued key-downs into WM_CHAR, which is what types into the
    // field.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    SendMessage(field, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(0, 0xFFFF)));

    HMENU menu = CreatePopupMenu();
    for (UINT command : { shell::kEditUndo, shell::kEditCut, shell::kEditCopy, shell::kEditPaste, shell::kEditDelete })
        AppendMenu(menu, MF_STRING, command, "item");
    // The card window greys the edit commands according to the focused field; with everything
    // selected, Cut stays enabled.
    SendMessage(m_window, WM_INITMENUPOPUP, menu, 0);
    EXPECT_EQ(GetMenuState(menu, shell::kEditCut, MF_BYCOMMAND) & MF_GRAYED, 0u);

    // The field's length: the end of a selection of everything.
    auto length = [field] {
        SendMessage(field, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(0, 0xFFFF)));
        uint32_t selection = static_cast<uint32_t>(SendMessage(field, EM_GETSEL, 0, 0));
        uint16_t end = HIWORD(selection);
        SendMessage(field, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(end, end)));
        return end;
    };
    EXPECT_EQ(length(), 5);
    SendMessage(field, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(0, 0xFFFF)));
    // The command is sent to the card window, which passes it on to the field that has the focus.
    SendMessage(m_window, WM_COMMAND, shell::kEditCut, 0);
    SendMessage(m_window, WM_INITMENUPOPUP, menu, 0);
    EXPECT_NE(GetMenuState(menu, shell::kEditCut, MF_BYCOMMAND) & MF_GRAYED, 0u) << "nothing selected";
    EXPECT_EQ(GetMenuState(menu, shell::kEditPaste, MF_BYCOMMAND) & MF_GRAYED, 0u) << "the cut text waits";
    // The cut text went from the field to the clipboard: pasted twice, it is there twice.
    SendMessage(m_window, WM_COMMAND, shell::kEditPaste, 0);
    SendMessage(m_window, WM_COMMAND, shell::kEditPaste, 0);
    EXPECT_EQ(length(), 10);

    // With the focus on the window itself no field has it, so Paste is greyed even though the
    // clipboard still holds text.
    SetFocus(m_window);
    SendMessage(m_window, WM_INITMENUPOPUP, menu, 0);
    EXPECT_NE(GetMenuState(menu, shell::kEditPaste, MF_BYCOMMAND) & MF_GRAYED, 0u) << "no field has the focus";
    DestroyMenu(menu);
}

} // namespace
