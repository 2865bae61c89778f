/*
 * Checks what painted fields look like by reading pixels back from the headless screen's DC. Each
 * test builds a card with the design builder, shows it, and sets object flags and variable text
 * before field() creates the windows, so creation sees them. The first test covers plain text, a
 * right-aligned decimal, a template, a password, a checkbox list with a selection, and a disabled
 * field. The second checks that a font binding record brings its font and colour. The third checks
 * that a transparent field keeps nothing of a longer value it replaces.
 */
#include "runtime/edit/edit_test_fixture.h"

#include "platform/gdi/gdi.h"
#include "platform/user/window_manager.h"

#include <cstdlib>

using namespace edit_test;
using namespace cards;
namespace d = cards::design;

namespace {

// Gives the raw bytes of a double, the form in which the decimal field's start value is handed to
// the builder here.
std::vector<uint8_t> f64(double v)
{
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// A pixel counts as ink when each channel is below 80, which takes in black glyphs and a light
// background after inversion.
bool dark(COLORREF c) { return GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80; }

class PaintTest : public EditTest {
protected:
    // Pixels of a field's client area that satisfy `test`, within the client rectangle [x0, x1).
    template<typename Test>
    int count(HWND w, int16_t x0, int16_t x1, Test test)
    {
        RECT r;
        GetClientRect(w, &r);
        // Pixels are read through the screen DC, so each client point is first mapped to screen
        // coordinates with screen_point.
        HDC screen_dc = GetDC(0);
        int n = 0;
        for (int16_t y = r.top; y < r.bottom; ++y)
            for (int16_t x = x0; x < std::min<int16_t>(x1, r.right); ++x) {
                POINT p = screen_point(w, x, y);
                if (test(GetPixel(screen_dc, p.x, p.y)))
                    ++n;
            }
        ReleaseDC(0, screen_dc);
        return n;
    }
};

TEST_F(PaintTest, FieldsOfEveryKindAsTheUserSeesThem)
{
    size_t text = builder.add_text("Name", 30);
    size_t number = builder.add_number(d::kDecimal, "Stake", d::kRightAligned, 2);
    builder.set_initial_value(number, f64(1234.5));
    size_t code = builder.add_text("Code", 8);
    builder.set_text_template(code, std::string("\x08(__\x08)__", 8));
    size_t secret = builder.add_text("Secret", 10);
    size_t list = builder.add_text_list("Notes", 400, ListForm::Inline);
    size_t grey = builder.add_text("Off", 20);
    show(420, 330);
    for (size_t i : { text, number, code, secret, list, grey })
        object(i)[d::object::kFlags] |= d::kFramed;
    object(list)[d::object::kFlags] |= d::kCheckBoxes;
    object(list)[d::object::kOptions] |= d::kVerticalScroll;
    object(secret)[d::object::kOptions] |= d::kPassword;
    // Setting the state bits to 3 is what paint draws as disabled.
    object(grey)[d::object::kFlags] |= 3;
    std::strcpy(reinterpret_cast<char*>(variable(text)), "Dravik lottery");
    std::strcpy(reinterpret_cast<char*>(variable(code)), "(12)34");
    std::strcpy(reinterpret_cast<char*>(variable(secret)), "secret");
    std::strcpy(reinterpret_cast<char*>(variable(grey)), "Display only");
    HWND t = field(text, 10, 10, 180, 24);
    HWND n = field(number, 10, 44, 180, 24);
    HWND c = field(code, 10, 78, 180, 24);
    HWND s = field(secret, 10, 112, 180, 24);
    HWND l = field(list, 210, 10, 180, 110);
    HWND g = field(grey, 10, 146, 180, 24);
    focus(l);
    type("The weighted frequency of each number over the last draws orders the prediction.");
    // Selects positions 4 to 22 of the list's text, sent as the low and high words of lParam.
    SendMessage(l, edit::format::kSetSelection, 0, MAKELONG(4, 22));
    InvalidateRect(m_window, nullptr, 1);
    pump();
    // When that environment variable names a directory, a screenshot of the card is saved there.
    if (const char* dir = std::getenv("DRAVIK_SHOT_DIR"))
        user::save_screen_png((std::string(dir) + "/edit_fields.png").c_str());

    EXPECT_EQ(text_of(t), "Dravik lottery");
    // The decimal with two places shows its start value 1234.5 as 1234.50.
    EXPECT_EQ(text_of(n), "1234.50");
    EXPECT_EQ(text_of(c), std::string("\x08(12\x08)34", 8));
    // The six-letter secret reads back as six asterisks.
    EXPECT_EQ(text_of(s), "******");
    // The number is drawn against the right margin.
    RECT r;
    GetClientRect(n, &r);
    // With right alignment, the left half of the client area has no ink at all and the right half
    // has more than 10 dark pixels.
    EXPECT_EQ(count(n, 0, static_cast<int16_t>(r.right / 2), dark), 0);
    EXPECT_GT(count(n, static_cast<int16_t>(r.right / 2), r.right, dark), 10);
    // The selection is inverted: most of its first line is dark.
    auto f = edit::Field::of(l);
    // The span from positions 4 to 12 of the first line is measured with the field's own widths,
    // so it matches where paint inverted.
    int16_t x0 = static_cast<int16_t>(f->line_x(f->first_line()) + f->width_of(0, 4));
    int16_t x1 = static_cast<int16_t>(f->line_x(f->first_line()) + f->width_of(0, 12));
    int selected = count(l, x0, x1, dark);
    // More than half of that span's area, across the full line height, must be dark.
    EXPECT_GT(selected, (x1 - x0) * f->line_height() / 2);
    // A disabled field writes in the grey-text colour, never in black.
    COLORREF grey_text = GetSysColor(COLOR_GRAYTEXT);
    GetClientRect(g, &r);
    // The disabled field must have no pure black pixel and more than 10 pixels in exactly the
    // grey-text colour.
    EXPECT_EQ(count(g, 0, r.right, [](COLORREF px) { return px == RGB(0, 0, 0); }), 0);
    EXPECT_GT(count(g, 0, r.right, [&](COLORREF px) { return px == grey_text; }), 10);
}

} // namespace

namespace {

TEST_F(PaintTest, AFontBindingBringsItsFontAndColour)
{
    size_t name = builder.add_text("Name", 20);
    size_t plain = builder.add_text("Plain", 20);
    show();
    // The font-bound bit lies in the options' high byte, so it is shifted down by 8 and set in the
    // second options byte.
    object(name)[d::object::kOptions + 1] |= d::kFontBound >> 8;
    // The block is kept in m_blocks, so TearDown frees it.
    auto* record = static_cast<uint8_t*>(TAVALLOC(54));
    m_blocks.push_back(record);
    LOGFONT lf {};
    lf.lfHeight = 24;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    std::memcpy(record, &lf, sizeof lf);
    record[50] = 200; // red, green, blue, 0: the font's own colour
    // The card window answers the font-record message with this far pointer, so fields created
    // after this line find the record.
    font_answer() = kernel::far_of(record);
    HWND bound = field(name, 10, 10, 200, 30);
    HWND other = field(plain, 10, 50, 200, 30);
    auto f = edit::Field::of(bound);
    // The state's colour reads back as RGB(200, 0, 0), so the byte at offset 50 lands in the red
    // channel.
    EXPECT_EQ(coding::get_u32(f->state() + edit::format::kColour), RGB(200, 0, 0));
    EXPECT_NE(f->word(edit::format::kFont), edit::Field::of(other)->word(edit::format::kFont));
    // The bound field's 24-pixel font must give a taller line than the plain field's.
    EXPECT_GT(f->line_height(), edit::Field::of(other)->line_height());
    // A field without a font binding writes with the run time's system font, as every card object does.
    ASSERT_NE(GET_HSYSTEM_FONT(), 0);
    EXPECT_EQ(static_cast<HFONT>(SendMessage(other, WM_GETFONT, 0, 0)), GET_HSYSTEM_FONT());
    EXPECT_EQ(
        static_cast<HFONT>(SendMessage(bound, WM_GETFONT, 0, 0)), static_cast<HFONT>(f->word(edit::format::kFont)));
}

} // namespace

namespace {

// A transparent field lays the card under its new text: a shorter value leaves nothing of the longer
// one it replaced.
TEST_F(PaintTest, ATransparentFieldShowsTheCardUnderANewValue)
{
    size_t total = builder.add_text("Total", 20);
    show();
    // The transparent bit lies in the options' high byte, hence the shift by 8 into the second
    // byte.
    object(total)[d::object::kOptions + 1] |= d::kTransparent >> 8;
    std::strcpy(reinterpret_cast<char*>(variable(total)), "88888888");
    HWND w = field(total, 10, 10, 200, 24);
    pump();
    // Counts dark pixels from x0 up to x 200, the field's width.
    auto ink = [&](int16_t x0) { return count(w, x0, 200, dark); };
    ASSERT_GT(ink(30), 0) << "the long value is drawn";
    focus(w);
    // All eight characters are selected, so the typed digit replaces them.
    SendMessage(w, edit::format::kSetSelection, 0, MAKELONG(0, 8));
    type("1");
    pump();
    EXPECT_EQ(text_of(w), "1");
    // The single digit must end before x 30, and the old eights beyond it must be gone.
    EXPECT_EQ(ink(30), 0) << "nothing of the old value is left past the new one";
    EXPECT_GT(ink(0), 0);
}

} // namespace
