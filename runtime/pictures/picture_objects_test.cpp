// Pictures in a card window: a picture object shows its variable's picture from the card's cardfile
// and a click on it lets the user choose another; a picture button shows its face on a raised border.
// Set DRAVIK_PICTURE_CARD_PNG to a file name to keep a picture of the screen for looking at it.
#include "runtime/cardfile/screen_fixture.h"
#include "runtime/pictures/pictures_fixture.h"

#include "platform/backend/headless.h"
#include "platform/user/dialog.h"
#include "runtime/pictures/picture_choice.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/pictures/picture_table.h"
#include "runtime/windows/windows_test_fixture.h"

#include <cstdlib>

namespace pictures {
namespace {

using namespace cardfile;
using namespace windows_test;

constexpr uint32_t kRed = 0xE02020, kBlue = 0x2040E0, kGreen = 0x20A040;

class PictureObjectTest : public ScreenCardfileTest {
protected:
    void SetUp() override
    {
        ScreenCardfileTest::SetUp();
        // The window keeps 18 extra bytes, which leaves room for the dword that SetWindowLong
        // stores at offset 4 below.
        WNDCLASS wc {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = card_window_proc;
        wc.cbWndExtra = 18;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "TavPicCard";
        ASSERT_TRUE(RegisterClass(&wc));
        m_window
            = CreateWindow("TavPicCard", "Card", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 420, 260, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0);
        // A 25-byte block is allocated; its far address is put in the window's dword at offset 4
        // and freed again in TearDown.
        m_link = static_cast<uint8_t*>(TAVALLOC(25));
        SetWindowLong(m_window, 4, static_cast<LPARAM>(kernel::far_of(m_link)));
        // The open call must return 1. The three pictures are then stored in order, so red is
        // picture 1, blue picture 2 and green picture 3, as the tests below expect.
        m_handle = new_handle();
        ASSERT_EQ(open(m_handle, 257, "C:\\CARDPICS.CRD"), 1);
        for (uint32_t colour : { kRed, kBlue, kGreen })
            store(colour);
    }
    void TearDown() override
    {
        ScreenCardfileTest::TearDown();
        TAVDEALLOC(m_link);
    }

    // A 24-bit picture of one colour with a black 2-pixel edge, stored in the cardfile.
    void store(uint32_t colour)
    {
        // Each picture is 90 x 60, and pixels with x < 2, y < 2, x >= 88 or y >= 58 are black. So
        // (0,0) and (89,59) are black and (40,30) has the colour.
        Dib d = Dib::blank(90, 60, 24);
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                bool edge = x < 2 || y < 2 || x >= d.width - 2 || y >= d.height - 2;
                d.set_pixel(x, y, edge ? 0 : colour);
            }
        HandleView h(m_handle);
        ASSERT_TRUE(add_picture(h, d).ok());
    }

    // A card with a picture object showing picture 1 and a raised picture button whose face is
    // picture 2 of the cardfile.
    void* make_card()
    {
        DesignBuilder d("Pictures");
        d.set_card_size(400, 200);
        d.add_object(object(design::kPicture, "Logo", 20, 20, 120, 80));
        size_t button = d.add_push_button("Go", "Go", 0);
        d.add_display_picture({ 0, 0, 0, 0 }, 2, design::kLinkLabel);
        auto* card = static_cast<uint8_t*>(d.build_in_block());
        // The button is 96 x 66: the 90 x 60 face plus 3 pixels of border on each side, so x = 94
        // falls in the right-hand border.
        place(card, button, 180, 20, 96, 66);
        uint8_t* record = card + design::object_offset(button);
        put_u16(record + design::object::kOptions, design::kShownAsList | design::kEnterEnds);
        // The button's extra names its face, the picture entry that follows its label.
        CardDesign design = *CardDesign::of(card);
        // The button's extra holds the offset of its label's display entry. The face is the next
        // entry, found by adding the label entry's length, and the extra is pointed at it.
        uint16_t label = get_u16(record + design::object::kExtra);
        auto entry = design.display_entry_at(label);
        uint16_t face = static_cast<uint16_t>(label + entry->length());
        put_u16(record + design::object::kExtra, face);
        // In the face's image description, the kind byte at 2 becomes "cardfile" and 0xFFFF at
        // 0x1A marks it, so the face is the picture of the entry's number in the card's cardfile.
        uint8_t* image = design.display_entry_at(face)->bytes() + design::display::kImage;
        image[2] = pictures::kSourceCardfile;
        put_u16(image + pictures::kSourceLengthField, pictures::kInCardfile);
        // Object 1's variable lives in the card's data area at the data offset plus the object's
        // variable offset; setting its dword to 1 makes the picture object show picture 1.
        uint32_t one = 1;
        std::memcpy(card + get_u16(card + design::kDataOffset)
                + get_u16(card + design::object_offset(1) + design::object::kVariable),
            &one, 4);
        m_card = card;
        return card;
    }
    // Reads the same dword back, so a test can see which picture the user chose.
    uint32_t picture_variable() const
    {
        return get_u32(m_card + get_u16(m_card + design::kDataOffset)
            + get_u16(m_card + design::object_offset(1) + design::object::kVariable));
    }

