// Drawing pictures and picture buttons: the shown part cut to the requested size, white pixels
// transparent, and the raised and pressed button faces. Set DRAVIK_PICTURES_PNG to a file name to keep
// a picture of the screen with drawn pictures and button faces for looking at it.
#include "runtime/pictures/pictures_fixture.h"

#include "platform/backend/backend.h"
#include "platform/coding.h"
#include "platform/kernel/dos_file_api.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/tavlib.h"

#include <cstdlib>

namespace pictures {
namespace {

// A descriptor of picture bytes in memory (source kind 1), whose block it keeps.
class MemoryPicture {
public:
    explicit MemoryPicture(const Dib& dib)
    {
        std::vector<uint8_t> bytes = picture_bytes(dib);
        m_block = static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(bytes.size())));
        std::copy(bytes.begin(), bytes.end(), m_block);
        m_descriptor[kSourceKind] = kSourceMemory;
        coding::put_u32(m_descriptor.data() + kSourceAddress, kernel::far_of(m_block));
        coding::put_u32(m_descriptor.data() + kSourceLengthField, static_cast<uint32_t>(bytes.size()));
        show(0, 0, static_cast<int16_t>(dib.width), static_cast<int16_t>(dib.height));
    }
    ~MemoryPicture() { TAVDEALLOC(m_block); }
    MemoryPicture(const MemoryPicture&) = delete;
    MemoryPicture& operator=(const MemoryPicture&) = delete;

    void show(int16_t x, int16_t y, int16_t w, int16_t h)
    {
        coding::put_u16(m_descriptor.data() + kSourceShownX, static_cast<uint16_t>(x));
        coding::put_u16(m_descriptor.data() + kSourceShownY, static_cast<uint16_t>(y));
        coding::put_u16(m_descriptor.data() + kSourceShownWidth, static_cast<uint16_t>(w));
        coding::put_u16(m_descriptor.data() + kSourceShownHeight, static_cast<uint16_t>(h));
    }
    const uint8_t* descriptor() const { return m_descriptor.data(); }

    // The picture format of a DIB, written through a temporary file of the host.
    static std::vector<uint8_t> picture_bytes(const Dib& dib)
    {
        HFILE file = _lcreat("C:\\TMP\\DRAWN.PNT", 0);
        EXPECT_NE(file, HFILE_ERROR);
        auto length = write_picture(file, dib);
        EXPECT_TRUE(length.ok());
        std::vector<uint8_t> bytes(length.ok() ? length.value() : 0);
        _llseek(file, 0, 0);
        _lread(file, bytes.data(), static_cast<UINT>(bytes.size()));
        _lclose(file);
        return bytes;
    }

private:
    uint8_t* m_block = nullptr;
    std::array<uint8_t, kDescriptorSize> m_descriptor {};
};

class PictureDisplayTest : public DosTestDrive {
protected:
    void SetUp() override
    {
        DosTestDrive::SetUp();
        std::filesystem::create_directories(host("TMP"));
    }
};

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kRed = 0xFF0000;

TEST_F(PictureDisplayTest, ShownPartIsCutToTheRequestedSize)
{
    Dib dib = patterned(20, 20, 24);
    MemoryPicture picture(dib);
    picture.show(2, 3, 10, 10);
    Canvas canvas(30, 30);
    DISPLAY_IMAGE(0, canvas.dc(), picture.descriptor(), 5, 5, 6, 4);
    EXPECT_EQ(canvas.rgb(5, 5), dib.pixel(2, 3));
    EXPECT_EQ(canvas.rgb(10, 8), dib.pixel(7, 6));
    EXPECT_EQ(canvas.rgb(11, 5), kWhite); // past the requested width
    EXPECT_EQ(canvas.rgb(5, 9), kWhite);  // past the requested height
    EXPECT_EQ(canvas.rgb(4, 5), kWhite);

    // A larger request than the shown part draws the shown part only.
    Canvas wide(30, 30);
    DISPLAY_IMAGE(0, wide.dc(), picture.descriptor(), 0, 0, 30, 30);
    EXPECT_EQ(wide.rgb(9, 9), dib.pixel(11, 12));
    EXPECT_EQ(wide.rgb(10, 0), kWhite);
    EXPECT_EQ(wide.rgb(0, 10), kWhite);

    // A descriptor without a picture draws nothing.
    std::array<uint8_t, kDescriptorSize> nothing {};
    nothing[kSourceKind] = kSourceMemory;
    Canvas untouched(4, 4);
    DISPLAY_IMAGE(0, untouched.dc(), nothing.data(), 0, 0, 4, 4);
    EXPECT_EQ(untouched.rgb(0, 0), kWhite);
}

