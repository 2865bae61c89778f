#include "platform/gdi/rle.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

gdi::RleImage decode(const Bytes& stream, int bits, int32_t width, int32_t height, bool* ended = nullptr)
{
    gdi::RleImage image;
    image.width = width;
    image.height = height;
    image.indices.assign(static_cast<size_t>(width * height), 0xEE);
    bool e = gdi::rle_decode(stream, bits, image);
    if (ended)
        *ended = e;
    return image;
}

// Rows that exercise runs, long runs (over 255), stretches of differing values of odd and even
// length, single values between runs, and rows of one pixel.
std::vector<Bytes> sample_images(int32_t width, uint8_t max_value)
{
    std::mt19937 rng(99);
    std::vector<Bytes> out;
    Bytes runs(static_cast<size_t>(width) * 3);
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i] = static_cast<uint8_t>((i / 7) % max_value);
    out.push_back(runs);
    Bytes noise(static_cast<size_t>(width) * 3);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(rng() % (max_value + 1u));
    out.push_back(noise);
    const size_t mixed_rows = static_cast<size_t>((30 + width - 1) / width);
    Bytes mixed(static_cast<size_t>(width) * mixed_rows, 5);
    mixed[3] = 1;
    mixed[10] = 2;
    mixed[11] = 3;
    for (size_t i = 20; i < 29; ++i)
        mixed[i] = static_cast<uint8_t>(i % max_value);
    out.push_back(mixed);
    return out;
}

TEST(Rle, EightBitRoundTrip)
{
    for (int32_t width : { 1, 2, 3, 17, 300 })
        for (const Bytes& image : sample_images(width, 255)) {
            const int32_t rows = static_cast<int32_t>(image.size()) / width;
            Bytes stream = gdi::rle8_encode(image.data(), width, rows);
            bool ended = false;
            gdi::RleImage back = decode(stream, 8, width, rows, &ended);
            EXPECT_TRUE(ended);
            EXPECT_EQ(back.indices, image) << "width " << width;
            ASSERT_GE(stream.size(), 2u);
            EXPECT_EQ(stream[stream.size() - 2], 0);
            EXPECT_EQ(stream.back(), 1) << "the data ends with the end-of-bitmap escape";
        }
}

TEST(Rle, FourBitRoundTrip)
{
    for (int32_t width : { 1, 2, 5, 16, 301 })
        for (const Bytes& image : sample_images(width, 15)) {
            const int32_t rows = static_cast<int32_t>(image.size()) / width;
            Bytes stream = gdi::rle4_encode(image.data(), width, rows);
            EXPECT_EQ(decode(stream, 4, width, rows).indices, image) << "width " << width;
        }
}

// The picture format's encoder: runs as count and value, three or more differing values in absolute
// mode padded to a word, one or two as runs of one, each row ended by 0 0.
TEST(Rle, EightBitEncoderFollowsThePictureRules)
{
    const Bytes row { 7, 7, 7, 1, 2, 3, 9, 9, 4, 5, 6, 6 };
    const Bytes want { 3, 7, 0, 3, 1, 2, 3, 0, 2, 9, 1, 4, 1, 5, 2, 6, 0, 0, 0, 1 };
    EXPECT_EQ(gdi::rle8_encode(row.data(), static_cast<int32_t>(row.size()), 1), want);
    const Bytes four { 1, 2, 3, 4 };
    EXPECT_EQ(gdi::rle8_encode(four.data(), 4, 1), (Bytes { 0, 4, 1, 2, 3, 4, 0, 0, 0, 1 }));
}

TEST(Rle, HandMadeStreamWithEveryEscape)
{
    // 6 x 4, bottom row first:
    //   row 0: run of 3 x 0x11, absolute 0x21 0x22 0x23 (odd: one pad byte), end of line
    //   row 1: delta right 2 and up 1 -> row 2, column 2
    //   row 2 from column 2: run of 2 x 0x33, end of line
    //   row 3: absolute 4 bytes (even: no pad), end of bitmap; bytes after it are ignored.
    const Bytes stream { 3, 0x11, 0, 3, 0x21, 0x22, 0x23, 0, 0, 0, 0, 2, 2, 1, 2, 0x33, 0, 0, 0, 4, 0x41, 0x42, 0x43,
        0x44, 0, 1, 9, 9 };
    bool ended = false;
    gdi::RleImage image = decode(stream, 8, 6, 4, &ended);
    EXPECT_TRUE(ended);
    const uint8_t E = 0xEE;                                // untouched
    const Bytes want { 0x11, 0x11, 0x11, 0x21, 0x22, 0x23, //
        E, E, E, E, E, E,                                  //
        E, E, 0x33, 0x33, E, E,                            //
        0x41, 0x42, 0x43, 0x44, E, E };
    EXPECT_EQ(image.indices, want);
    EXPECT_EQ(image.written[6], 0) << "pixels skipped by a delta are not written";

    // RLE4: a run alternates the two nibbles; absolute nibbles are padded to a word.
    const Bytes four { 5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1 };
    gdi::RleImage image4 = decode(four, 4, 5, 2);
    EXPECT_EQ(image4.indices, (Bytes { 1, 2, 1, 2, 1, 3, 4, 5, E, E }));
}

TEST(Rle, DamagedStreamsStopWithoutReadingPastTheEnd)
{
    const Bytes cases[] = { { 0, 200, 1, 2 }, { 0, 2, 5 }, { 200, 7 }, { 0 } };
    for (const Bytes& stream : cases) {
        bool ended = true;
        gdi::RleImage image = decode(stream, 8, 4, 2, &ended);
        EXPECT_FALSE(ended);
        EXPECT_EQ(image.indices.size(), 8u);
    }
}

} // namespace
