// Pictures written and read back: the header the format prescribes, the banding of large pictures,
// exact pixels at every bit count, and the refusal of pictures that do not fit.
#include "runtime/pictures/pictures_fixture.h"

#include "platform/coding.h"
#include "platform/kernel/dos_file_table.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/tavlib.h"

namespace pictures {
namespace {

using cardfile::CardfileTest;
namespace io = cardfile::io;

class PictureFileTest : public CardfileTest {
protected:
    // Writes the picture into a new file and gives its bytes.
    std::vector<uint8_t> written(const Dib& dib)
    {
        auto file = io::create("C:\\PIC.PNT", io::Create::Replace);
        EXPECT_TRUE(file);
        auto length = write_picture(*file, dib);
        EXPECT_TRUE(length.ok());
        io::close(*file);
        auto bytes = host_bytes("PIC.PNT");
        EXPECT_EQ(bytes.size(), length.ok() ? length.value() : 0);
        return bytes;
    }
};

uint32_t u32(const std::vector<uint8_t>& b, uint32_t at) { return coding::get_u32(b.data() + at); }
uint16_t u16(const std::vector<uint8_t>& b, uint32_t at) { return coding::get_u16(b.data() + at); }

TEST_F(PictureFileTest, HeaderFieldsAndTheEndOfEachForm)
{
    struct Case {
        uint16_t bits;
        uint32_t compression, colour_info;
    };
    for (Case c :
        { Case { 1, BI_RGB, 48 }, Case { 4, BI_RLE4, 104 }, Case { 8, BI_RLE8, 1064 }, Case { 24, BI_RGB, 40 } }) {
        SCOPED_TRACE(c.bits);
        Dib dib = patterned(13, 5, c.bits);
        auto b = written(dib);
        ASSERT_GT(b.size(), kHeaderSize);
        EXPECT_EQ(u16(b, kMarkField), kMark);
        EXPECT_EQ(u16(b, kHeightField), 5);
        EXPECT_EQ(u16(b, kWidthField), 13);
        EXPECT_EQ(u16(b, 0x06), 0);
        EXPECT_EQ(u16(b, 0x08), 0);
        EXPECT_EQ(u16(b, kMonoRowBytesField), 2);
        EXPECT_EQ(u16(b, kBitsField), c.bits);
        EXPECT_EQ(u16(b, kColourInfoField), c.colour_info);
        EXPECT_EQ(u16(b, kRowBytesField), Dib::stride(13, c.bits));
        EXPECT_EQ(u32(b, kInfoHeaderField), 40u);
        EXPECT_EQ(u32(b, kInfoHeaderField + 16), c.compression);
        // One band holds the whole small picture; its total is where the rows end.
        uint32_t data = kHeaderSize + c.colour_info - 40;
        uint32_t end = u32(b, kBandTableField);
        EXPECT_EQ(u32(b, kBandTableField + 4), 0u);
        if (c.compression == BI_RGB) {
            // Uncompressed: exactly the rows, no end mark.
            EXPECT_EQ(end, data + 5 * Dib::stride(13, c.bits));
            EXPECT_EQ(b.size(), end);
        } else {
            EXPECT_EQ(b.size(), end + 2);
            EXPECT_EQ(b[b.size() - 2], 0);
            EXPECT_EQ(b[b.size() - 1], 1);
            EXPECT_EQ(b[end - 2], 0); // the last row's own end of line
            EXPECT_EQ(b[end - 1], 0);
        }
    }
}

TEST_F(PictureFileTest, LargePicturesAreWrittenInBandsOfAtMost64KB)
{
    // 300 x 300 at 24 bits is 270,000 bytes of rows: 72 rows of 900 bytes per band, five bands.
    Dib dib = patterned(300, 300, 24);
    auto b = written(dib);
    EXPECT_EQ(u16(b, kBandRowsField), 72);
    EXPECT_EQ(u16(b, kBandBufferField), 900);
    for (uint32_t band = 0; band < 5; ++band)
        EXPECT_EQ(u32(b, kBandTableField + 4 * band), kHeaderSize + 900 * std::min(72 * (band + 1), 300u)) << band;
    EXPECT_EQ(u32(b, kBandTableField + 4 * 5), 0u);
    auto back = read_picture(b);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().rows, dib.rows);

