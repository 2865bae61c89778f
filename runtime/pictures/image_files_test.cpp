// Pictures a user already has: PNG and BMP files coming in, PNG going out, and the clipboard's bitmaps.
#include "runtime/pictures/pictures_fixture.h"

#include "platform/backend/backend.h"
#include "platform/coding.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/window_manager.h"
#include "runtime/pictures/image_files.h"
#include "runtime/pictures/picture_table.h"

#include <png.h>

namespace pictures {
namespace {

// Writes pixels in one of libpng's simplified formats as PNG bytes. Stride 0 means tightly packed
// rows, and the first call only measures the output.
std::vector<uint8_t> png_bytes(
    png_uint_32 width, png_uint_32 height, png_uint_32 format, const std::vector<uint8_t>& pixels)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// A BMP file of a DIB: file header, information header, colour table, then `gap` spare bytes before
// the bits.
std::vector<uint8_t> bmp_bytes(const Dib& dib, uint32_t gap = 0, bool top_down = false)
{
    // A top-down BMP stores a negative height and its rows top first. So the height is negated
    // here, and below the DIB's bottom-first rows are copied in reverse.
    std::vector<uint8_t> info = bitmap_info(dib);
    if (top_down)
        coding::put_u32(info.data() + 8, static_cast<uint32_t>(-dib.height));
    std::vector<uint8_t> out(14, 0);
    out[0] = 'B';
    out[1] = 'M';
    // The offset of the bits points past the file header, the information and the gap. For
    // example, an 8-bit DIB with a 10-byte gap puts its bits at 14 + 1064 + 10 = 1088.
    coding::put_u32(out.data() + 10, static_cast<uint32_t>(14 + info.size() + gap));
    out.insert(out.end(), info.begin(), info.end());
    // The gap is filled with 0xEE, so if any gap byte were taken as a bit, the rows compared in
    // the tests would differ.
    out.insert(out.end(), gap, 0xEE);
    if (!top_down) {
        out.insert(out.end(), dib.rows.begin(), dib.rows.end());
    } else {
        for (int32_t row = dib.height - 1; row >= 0; --row) {
            auto first = dib.rows.begin() + static_cast<ptrdiff_t>(row) * dib.row_bytes();
            out.insert(out.end(), first, first + dib.row_bytes());
        }
    }
    // The file-size field is filled in last, once every part has been appended.
    coding::put_u32(out.data() + 2, static_cast<uint32_t>(out.size()));
    return out;
}

TEST(ImageFiles, PngRoundTripKeepsPixelsAndBitCount)
{
    // A width of 33 gives padded rows with a partly filled last byte at 1 and 4 bits (5 of 8 and
    // 17 of 20 bytes), which tests the unpacking and packing in both directions.
    for (uint16_t bits : std::initializer_list<uint16_t> { 1, 4, 8, 24 }) {
        SCOPED_TRACE(bits);
        Dib dib = patterned(33, 19, bits);
        auto png = png_of(dib);
        ASSERT_TRUE(png.ok());
        auto back = dib_from_image_file(png.value());
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.value().bits, bits);
        EXPECT_EQ(dib_pixels(back.value()), dib_pixels(dib));
    }
}

TEST(ImageFiles, PngFormsAreBroughtToThePictureForms)
{
    // Grey levels: an 8-bit picture with a grey table; only black and white: a 1-bit picture.
    auto grey = dib_from_png(png_bytes(3, 1, PNG_FORMAT_GRAY, { 0, 128, 255 }));
    ASSERT_TRUE(grey.ok());
    EXPECT_EQ(grey.value().bits, 8);
    EXPECT_EQ(grey.value().pixel(1, 0), 0x808080u);
    auto black_white = dib_from_png(png_bytes(2, 1, PNG_FORMAT_GRAY, { 255, 0 }));
    ASSERT_TRUE(black_white.ok());
    EXPECT_EQ(black_white.value().bits, 1);
    EXPECT_EQ(black_white.value().pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(black_white.value().pixel(1, 0), 0u);
    // Transparency is laid over white.
    auto rgba = dib_from_png(png_bytes(2, 1, PNG_FORMAT_RGBA, { 255, 0, 0, 255, 0, 0, 255, 0 }));
    ASSERT_TRUE(rgba.ok());
    EXPECT_EQ(rgba.value().bits, 24);
    EXPECT_EQ(rgba.value().pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(rgba.value().pixel(1, 0), 0xFFFFFFu);
    // Not a PNG, or a PNG cut short.
    auto whole = png_bytes(4, 4, PNG_FORMAT_RGB, std::vector<uint8_t>(48, 7));
    EXPECT_FALSE(dib_from_png(std::span(whole).first(whole.size() / 2)).ok());
    EXPECT_FALSE(dib_from_png(std::vector<uint8_t>(100, 0)).ok());
}

TEST(ImageFiles, BmpFilesOfEveryLayout)
{
    for (uint16_t bits : std::initializer_list<uint16_t> { 1, 4, 8, 24 }) {
        SCOPED_TRACE(bits);
        Dib dib = patterned(17, 6, bits);
        for (uint32_t gap : { 0u, 10u }) {
            auto back = dib_from_bmp(bmp_bytes(dib, gap));
            ASSERT_TRUE(back.ok());
            // Bottom-up files must come back byte for byte, padding included, with or without a
            // gap to drop.
            EXPECT_EQ(back.value().rows, dib.rows);
        }
        auto top_down = dib_from_bmp(bmp_bytes(dib, 0, true));
        ASSERT_TRUE(top_down.ok());
        // Top-down files are compared pixel by pixel, since their rows come back reordered bottom
        // first.
        EXPECT_EQ(dib_pixels(top_down.value()), dib_pixels(dib));
    }
    // 32 bits per pixel become 24.
    Dib wide = Dib::blank(2, 1, 24);
    std::vector<uint8_t> info = bitmap_info(wide);
    coding::put_u16(info.data() + 14, 32);
    std::vector<uint8_t> file(14, 0);
    file[0] = 'B', file[1] = 'M';
    // The bits follow the 40-byte header directly, since 32-bit pictures have no colour table.
    coding::put_u32(file.data() + 10, 14 + 40);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), { 0x10, 0x20, 0x30, 0, 0xFF, 0xFF, 0xFF, 0 });
    auto back = dib_from_bmp(file);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().bits, 24);
    EXPECT_EQ(back.value().pixel(0, 0), 0x302010u);