TEST_F(PictureDisplayTest, TransparentPictureLetsTheTargetShowThroughItsWhitePixels)
{
    Dib dib = Dib::blank(4, 2, 4);
    dib.colours[1] = kWhite;
    dib.colours[2] = kRed;
    dib.colours[3] = 0x000000;
    for (int32_t y = 0; y < 2; ++y) {
        dib.set_pixel(0, y, 1);
        dib.set_pixel(1, y, 2);
        dib.set_pixel(2, y, 1);
        dib.set_pixel(3, y, 3);
    }
    MemoryPicture picture(dib);
    Canvas canvas(6, 4, 0xFF0000); // COLORREF blue
    DISPLAY_TRANSPARENT_IMAGE(0, canvas.dc(), picture.descriptor(), 1, 1, 4, 2);
    EXPECT_EQ(canvas.rgb(1, 1), kBlue);
    EXPECT_EQ(canvas.rgb(2, 1), kRed);
    EXPECT_EQ(canvas.rgb(3, 2), kBlue);
    EXPECT_EQ(canvas.rgb(4, 2), 0x000000u);
    EXPECT_EQ(canvas.rgb(5, 1), kBlue);
    // Plain drawing keeps the white.
    DISPLAY_IMAGE(0, canvas.dc(), picture.descriptor(), 1, 1, 4, 2);
    EXPECT_EQ(canvas.rgb(1, 1), kWhite);
}

TEST_F(PictureDisplayTest, ButtonFaceRisesAndSinks)
{
    constexpr uint32_t kGrey = 0xC0C0C0, kDark = 0x5A5A5A;
    Canvas canvas(24, 16, 0xC0C0C0);
    const uint32_t size = (24u << 16) | 16u;
    DRAW_BUTTON_BORDER(canvas.dc(), 0, 0, size);
    EXPECT_EQ(canvas.rgb(12, 0), 0u); // the black frame
    EXPECT_EQ(canvas.rgb(0, 8), 0u);
    EXPECT_EQ(canvas.rgb(12, 1), kWhite); // two light rings at the top and left
    EXPECT_EQ(canvas.rgb(2, 8), kWhite);
    EXPECT_EQ(canvas.rgb(12, 14), kDark); // two dark rings at the bottom and right
    EXPECT_EQ(canvas.rgb(21, 8), kDark);
    EXPECT_EQ(canvas.rgb(3, 3), kGrey); // the face is left alone

    // A mark on the face's corner moves one pixel right and down while pressed, and back.
    SetPixel(canvas.dc(), 3, 3, 0x0000FF);
    const uint32_t position = 0;
    DEPRESS_BUTTON(canvas.dc(), position, size);
    EXPECT_EQ(canvas.rgb(4, 4), kRed);
    EXPECT_EQ(canvas.rgb(3, 3), kGrey);
    EXPECT_EQ(canvas.rgb(12, 1), kGrey); // the light rings are gone
    EXPECT_EQ(canvas.rgb(1, 8), kGrey);
    UNPRESS_BUTTON(canvas.dc(), position, size);
    EXPECT_EQ(canvas.rgb(3, 3), kRed);
    EXPECT_EQ(canvas.rgb(12, 1), kWhite);
    EXPECT_EQ(canvas.rgb(12, 14), kDark);
}