    // Compressed bands join into one stream: an 8-bit picture of several bands reads back whole.
    Dib eight = patterned(700, 250, 8);
    auto c = written(eight);
    PictureLayout l = layout_of(700, 250, 8, 0);
    EXPECT_EQ(l.band_buffer, 700u + 700 / 8 + 8);
    EXPECT_EQ(u16(c, kBandRowsField), 65535 / l.band_buffer);
    EXPECT_NE(u32(c, kBandTableField + 4 * 2), 0u);
    auto eight_back = read_picture(c);
    ASSERT_TRUE(eight_back.ok());
    EXPECT_EQ(eight_back.value().rows, eight.rows);
}

TEST(PictureLayout, BandsAreWidenedSoThatThereAreAtMostThirty)
{
    // 120-byte rows would give 546 rows per band, 37 bands for 20,000 rows: 667 rows each instead.
    EXPECT_EQ(layout_of(40, 20000, 24, 0).band_rows, 667u);
    EXPECT_EQ(layout_of(40, 16000, 24, 0).band_rows, 546u);
    // A 4-bit row's worst growth: 2 bytes and 4 per started 256.
    EXPECT_EQ(layout_of(1000, 10, 4, 0).band_buffer, 500u + 2 + 4 * 2);
    // The palette taken with a picture counts in the colour information.
    EXPECT_EQ(layout_of(10, 10, 8, 3).colour_info, 40u + 1024 + 12);
}

TEST_F(PictureFileTest, EveryBitCountReadsBackWithItsPaletteExactly)
{
    for (uint16_t bits : std::initializer_list<uint16_t> { 1, 4, 8, 24 }) {
        SCOPED_TRACE(bits);
        Dib dib = patterned(37, 23, bits);
        dib.palette = { { 1, 2, 3, 0 }, { 250, 128, 7, 4 } };
        auto back = read_picture(written(dib));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.value().bits, bits);
        EXPECT_EQ(back.value().colours, dib.colours);
        EXPECT_EQ(back.value().rows, dib.rows);
        ASSERT_EQ(back.value().palette.size(), 2u);
        EXPECT_EQ(back.value().palette[1].peRed, 250);
        EXPECT_EQ(back.value().palette[1].peFlags, 4);
    }
}

TEST_F(PictureFileTest, PicturesThatDoNotFitAreRefused)
{
    const auto good = written(patterned(20, 10, 8));
    const auto good24 = written(patterned(20, 10, 24));
    struct Case {
        const char* what;
        const std::vector<uint8_t>* base;
        uint32_t at;
        std::vector<uint8_t> bytes; // written at `at`; empty: the picture is cut at `at`
    };
    const Case cases[] = {
        { "unknown mark", &good, kMarkField, { 0x8B, 0x1C } },
        { "three bits per pixel", &good, kBitsField, { 3, 0 } },
        { "no width", &good, kWidthField, { 0, 0 } },
        { "wider than 32767", &good, kWidthField, { 0, 0x80 } },
        { "row length that does not match", &good, kRowBytesField, { 24, 0 } },
        { "colour information cut in a palette entry", &good, kColourInfoField, { 0x2A, 0x04 } },
        { "colour information without the colour table", &good, kColourInfoField, { 40, 0 } },
        { "information header of another size", &good, kInfoHeaderField, { 12 } },
        { "information header of another height", &good, kInfoHeaderField + 8, { 11 } },
        { "RLE4 for an 8-bit picture", &good, kInfoHeaderField + 16, { 2 } },
        { "band total before the rows", &good, kBandTableField, { 4, 0, 0, 0 } },
        { "band total beyond the picture", &good, kBandTableField, { 0xFF, 0xFF, 0, 0 } },
        { "bands that go back", &good, kBandTableField + 4, { 1, 0, 0, 0 } },
        { "compressed rows cut short", &good, 1228, {} },
        { "uncompressed rows cut short", &good24, 700, {} },
        { "header cut short", &good24, 0x40, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = *c.base;
        if (c.bytes.empty())
            b.resize(c.at);
        else
            std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + c.at);
        auto read = read_picture(b);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.status().operation(), tav::Operation::CheckPicture);
    }
    // The monochrome variant is read, as a monochrome picture.
    std::vector<uint8_t> mono = written(patterned(9, 4, 1));
    coding::put_u16(mono.data(), kMonochromeMark);
    auto m = read_picture(mono);
    ASSERT_TRUE(m.ok());
    EXPECT_TRUE(m.value().monochrome);
}

TEST_F(PictureFileTest, SavedBitmapCarriesTheSelectedPaletteAndLoadsBack)
{
    Dib dib = patterned(23, 11, 24);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = bitmap_of(dc, dib);
    std::vector<uint8_t> block(4 + 4 * 3);
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 3;
    block[4] = 200; // the first entry's red
    HPALETTE palette = CreatePalette(logical);
    HPALETTE old = SelectPalette(dc, palette, 0);
    auto file = io::create("C:\\SAVED.PNT", io::Create::Replace);
    ASSERT_TRUE(file);
    uint32_t length = SAVE_DIB_PNT(*file, bitmap, dc);
    SelectPalette(dc, old, 0);
    EXPECT_GT(length, 0u);
    auto b = host_bytes("SAVED.PNT");
    ASSERT_EQ(b.size(), length);
    EXPECT_EQ(u16(b, kColourInfoField), 40 + 12);
    EXPECT_EQ(b[kColourTableField], 200);
    // Loaded back from the file's start: the same pixels.
    (void)kernel::dos_seek(*file, 0, kernel::SeekOrigin::Start);
    HBITMAP loaded = LOAD_DIB_PNT(*file, dc);
    ASSERT_NE(loaded, 0);
    EXPECT_EQ(bitmap_pixels(loaded, 23, 11), dib_pixels(dib));
    // Nothing more to load at the end of the file.
    EXPECT_EQ(LOAD_DIB_PNT(*file, dc), 0);
    io::close(*file);
    DeleteObject(loaded);
    DeleteObject(bitmap);
    DeleteObject(palette);
    DeleteDC(dc);
}

} // namespace
} // namespace pictures