    void show(void* card)
    {
        // DISPLAYCARD returns null on failure. Activating the card and pumping messages lets the
        // controls paint before any pixel is read.
        ASSERT_NE(DISPLAYCARD(0, 0, card, reinterpret_cast<uintptr_t>(m_handle), m_window, 0), nullptr);
        ACTIVATECARD(m_window, 0, card);
        user::pump_messages();
    }
    HWND control_of(void* card, size_t index) const
    {
        // Looks through the card's window instance entries. Each entry has the object's offset at
        // byte 4 and the control's handle in its first word; the result is 0 when there is no
        // match.
        auto instance = windows::find_instance(m_window, card);
        for (size_t k = 0; instance && k < instance->entry_count(); ++k) {
            const uint8_t* e = instance->entry(k);
            if (get_u16(e + 4) == design::object_offset(index))
                return get_u16(e);
        }
        return 0;
    }
    // A pixel of a control, from its client corner, as 0x00RRGGBB.
    uint32_t pixel(HWND control, int16_t x, int16_t y) const
    {
        HDC dc = GetDC(control);
        uint32_t c = rgb_of(GetPixel(dc, x, y));
        ReleaseDC(control, dc);
        return c;
    }
    void click(HWND control)
    {
        RECT r {};
        GetWindowRect(control, &r);
        // GetWindowRect gives screen coordinates, so the click lands at the control's centre on
        // the screen.
        screen().click(static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2));
    }
    HWND m_window = 0;
    uint8_t* m_link = nullptr;
    void* m_handle = nullptr;
    uint8_t* m_card = nullptr;
};

TEST_F(PictureObjectTest, PictureObjectAndPictureButtonShowTheirPicturesFromTheCardfile)
{
    void* card = make_card();
    show(card);
    // Object 1 is the picture object and object 2 is the button, in the order make_card added
    // them.
    HWND logo = control_of(card, 1), go = control_of(card, 2);
    ASSERT_NE(logo, 0);
    ASSERT_NE(go, 0);
    EXPECT_EQ(pixel(logo, 40, 30), kRed);
    EXPECT_EQ(pixel(logo, 0, 0), 0u) << "the picture's edge at the object's corner";
    EXPECT_EQ(pixel(logo, 89, 59), 0u) << "the picture's far corner, drawn whole";
    // Face pixel (37,27) sits 3 pixels in, so it shows at (40,30) and lies inside picture 2's blue
    // interior.
    EXPECT_EQ(pixel(go, 40, 30), kBlue);
    EXPECT_EQ(pixel(go, 3, 3), 0u) << "the face starts 3 pixels in";
    EXPECT_EQ(pixel(go, 94, 40), 0x5A5A5Au) << "the raised border's dark ring";
    // Saves the screen only when the environment variable names a file.
    if (const char* png = std::getenv("DRAVIK_PICTURE_CARD_PNG")) {
        EXPECT_TRUE(screen().save_png(png));
    }
    TAVDEALLOC(card);
}

TEST_F(PictureObjectTest, HeldPictureButtonSinksAndRisesAgainWhenReleased)
{
    void* card = make_card();
    show(card);
    HWND go = control_of(card, 2);
    RECT r {};
    GetWindowRect(go, &r);
    // Pixels are sampled while the button is still held, because releasing it raises the face
    // again.
    screen().mouse_move(static_cast<int16_t>(r.left + 40), static_cast<int16_t>(r.top + 30));
    screen().button_down();
    user::pump_messages();
    uint32_t bar = pixel(go, 3, 3), face_corner = pixel(go, 4, 4);
    screen().button_up();
    user::pump_messages();
    EXPECT_EQ(bar, 0xC0C0C0u) << "a light grey bar where the face began";
    EXPECT_EQ(face_corner, 0u) << "the face moved 1 pixel right and down";
    EXPECT_EQ(pixel(go, 3, 3), 0u) << "raised again: the face back at 3 pixels in";
    EXPECT_EQ(pixel(go, 40, 30), kBlue);
    TAVDEALLOC(card);
}

TEST_F(PictureObjectTest, ClickOnThePictureObjectChoosesAnotherStoredPictureAndShowsIt)
{
    void* card = make_card();
    show(card);
    HWND logo = control_of(card, 1);
    int step = 0;
    // The idle handler runs while the dialogs are modal. Step 0 clicks kUseExisting in "Choose
    // Picture"; steps 1 and 2 click kLast and then kAccept in "Choose the Picture". It returns
    // false when no dialog is open or all steps are done.
    screen().set_idle_handler([&]() {
        const char* caption = step == 0 ? "Choose Picture" : "Choose the Picture";
        HWND dialog = FindWindow("#32770", caption);
        if (!dialog || step > 2)
            return false;
        RECT r {};
        GetWindowRect(GetDlgItem(dialog, step == 0 ? kUseExisting : step == 1 ? kLast : kAccept), &r);
        screen().click(static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2));
        ++step;
        return true;
    });
    click(logo);
    user::pump_messages();
    screen().set_idle_handler(nullptr);
    EXPECT_EQ(step, 3);
    // kLast picks the last stored picture, so the variable becomes 3, the green one.
    EXPECT_EQ(picture_variable(), 3u);
    // A second pump lets the object repaint with the new picture.
    user::pump_messages();
    EXPECT_EQ(pixel(logo, 40, 30), kGreen);
    TAVDEALLOC(card);
}

} // namespace
} // namespace pictures