    // Each case overwrites bytes of a good 9×9 8-bit file at an offset; offsets 14 + n address
    // fields of the information header.
    struct Case {
        const char* what;
        uint32_t at;
        std::vector<uint8_t> bytes;
    };
    // For example, offset 20 lies inside the 1024-byte table, 0xFFFF lies past the file's 1186
    // bytes, and the colours-used value 0x200 is 512 entries.
    const Case cases[] = {
        { "not a BMP", 0, { 'P', 'K' } },
        { "bits beyond the file", 10, { 0xFF, 0xFF, 0, 0 } },
        { "bits inside the colour table", 10, { 20, 0, 0, 0 } },
        { "two bits per pixel", 14 + 14, { 2, 0 } },
        { "no width", 14 + 4, { 0, 0, 0, 0 } },
        { "RLE4 for 8 bits", 14 + 16, { 2, 0, 0, 0 } },
        { "more colours than 8 bits hold", 14 + 32, { 0, 2, 0, 0 } },
    };
    const auto good = bmp_bytes(patterned(9, 9, 8));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.at);
        EXPECT_FALSE(dib_from_bmp(bytes).ok());
    }
    // Dropping the last 5 bytes leaves the final row short, which must be refused.
    EXPECT_FALSE(dib_from_bmp(std::span(good).first(good.size() - 5)).ok());
}

class ImageFileCardfileTest : public cardfile::CardfileTest { };

TEST_F(ImageFileCardfileTest, PngFileComesInAsAPictureAndGoesOutAgain)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\GAMES.CRD"), 1);
    Dib dib = patterned(25, 14, 8);
    // The PNG is written through the DOS layer, added as the cardfile's first picture, exported to
    // another drive and read back with its 8-bit palette intact.
    ASSERT_TRUE(write_png_file(dib, "C:\\IN.PNG").ok());
    cardfile::HandleView v(h);
    auto number = add_image_file(v, "C:\\IN.PNG");
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(number.value(), 1u);
    ASSERT_TRUE(export_picture_png(v, 1, "D:\\OUT.PNG").ok());
    auto out = read_image_file("D:\\OUT.PNG");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value().bits, 8);
    EXPECT_EQ(dib_pixels(out.value()), dib_pixels(dib));
    // A file that is no image adds nothing.
    make_file("TEXT.PNG", "just some text");
    // Text with a .PNG name fails the PNG signature and is then too short for a BMP.
    EXPECT_FALSE(add_image_file(v, "C:\\TEXT.PNG").ok());
    EXPECT_FALSE(add_image_file(v, "C:\\MISSING.PNG").ok());
    // Neither failed add leaves a picture behind.
    EXPECT_EQ(v.picture_count(), 1u);
}

TEST(ClipboardPicture, BitmapsAreTakenAndTextIsNoPicture)
{
    // The headless backend and a fresh start of the user layer give the test an empty clipboard of
    // its own.
    backend::select_backend(backend::BackendKind::Headless);
    user::shutdown();
    user::start();
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(text), "hello", 6);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    auto none = clipboard_picture(0);
    // Text alone offers neither CF_DIB nor CF_BITMAP, so the result is FileNotFound.
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.status().error(), kernel::DosError::FileNotFound);

    Dib dib = patterned(7, 5, 4);
    // A packed DIB is the information header and table followed directly by the rows, the form
    // dib_from_packed reads.
    std::vector<uint8_t> packed = bitmap_info(dib);
    packed.insert(packed.end(), dib.rows.begin(), dib.rows.end());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(packed.size()));
    std::memcpy(GlobalLock(block), packed.data(), packed.size());
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_DIB, block);
    CloseClipboard();
    auto taken = clipboard_picture(0);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken.value().rows, dib.rows);
    // A bitmap takes the clipboard's palette with it.
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = bitmap_of(dc, patterned(6, 4, 24));
    DeleteDC(dc);
    // A LOGPALETTE of two entries: 4 bytes of version and count, then 4 bytes per entry,
    // zero-filled so every other colour is 0.
    std::vector<uint8_t> entries(4 + 4 * 2);
    auto* logical = reinterpret_cast<LOGPALETTE*>(entries.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 2;
    entries[8] = 77; // the second entry's red
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);
    SetClipboardData(CF_PALETTE, CreatePalette(logical));
    CloseClipboard();
    auto with_palette = clipboard_picture(0);
    ASSERT_TRUE(with_palette.ok());
    // The 24-bit pixels survive the trip through a screen-compatible bitmap.
    EXPECT_EQ(dib_pixels(with_palette.value()), dib_pixels(patterned(6, 4, 24)));
    ASSERT_EQ(with_palette.value().palette.size(), 2u);
    EXPECT_EQ(with_palette.value().palette[1].peRed, 77);
    // While another window keeps the clipboard open, it cannot be read.
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(clipboard_picture(0).ok());
    CloseClipboard();
    user::shutdown();
}

} // namespace
} // namespace pictures
