// Showing cards: identifiers, realignment, field heights, links that appear, display texts, taking
// cards down.
#include "platform/backend/screen_fit.h"
#include "runtime/windows/every_kind_card.h"
#include "runtime/windows/windows_test_fixture.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

namespace windows_test {
namespace {

using namespace cards;

// Two cards shown in one window must not share control identifiers.
TEST_F(WindowsTest, TwoCardsInOneWindowGetDisjointIdentifierRanges)
{
    DesignBuilder first("First");
    first.add_object(object(design::kNumber32767, "A", 10, 10, 80, 20));
    first.add_check_boxes("Boxes", { "One", "Two", "Three" }, BoxKind::CheckBoxes);
    BlockCard a(first);
    place(a.get(), 2, 10, 40, 80, 20);
    DesignBuilder second("Second");
    second.add_object(object(design::kNumber32767, "B", 10, 200, 80, 20));
    BlockCard b(second);

    // Flags 0 is a show, so each call creates its card's instance.
    auto* ia = static_cast<uint8_t*>(DISPLAYCARD(0, 0, a.get(), 0, window(), 0));
    auto* ib = static_cast<uint8_t*>(DISPLAYCARD(0, 0, b.get(), 0, window(), 0));
    ASSERT_NE(ia, nullptr);
    ASSERT_NE(ib, nullptr);
    // The first card: its card record, a field and three boxes.
    EXPECT_EQ(get_u16(ia + 0x08), 0x4000);
    // The first card needs five entries: its card record, the field and one per box. The next
    // card's range then starts at 0x4000 + 5 + 1.
    EXPECT_EQ(get_u16(ia + 0x0A), 5);
    EXPECT_EQ(get_u16(ib + 0x08), 0x4000 + 5 + 1);
    // The field of the first card takes 0x4000, and the three boxes of the group follow it, so box
    // 3 is 0x4003. The second card's field starts its own range at 0x4006.
    EXPECT_EQ(GetDlgCtrlID(control_of(a.get(), 1)), 0x4000);
    EXPECT_EQ(GetDlgCtrlID(control_of(a.get(), 2, 3)), 0x4003);
    EXPECT_EQ(GetDlgCtrlID(control_of(b.get(), 1)), 0x4006);
    EXPECT_EQ(LC_LOCATE_WINDOW_CARD(b.get(), window()), ib);
    // The word at 0x16 is where DISPLAYCARD stores the starting inactivity value for a new
    // instance.
    EXPECT_EQ(get_u16(ib + 0x16), 0x38) << "a new instance starts with the inactivity state 0x38";
}

TEST_F(WindowsTest, PaintAndRefreshOfACardNeverShownDoNothing)
{
    DesignBuilder d("Never");
    d.add_object(object(design::kNumber32767, "A", 10, 10, 80, 20));
    BlockCard card(d);
    HDC dc = GetDC(window());
    // Flags 1 (paint) and 2 (refresh) find no instance for this card, so both return null.
    EXPECT_EQ(DISPLAYCARD(1, 0, card.get(), 0, window(), dc), nullptr);
    EXPECT_EQ(DISPLAYCARD(2, 0, card.get(), 0, window(), 0), nullptr);
    ReleaseDC(window(), dc);
    // The window long at 0 holds the chain's head, so zero means no element was appended.
    EXPECT_EQ(GetWindowLong(window(), 0), 0) << "nothing was added to the chain";
}

TEST_F(WindowsTest, ShowingAMovedCardAgainMovesEveryControlAndCreatesNothing)
{
    DesignBuilder d("Moving");
    d.add_object(object(design::kNumber32767, "A", 10, 10, 80, 24));
    size_t button = d.add_push_button("Go", "&Go");
    BlockCard card(d);
    place(card.get(), button, 100, 50, 60, 24);
    // Setting the framed flag on the push button makes the show create a frame window just before
    // it in the sibling order.
    card.get()[design::object_offset(button) + design::object::kFlags] |= design::kFramed;
    DISPLAYCARD(0, 0, card.get(), 0, window(), 0);
    HWND field = control_of(card.get(), 1), push = control_of(card.get(), button);
    HWND frame = GetWindow(push, GW_HWNDPREV);
    RECT f0 = client_rect_of(field), p0 = client_rect_of(push), fr0 = client_rect_of(frame);
    int children = 0;
    for (HWND c = GetWindow(window(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        ++children;

    // Moving the origin by (10,20) and showing again takes the realign path. The field, the button
    // and its frame must all shift by exactly that much and keep their sizes.
    card.set_origin(10, 20);
    DISPLAYCARD(0, 0, card.get(), 0, window(), 0);
    RECT f1 = client_rect_of(field), p1 = client_rect_of(push), fr1 = client_rect_of(frame);
    for (auto [before, after] : { std::pair { f0, f1 }, { p0, p1 }, { fr0, fr1 } }) {
        EXPECT_EQ(after.left - before.left, 10);
        EXPECT_EQ(after.top - before.top, 20);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    }
    // Counting the children again proves that realignment reuses the existing windows instead of
    // creating new ones.
    int now = 0;
    for (HWND c = GetWindow(window(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        ++now;
    EXPECT_EQ(now, children) << "nothing is created by a second show";
    EXPECT_EQ(control_of(card.get(), 1), field);
}

TEST_F(WindowsTest, ALowFieldGrowsSymmetricallyAboutItsDesignedCentre)
{
    DesignBuilder d("Low");
    // A designed height of 5 is too small for a line of text, so the field is grown when it is
    // shown.
    DesignBuilder::Object name = object(design::kText, "Name", 20, 100, 120, 5);
    name.kind_word = 20;
    d.add_object(name);
    BlockCard card(d);
    DISPLAYCARD(0, 0, card.get(), 0, window(), 0);
    RECT r = client_rect_of(control_of(card.get(), 1));
    int height = r.bottom - r.top;
    ASSERT_GT(height, 5);
    int grown = height - 5;
    // The growth is split about the designed centre with the top's share rounded down. For
    // example, a final height of 20 grows by 15 and puts the top at 100 - 7 = 93.
    EXPECT_EQ(r.top, 100 - grown / 2) << "the top moves up by the rounded-down half";
    // The height is the system font's character height with its internal leading.
    HDC dc = GetDC(window());
    SelectObject(dc, GET_HSYSTEM_FONT());
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    ReleaseDC(window(), dc);
    EXPECT_EQ(height, tm.tmHeight + tm.tmInternalLeading);
}

TEST_F(WindowsTest, AnEmptyLinkIsHiddenUntilItIsSet)
{
    DesignBuilder d("Links");
    // The link has no target yet, so the show leaves it hidden.
    size_t l = d.add_card_link("Next", "Next card");
    BlockCard card(d);
    place(card.get(), l, 20, 20, 100, 24);
    DISPLAYCARD(0, 0, card.get(), 0, window(), 0);
    HWND link = control_of(card.get(), l);
    ASSERT_NE(link, 0);
    EXPECT_FALSE(IsWindowVisible(link));

    const uint8_t id[8] = { 1, 0, 0, 0, 7, 0, 0, 0 };
    SET_CARD_LINK(card.variable(l), id, "The next card");
    // A refresh (flags 2) re-examines the link after SET_CARD_LINK has given it a target.
    DISPLAYCARD(2, 0, card.get(), 0, window(), 0);
    EXPECT_TRUE(IsWindowVisible(link)) << "a refresh shows the link once it is set";

    DesignBuilder d2("Shown");
    size_t l2 = d2.add_card_link("Next", "Next card");
    BlockCard shown(d2);
    place(shown.get(), l2, 20, 60, 100, 24);
    // The same kind of empty link is shown here because the show passes options 0x0001.
    DISPLAYCARD(0, 0x0001, shown.get(), 0, window(), 0);
    EXPECT_TRUE(IsWindowVisible(control_of(shown.get(), l2))) << "display option 0x0001 shows empty links";
}

// Rows of the client area that hold dark text pixels inside a rectangle.
std::vector<int> dark_rows(HWND window, RECT r)
{
    // Each row is scanned left to right and recorded at its first pixel whose low byte is below
    // 0x80, then the scan moves on. Client coordinates are turned into screen coordinates through
    // the window's client origin.
    std::vector<int> rows;
    POINT origin { 0, 0 };
    ClientToScreen(window, &origin);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if ((user::screen_pixel(origin.x + x, origin.y + y) & 0xFF) < 0x80) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST_F(WindowsTest, AStoredLineBreakIsDrawnOnTwoLinesAndTheCardKeepsItsBytes)
{
    DesignBuilder d("Texts");
    d.add_display_text({ 20, 20, 200, 60 }, std::string("A\n\rB"));
    d.add_display_text({ 20, 100, 200, 60 }, std::string("AB"));
    BlockCard card(d);
    // The whole card block is copied before the show and the paint, to prove that painting does
    // not rewrite the stored text.
    std::vector<uint8_t> before(card.get(), card.get() + card.design().size());
    DISPLAYCARD(0, 0, card.get(), 0, window(), 0);
    InvalidateRect(window(), nullptr, 1);
    user::pump_messages();
    std::vector<uint8_t> after(card.get(), card.get() + card.design().size());
    EXPECT_EQ(before, after);

    // The broken text must spread its dark rows over at least one character height, while the
    // unbroken text must stay within one.
    std::vector<int> broken = dark_rows(window(), { 20, 20, 220, 80 });
    std::vector<int> single = dark_rows(window(), { 20, 100, 220, 160 });
    ASSERT_FALSE(broken.empty());
    ASSERT_FALSE(single.empty());
    int line = static_cast<int>(windows::library().character_height);
    EXPECT_GE(broken.back() - broken.front(), line) << "B stands a line below A";
    EXPECT_LT(single.back() - single.front(), line) << "without a break the text is one line";
}

TEST_F(WindowsTest, DeactivateMode0DisablesAndActivateDoesNotEnable)
{
    DesignBuilder d("Inert");
    d.add_object(object(design::kNumber32767, "A", 10, 10, 80, 24));
    size_t button = d.add_push_button("Go", "Go");
    BlockCard card(d);
    place(card.get(), button, 100, 10, 60, 24);
    DISPLAYCARD(0, 0, card.get(), 0, window(), 0);
    HWND field = control_of(card.get(), 1), push = control_of(card.get(), button);

    // Mode 0 deactivation keeps the controls as windows but disables them.
    EXPECT_EQ(DEACTIVATECARD(0, card.get(), window()), 1);
    EXPECT_TRUE(IsWindow(field));
    EXPECT_FALSE(IsWindowEnabled(field));
    EXPECT_FALSE(IsWindowEnabled(push));
    // Activation with mode 0 leaves the controls disabled and clears the word at 0x16, which mode
    // 2 then sets to 0x0008.
    ACTIVATECARD(window(), 0, card.get());
    EXPECT_FALSE(IsWindowEnabled(push)) << "controls disabled by deactivation stay disabled";
    auto* instance = static_cast<uint8_t*>(LC_LOCATE_WINDOW_CARD(card.get(), window()));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(get_u16(instance + 0x16), 0);
    ACTIVATECARD(window(), 2, card.get());
    EXPECT_EQ(get_u16(instance + 0x16), 0x0008);

    // Mode 1 destroys the controls and removes the instance from the chain. A second call finds
    // nothing and returns 0.
    EXPECT_EQ(DEACTIVATECARD(1, card.get(), window()), 1);
    EXPECT_FALSE(IsWindow(field));
    EXPECT_FALSE(IsWindow(push));
    EXPECT_EQ(LC_LOCATE_WINDOW_CARD(card.get(), window()), nullptr);
    EXPECT_EQ(DEACTIVATECARD(1, card.get(), window()), 0);
}

TEST_F(WindowsTest, DestroyCardUnlinksTheInstanceAndKeepsTheOthersChained)
{
    DesignBuilder d1("One"), d2("Two"), d3("Three");
    BlockCard c1(d1), c2(d2), c3(d3);
    for (auto* c : { c1.get(), c2.get(), c3.get() })
        DISPLAYCARD(0, 0, c, 0, window(), 0);
    // Destroying the head's card leaves the second card's element at the front of the chain.
    DESTROYCARD(c1.get(), window());
    std::vector<windows::ChainElement> chain = windows::chain_of(window());
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].card(), c2.get());
    EXPECT_EQ(chain[0].dword(0), 0u) << "the new head has no previous element";
    // Removing the tail too leaves one element, whose dword at 4 must also be zero.
    DESTROYCARD(c3.get(), window());
    chain = windows::chain_of(window());
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].dword(4), 0u);
}

TEST_F(WindowsTest, ListsAreFilledAndTheirCurrentItemSelected)
{
    DesignBuilder d("Lists");
    size_t numbers = d.add_number_list(design::kNumber32767, "Numbers", 10, ListForm::Inline);
    size_t texts = d.add_text_list("Texts", 64, ListForm::Inline);
    BlockCard card(d);
    place(card.get(), numbers, 10, 10, 80, 100);
    place(card.get(), texts, 100, 10, 120, 100);
    for (size_t i : { numbers, texts })
        put_u16(card.object(i) + design::object::kOptions, design::kShownAsList);
    const int16_t values[] = { 5, 17, 300 };
    // Only three values are stored in each list, so the fourth text is never added and each list
    // box must hold exactly 3 items.
    for (uint16_t k = 0; k < 3; ++k)
        ASSERT_EQ(REPLACE_LIST_VAR(&values[k], 0x0205, 10, card.variable(numbers), static_cast<uint16_t>(k + 1)), 1);
    const char* items[] = { "red", "green", "blue", "extra item beyond the count" };
    for (uint16_t k = 0; k < 3; ++k)
        ASSERT_EQ(REPLACE_LIST_VAR(items[k], 0x0207, 64, card.variable(texts), static_cast<uint16_t>(k + 1)), 1);
    // Storing 1 in the number list's word at 0x0A must come out as list box selection 1.
    put_u16(card.variable(numbers) + 0x0A, 1);
    DISPLAYCARD(0, 0, card.get(), 0, window(), 0);

    HWND nl = control_of(card.get(), numbers), tl = control_of(card.get(), texts);
    EXPECT_EQ(SendMessage(nl, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(nl, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(tl, LB_GETCOUNT, 0, 0), 3);
    char text[32] {};
    // The text is fetched into a block from TAVALLOC passed by its far address, then copied out.
    // Index 2 is the third item stored, "blue".
    auto* buffer = static_cast<char*>(TAVALLOC(32));
    SendMessage(tl, LB_GETTEXT, 2, static_cast<LPARAM>(kernel::far_of(buffer)));
    std::strcpy(text, buffer);
    TAVDEALLOC(buffer);
    EXPECT_STREQ(text, "blue");
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// Saves the screen when DRAVIK_SHOT_DIR names a directory, for a person to look at: as it is, and as
// a large monitor (1920 x 1080) shows it scaled.
void save_shot(const char* name)
{
    // Without the variable set, no picture is written.
    const char* dir = std::getenv("DRAVIK_SHOT_DIR");
    if (!dir)
        return;
    std::string path = std::string(dir) + "/" + name;
    user::save_screen_png((path + ".png").c_str());
    backend::FitRect fit
        = backend::fit_screen(1920, 1080, user::screen_width(), user::screen_height(), backend::Fit::Smooth);
    backend::save_fitted(user::screen_surface(), 1920, 1080, fit, (path + "_scaled.png").c_str());
}

// Screen pixels nothing was ever drawn on (the screen starts fully transparent): a window that leaves
// part of itself unpainted shows whatever the display had there.
int unpainted_pixels()
{
    cairo_surface_t* screen = user::screen_surface();
    // The surface is flushed so that pending drawing reaches its memory before the pixels are
    // read.
    cairo_surface_flush(screen);
    const uint8_t* data = cairo_image_surface_get_data(screen);
    int stride = cairo_image_surface_get_stride(screen), unpainted = 0;
    for (int y = 0; y < user::screen_height(); ++y)
        for (int x = 0; x < user::screen_width(); ++x)
            unpainted += (reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24) != 0xFF;
    return unpainted;
}

TEST_F(WindowsTest, ACardWithEveryKindOfObjectShowsEveryControl)
{
    void* card = windows::every_kind_card();
    ASSERT_NE(card, nullptr);
    show_card(card);
    InvalidateRect(window(), nullptr, 1);
    user::pump_messages();
    save_shot("card_every_kind");
    EXPECT_EQ(unpainted_pixels(), 0);

    int controls = 0, frames = 0;
    for (HWND c = GetWindow(window(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        (GetDlgCtrlID(c) == static_cast<int16_t>(0xFFFF) ? frames : controls)++;
    // Five fields, three lists, three check boxes, two radio buttons, a link, a button, a picture.
    EXPECT_EQ(controls, 16);
    EXPECT_EQ(frames, 1) << "the framed push button stands in a black frame";
    char text[32] {};
    GetWindowText(control_of(card, 1), text, sizeof text);
    // The number field shows its value with digit grouping.
    EXPECT_STREQ(text, "1,234,567");
    GetWindowText(control_of(card, 4), text, sizeof text);
    EXPECT_STREQ(text, "Dravik");
    // control_of's third argument picks a box within a group.
    EXPECT_EQ(SendMessage(control_of(card, 11, 1), BM_GETCHECK, 0, 0), 1) << "the radio group chose box 1";
    EXPECT_EQ(SendMessage(control_of(card, 10, 1), BM_GETCHECK, 0, 0), 1) << "check box 1 is bit 0";
    TAVDEALLOC(card);
}

// On a large screen the card keeps its pixel places: a maximized card window shows four rows of
// every kind, each 200 pixels below the one before, and paints every pixel of the screen.
TEST_F(WindowsTest, ACardOnALargeScreenKeepsItsPlacesAndPaintsEverything)
{
    // The fixture is torn down and set up again so that its window is made on a 1280 x 1024
    // screen. Clearing the size afterwards keeps later tests on the usual screen.
    TearDown();
    user::set_screen_size(1280, 1024);
    SetUp();
    user::set_screen_size(0, 0); // the next start takes the usual size again
    ASSERT_EQ(user::screen_width(), 1280);
    ShowWindow(window(), SW_SHOWMAXIMIZED);
    void* card = windows::every_kind_card(4);
    ASSERT_NE(card, nullptr);
    show_card(card);
    InvalidateRect(window(), nullptr, 1);
    user::pump_messages();
    save_shot("card_large_screen");

    EXPECT_EQ(unpainted_pixels(), 0);
    // Every window of the first row has its twin, same place across and same size, in each row below.
    std::vector<RECT> rects;
    for (HWND c = GetWindow(window(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        rects.push_back(client_rect_of(c));
    // Rectangles match only when all four sides are equal.
    auto has = [&](RECT want) {
        return std::any_of(rects.begin(), rects.end(), [&](const RECT& r) {
            return r.left == want.left && r.top == want.top && r.right == want.right && r.bottom == want.bottom;
        });
    };
    int first_row = 0;
    // Windows whose top is above 200 form the first row. Each of them must reappear 200, 400 and
    // 600 pixels lower, with the same left, right and height.
    for (const RECT& r : rects) {
        if (r.top >= 200)
            continue;
        ++first_row;
        for (int16_t copy = 1; copy < 4; ++copy)
            EXPECT_TRUE(has({ r.left, static_cast<int16_t>(r.top + 200 * copy), r.right,
                static_cast<int16_t>(r.bottom + 200 * copy) }))
                << "row " << copy << " lacks the window at " << r.left << "," << r.top;
    }
    EXPECT_GE(first_row, 16);
    // The total equalling four rows means no window exists outside the four copies.
    EXPECT_EQ(rects.size(), static_cast<size_t>(4 * first_row));
    TAVDEALLOC(card);
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

TEST_F(WindowsTest, DamagedDesignsAreShownAsFarAsTheyGo)
{
    DesignBuilder d("Damaged");
    d.add_object(object(design::kNumber32767, "A", 10, 10, 80, 20));
    // Kind 42 is a kind no table handles, so this object must get no window.
    d.add_object(object(42, "Strange", 10, 40, 80, 20));
    size_t list = d.add_number_list(design::kNumber32767, "L", 3, ListForm::Inline);
    BlockCard card(d);
    place(card.get(), list, 100, 10, 80, 60);
    put_u16(card.object(list) + design::object::kOptions, design::kShownAsList);
    // The list's count claims 500 items and the card claims 200 records. Both are beyond what the
    // block holds, and the show must stop at the bytes actually present.
    put_u16(card.variable(list) + 0x06, 500); // far more items than the list holds
    card.get()[design::kObjectCount] = 200;   // more records than the block holds
    ASSERT_NE(DISPLAYCARD(0, 0, card.get(), 0, window(), 0), nullptr);
    EXPECT_NE(control_of(card.get(), 1), 0) << "the objects that fit are shown";
    EXPECT_EQ(control_of(card.get(), 2), 0) << "a kind outside the table gets no window";
    HWND lb = control_of(card.get(), list);
    ASSERT_NE(lb, 0);
    EXPECT_LE(SendMessage(lb, LB_GETCOUNT, 0, 0), 3) << "no more items than the list's bytes hold";

    // An unknown card without a card shows nothing.
    auto* unknown = static_cast<uint8_t*>(TAVALLOC(design::kUnknownCardSize));
    put_u16(unknown + design::kFlags, design::kUnknownCard);
    put_u16(unknown + design::kTotalSize, design::kUnknownCardSize);
    put_u16(unknown + design::kDataOffset, 0x20);
    // An unknown card whose target is not set yields no instance.
    EXPECT_EQ(DISPLAYCARD(0, 0, unknown, 0, window(), 0), nullptr);
    // One that names a card shows that card.
    DesignBuilder e("Target");
    BlockCard target(e);
    // Once the far address of a real card is stored as the target, showing the unknown card
    // returns the target's instance in this window.
    put_u32(unknown + design::kUnknownTarget, kernel::far_of(target.get()));
    void* shown = DISPLAYCARD(0, 0, unknown, 0, window(), 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, LC_LOCATE_WINDOW_CARD(target.get(), window()));
    TAVDEALLOC(unknown);
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

TEST_F(WindowsTest, LineUnitCardsPlaceObjectsByTheMeasuredSystemFont)
{
    DesignBuilder d("Units");
    d.set_flags(design::kLineUnits);
    d.add_object(object(design::kNumber32767, "A", 10, 154, 80, 308));
    size_t button = d.add_push_button("Go", "Go", 0);
    BlockCard card(d);
    place(card.get(), button, 100, 154, 80, 24);
    put_u16(card.object(button) + design::object::kOptions, design::kShownAsList); // a picture button
    show(card);
    uint16_t h = windows::library().character_height;
    // The divisor is derived from the measured character height. For example, a height of 16 gives
    // a divisor of 9, a top of 154 / 9 = 17 and a field height of 308 / 9 = 34.
    int16_t divisor = static_cast<int16_t>(154 / h);
    RECT field = client_rect_of(control_of(card.get(), 1));
    EXPECT_EQ(field.top, 154 / divisor);
    EXPECT_EQ(field.bottom - field.top, 308 / divisor) << "an object's height in line units";
    RECT push = client_rect_of(control_of(card.get(), button));
    EXPECT_EQ(push.top, 154 / divisor);
    // A push button marked as a picture button converts its top but keeps its designed pixel
    // height.
    EXPECT_EQ(push.bottom - push.top, 24) << "a picture button keeps its height in pixels";
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

TEST_F(WindowsTest, ADisplayPictureIsDrawnFromItsImageDescription)
{
    HDC screen = GetDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(0, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // COLORREF 0x0000FF is pure red, which the screen's pixel reader reports as 0xFF0000.
    HBRUSH red = CreateSolidBrush(0x0000FF);
    RECT all { 0, 0, 40, 30 };
    FillRect(memory, &all, red);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(red);

    DesignBuilder d("Picture");
    d.add_display_picture({ 50, 60, 40, 30 }, 0);
    BlockCard card(d);
    auto entries = card.design().display_entries();
    ASSERT_EQ(entries.size(), 1u);
    // The image description is cleared and then filled field by field. Its word at 0x18 holds the
    // red bitmap's handle.
    uint8_t* description = entries[0].bytes() + design::display::kImage;
    std::memset(description, 0, design::display::kImageSize);
    put_u16(description, 38);
    description[2] = 0; // a bitmap in memory
    put_u16(description + 0x08, 40);
    put_u16(description + 0x0A, 30);
    put_u16(description + 0x0C, 3);
    put_u16(description + 0x12, 40);
    put_u16(description + 0x14, 30);
    put_u16(description + 0x16, 24);
    put_u16(description + 0x18, bitmap);
    DISPLAYCARD(0, 0, card.get(), 0, window(), 0);
    InvalidateRect(window(), nullptr, 1);
    user::pump_messages();
    POINT origin { 0, 0 };
    ClientToScreen(window(), &origin);
    // Point (70,75) lies inside the picture's rectangle, 50 to 90 across and 60 to 90 down. Point
    // (95,75) lies outside it, on the white background.
    EXPECT_EQ(user::screen_pixel(origin.x + 70, origin.y + 75), 0xFF0000u);
    EXPECT_EQ(user::screen_pixel(origin.x + 95, origin.y + 75), 0xFFFFFFu);
    DeleteObject(bitmap);
}

} // namespace
} // namespace windows_test