TEST_F(PictureDisplayTest, ScreenWithPicturesAndButtonFaces)
{
    backend::select_backend(backend::BackendKind::Headless);
    user::shutdown();
    user::start();
    HDC screen = GetDC(0);
    RECT all { 0, 0, 640, 480 };
    HBRUSH back = CreateSolidBrush(0x808000);
    FillRect(screen, &all, back);
    DeleteObject(back);
    int16_t x = 10;
    for (uint16_t bits : std::initializer_list<uint16_t> { 1, 4, 8, 24 }) {
        Dib dib = patterned(120, 90, bits);
        MemoryPicture picture(dib);
        DISPLAY_IMAGE(0, screen, picture.descriptor(), x, 10, 120, 90);
        x = static_cast<int16_t>(x + 150);
    }
    // A ball on white, drawn plain and then transparent over the background.
    Dib ball = Dib::blank(90, 90, 8);
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t xx = 0; xx < 90; ++xx) {
            int32_t d2 = (xx - 45) * (xx - 45) + (y - 45) * (y - 45);
            ball.set_pixel(xx, y, d2 > 40 * 40 ? 255u : d2 > 37 * 37 ? 0u : static_cast<uint32_t>(64 + (xx + y) / 2));
        }
    for (size_t i = 1; i < 255; ++i)
        ball.colours[i] = static_cast<uint32_t>(0xC00000 + ((i * 3) & 0xFF) * 0x100);
    MemoryPicture ball_picture(ball);
    DISPLAY_IMAGE(0, screen, ball_picture.descriptor(), 10, 110, 90, 90);
    DISPLAY_TRANSPARENT_IMAGE(0, screen, ball_picture.descriptor(), 160, 110, 90, 90);
    // Cut to a quarter of its size.
    DISPLAY_IMAGE(0, screen, ball_picture.descriptor(), 310, 110, 45, 45);
    // Picture buttons: raised, pressed and released again.
    Dib face = patterned(64, 40, 24);
    MemoryPicture face_picture(face);
    const uint32_t size = (70u << 16) | 46u;
    for (int i = 0; i < 3; ++i) {
        int16_t left = static_cast<int16_t>(10 + 100 * i);
        RECT r { left, 220, static_cast<int16_t>(left + 70), 266 };
        FillRect(screen, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        DRAW_BUTTON_BORDER(screen, left, 220, size);
        DISPLAY_IMAGE(0, screen, face_picture.descriptor(), static_cast<int16_t>(left + 3), 223, 64, 40);
        const uint32_t position = (static_cast<uint32_t>(left) << 16) | 220u;
        if (i >= 1)
            DEPRESS_BUTTON(screen, position, size);
        if (i == 2)
            UNPRESS_BUTTON(screen, position, size);
    }
    // The buttons again at twice their size, to look at their borders.
    StretchBlt(screen, 10, 300, 600, 110, screen, 0, 215, 300, 55, SRCCOPY);
    ReleaseDC(0, screen);
    // The raised and the released button look the same; the pressed one has moved its face.
    EXPECT_EQ(user::screen_pixel(13, 223), user::screen_pixel(213, 223));
    EXPECT_NE(user::screen_pixel(13, 223), user::screen_pixel(113, 223));
    // The ball's white corner shows the background only where it was drawn transparent.
    EXPECT_EQ(user::screen_pixel(12, 112), 0xFFFFFFu);
    EXPECT_EQ(user::screen_pixel(162, 112), 0x008080u);
    EXPECT_EQ(user::screen_pixel(205, 155), user::screen_pixel(55, 155));
    EXPECT_EQ(user::screen_pixel(10, 10), patterned(120, 90, 1).pixel(0, 0));
    EXPECT_EQ(user::screen_pixel(10 + 450 + 119, 10 + 89), patterned(120, 90, 24).pixel(119, 89));
    if (const char* path = std::getenv("DRAVIK_PICTURES_PNG")) {
        EXPECT_TRUE(user::save_screen_png(path));
    }
    user::shutdown();
}

} // namespace
} // namespace pictures
