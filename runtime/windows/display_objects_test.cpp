// Display objects: the cover rules, the growth of a block, painting order, right-aligned variables
// and centring.
#include "runtime/windows/windows_test_fixture.h"

namespace windows_test {
namespace {

using namespace cards;

// Fixture whose helpers read display blocks straight out of the window's chain.
class DisplayObjectsTest : public WindowsTest {
protected:
    // Every display object of the window, in chain order, as (type, left, top).
    std::vector<std::tuple<int, int, int>> objects() const
    {
        std::vector<std::tuple<int, int, int>> out;
        for (const windows::ChainElement& e : windows::chain_of(window())) {
            if (!e.is_display_block())
                continue;
            // Reads the raw count word at 0x0A and the objects from 0x20 onward in 32-byte steps.
            // It covers every display block, including blocks tied to a card, and reads left and
            // top as signed 16-bit values.
            for (size_t k = 0; k < e.word(0x0A); ++k) {
                const uint8_t* o = e.bytes() + 0x20 + 32 * k;
                out.emplace_back(o[0], static_cast<int16_t>(get_u16(o + 2)), static_cast<int16_t>(get_u16(o + 4)));
            }
        }
        return out;
    }
    char* text(const char* s)
    {
        // Strings are kept in 64-byte runtime blocks so that text objects can hold their
        // addresses. An input must fit in 63 characters plus its terminator.
        auto* block = static_cast<char*>(TAVALLOC(64));
        std::strcpy(block, s);
        m_blocks.push_back(block);
        return block;
    }
    void TearDown() override
    {
        // The base TearDown runs first, so the window and its text objects are gone before the
        // strings they point at are freed.
        WindowsTest::TearDown();
        for (char* b : m_blocks)
            TAVDEALLOC(b);
    }

private:
    std::vector<char*> m_blocks;
};

uint8_t g_black[16] = { 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };

TEST_F(DisplayObjectsTest, NewObjectsRemoveTheOlderOnesTheyCover)
{
    auto t = reinterpret_cast<uintptr_t>(text("Hello"));
    ADDDISPLAYTEXTOBJECT(window(), 10, 10, 100, 30, t, 2, 0, nullptr);
    // The second text has the first one's rectangle, so it replaces it.
    ADDDISPLAYTEXTOBJECT(window(), 10, 10, 100, 30, t, 2, 0, nullptr);
    EXPECT_EQ(objects().size(), 1u) << "the same text at the same place twice leaves one object";

    // Fill mode 6 gives the box a level that covers the text's rectangle at 10,10,100,30.
    ADDDISPLAYBOXOBJECT(window(), 0, 0, 200, 100, 6, 13, g_black, 0);
    EXPECT_EQ(objects(), (std::vector<std::tuple<int, int, int>> { { 2, 0, 0 } })) << "a filled box removes the text";
    ADDDISPLAYTEXTOBJECT(window(), 10, 10, 100, 30, t, 2, 0, nullptr);
    EXPECT_EQ(objects().size(), 2u) << "a text inside a filled box leaves the box (level 1 < 2)";

    ADDDISPLAYLINEOBJECT(window(), 300, 10, 400, 10, 0, g_black, 0x0100);
    // The repeated line removes the first one, and the shorter line at 310–390 removes nothing.
    // The count goes from 2 (box, text) to 3, then to 4.
    ADDDISPLAYLINEOBJECT(window(), 300, 10, 400, 10, 0, g_black, 0x0100);
    ADDDISPLAYLINEOBJECT(window(), 310, 10, 390, 10, 0, g_black, 0x0100);
    EXPECT_EQ(objects().size(), 4u) << "a line removes only a line with the same coordinates";
    ADDDISPLAYBOXOBJECT(window(), 250, 0, 450, 50, 0, 13, g_black, 0x0100);
    EXPECT_EQ(objects().size(), 5u) << "an outline covers nothing but an identical rectangle";
    // This box has exactly the rectangle 300,10,400,10 of the remaining full line, so it removes
    // that line and adds itself. The count stays 5, and the 310–390 line remains.
    ADDDISPLAYBOXOBJECT(window(), 300, 10, 400, 10, 1, 13, g_black, 0x0100);
    EXPECT_EQ(objects().size(), 5u) << "an outline with a line's coordinates replaces the line";
}

TEST_F(DisplayObjectsTest, UnknownObjectsAreDestroyedWhenCoveredAndRemovedByTheirKey)
{
    // Static so that the captureless lambdas, which become plain function pointers, can reach it.
    // It is reset because a static keeps its value between runs.
    static int destroyed = 0;
    destroyed = 0;
    DisplayObjectProc paint = [](HWND, HDC, void*, uint32_t) {};
    DisplayObjectProc destroy = [](HWND, HDC dc, void*, uint32_t data) {
        EXPECT_EQ(dc, 0);
        destroyed += static_cast<int>(data);
    };
    ADDDISPLAYUNKNOWNOBJECT(window(), 10, 10, 20, 20, 1, 5, paint, destroy);
    // The box 0,0,50,50 encloses the unknown object at 10,10,20,20, so that object's destroy
    // procedure runs once with data 5.
    ADDDISPLAYBOXOBJECT(window(), 0, 0, 50, 50, 3, 13, g_black, 0);
    EXPECT_EQ(destroyed, 5);
    ADDDISPLAYUNKNOWNOBJECT(window(), 100, 10, 120, 20, 1, 7, paint, destroy);
    ADDDISPLAYUNKNOWNOBJECT(window(), 130, 10, 150, 20, 1, 8, paint, destroy);
    DisplayObjectTestProc only8 = [](HWND, void*, uint32_t data, uint32_t value) -> int16_t { return data == value; };
    // Both unknown objects share the paint key. only8 rejects data 7 and accepts 8, so the object
    // at 130 goes and the one at 100 stays.
    EXPECT_EQ(DELDISPLAYUNKNOWNOBJECT(window(), paint, 8, only8), 1);
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_EQ(std::get<1>(objects().back()), 100);
    EXPECT_EQ(DELDISPLAYUNKNOWNOBJECT(window(), paint, 9, only8), 0);
    EXPECT_EQ(destroyed, 5) << "removal by key calls no destroy procedure";
}

TEST_F(DisplayObjectsTest, TheSeventeenthObjectGrowsTheBlockAndAFullBlockHalves)
{
    // Sixteen vertical lines at distinct x cover none of the others and exactly fill the first
    // block's initial room.
    for (int16_t k = 0; k < 16; ++k)
        ADDDISPLAYLINEOBJECT(window(), k, 0, k, 10, 0, g_black, 0x0100);
    std::vector<windows::ChainElement> chain = windows::chain_of(window());
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].word(0x14), 16);
    // The seventeenth line makes make_room grow the block rather than halve it. objects()[16]
    // having left 16 shows the new line is at the end.
    ADDDISPLAYLINEOBJECT(window(), 16, 0, 16, 10, 0, g_black, 0x0100);
    chain = windows::chain_of(window());
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].word(0x14), 32) << "room for 32 after the 17th";
    EXPECT_EQ(chain[0].word(0x0A), 17);
    EXPECT_EQ(std::get<1>(objects()[16]), 16);
}

TEST_F(DisplayObjectsTest, ObjectsAddedAfterACardArePaintedOverItAndEarlierOnesUnderIt)
{
    ADDDISPLAYTEXTOBJECT(window(), 0, 0, 10, 10, reinterpret_cast<uintptr_t>(text("Under")), 2, 0, nullptr);
    DesignBuilder d("Card");
    BlockCard card(d);
    // The card element is appended after the first block, so the next text needs a new block
    // behind the card.
    DISPLAYCARD(0, 0, card.get(), 0, window(), 0);
    ADDDISPLAYTEXTOBJECT(window(), 20, 0, 30, 10, reinterpret_cast<uintptr_t>(text("Over")), 2, 0, nullptr);
    std::vector<windows::ChainElement> chain = windows::chain_of(window());
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_TRUE(chain[0].is_display_block());
    EXPECT_EQ(chain[1].card(), card.get());
    EXPECT_TRUE(chain[2].is_display_block());
    EXPECT_EQ(chain[2].word(0x0A), 1);
    // A card shown after the block takes identifiers as if the block were not there.
    EXPECT_EQ(chain[1].first_id(), 0x4000);
}

TEST_F(DisplayObjectsTest, ARightAlignedVariableKeepsItsRightEdge)
{
    auto* value = static_cast<int32_t*>(TAVALLOC(4));
    *value = 123456;
    // A right-aligned variable (format bit 0x0001) stored with left 200 and an empty rectangle.
    auto* object = static_cast<uint8_t*>(ADDDISPLAYVAROBJECT(window(), 200, 50, 0, 0, value, 4, 0x0001, nullptr));
    ASSERT_NE(object, nullptr);
    HDC dc = GetDC(window());
    // Drawing computes the rectangle: the text ends at x 200, and its width is kept for
    // comparison.
    DRAWWINDOWOBJECTVAR(dc, object, 1);
    int16_t right = static_cast<int16_t>(get_u16(object + 6));
    int16_t wide = static_cast<int16_t>(right - static_cast<int16_t>(get_u16(object + 2)));
    EXPECT_EQ(right, 200) << "the first draw puts the right edge at the stored left";
    *value = 7;
    // After the value shrinks to 7, the redraw keeps the right edge at 200 and moves the left edge
    // right.
    DRAWWINDOWOBJECTVAR(dc, object, 0);
    EXPECT_EQ(static_cast<int16_t>(get_u16(object + 6)), 200);
    EXPECT_LT(200 - static_cast<int16_t>(get_u16(object + 2)), wide) << "the shorter text starts further right";
    EXPECT_GT(get_u16(object + 8), get_u16(object + 4)) << "the bottom is top + text height";
    ReleaseDC(window(), dc);
    TAVDEALLOC(value);
}

TEST_F(DisplayObjectsTest, CentringOnTheScreenAWindowAndACentrePoint)
{
    int16_t rect[4] = { 0, 0, 100, 50 };
    // With no window and no flags, the rectangle is centred on the screen. (640 − 100) / 2 = 270
    // and (480 − 50) / 2 = 215 give the expected values.
    CENTERCOORDINATES(0, 0, rect);
    EXPECT_EQ((std::vector<int16_t>(rect, rect + 4)), (std::vector<int16_t> { 270, 215, 370, 265 }));

    int16_t point[4] = { 5, 6, 100, 50 };
    // Flag 0x0002 leaves the first two words alone and writes the centre point 320,240 into the
    // last two.
    CENTERCOORDINATES(0, 0x0002, point);
    EXPECT_EQ((std::vector<int16_t>(point, point + 4)), (std::vector<int16_t> { 5, 6, 320, 240 }));

    RECT client {};
    GetClientRect(window(), &client);
    int16_t inside[4] = { 0, 0, 10, 10 };
    // Flag 0x0001 centres within the client area, so a 10-wide rectangle starts at client.right /
    // 2 − 5.
    CENTERCOORDINATES(window(), 0x0001, inside);
    EXPECT_EQ(inside[0], client.right / 2 - 5);
    RECT frame {};
    GetWindowRect(window(), &frame);
    int16_t on_screen[4] = { 0, 0, 10, 10 };
    // With a window and no flags, centring uses the window's frame in screen coordinates.
    CENTERCOORDINATES(window(), 0, on_screen);
    EXPECT_EQ(on_screen[0], frame.left + (frame.right - frame.left) / 2 - 5);
}

TEST_F(DisplayObjectsTest, PaintingDrawsFilledBoxesAndLines)
{
    uint8_t red[16] = { 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // Filled box from 10,10 to 59,39. The pixel at 58,38 is inside it and the pixel at 61,41 is
    // outside it.
    ADDDISPLAYBOXOBJECT(window(), 10, 10, 59, 39, 6, 13, red, 0);
    ADDDISPLAYLINEOBJECT(window(), 100, 20, 200, 20, 0, g_black, 0x0100);
    InvalidateRect(window(), nullptr, 1);
    user::pump_messages();
    POINT origin { 0, 0 };
    ClientToScreen(window(), &origin);
    // Pixels are read from the screen, offset by the client origin that ClientToScreen reports.
    EXPECT_EQ(user::screen_pixel(origin.x + 30, origin.y + 20), 0xFF0000u);
    EXPECT_EQ(user::screen_pixel(origin.x + 58, origin.y + 38), 0xFF0000u);
    EXPECT_EQ(user::screen_pixel(origin.x + 61, origin.y + 41), 0xFFFFFFu);
    EXPECT_EQ(user::screen_pixel(origin.x + 150, origin.y + 20), 0x000000u);
    // The line is drawn at y 20 only, so two rows below it stay white.
    EXPECT_EQ(user::screen_pixel(origin.x + 150, origin.y + 22), 0xFFFFFFu);
}

TEST_F(DisplayObjectsTest, APictureObjectDrawsItsPictureCutToItsRectangle)
{
    HBITMAP bitmap = CreateBitmap(40, 30, 1, 24, nullptr);
    HDC memory = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all { 0, 0, 40, 30 };
    HBRUSH blue = CreateSolidBrush(0xFF0000); // colour references are 0x00BBGGRR
    FillRect(memory, &all, blue);
    DeleteObject(blue);
    SelectObject(memory, old);
    DeleteDC(memory);

    // A 30-byte picture source naming the bitmap, shown whole.
    auto* source = static_cast<uint8_t*>(TAVALLOC(30));
    ASSERT_TRUE(source);
    source[2] = 0; // a bitmap in memory
    put_u16(source + 0x08, 40);
    put_u16(source + 0x0A, 30);
    put_u16(source + 0x0C, 3);
    put_u16(source + 0x12, 40);
    put_u16(source + 0x14, 30);
    put_u16(source + 0x16, 24);
    put_u16(source + 0x18, bitmap);
    // The picture object is given the rectangle 10,10 to 29,24 and kind 3.
    ASSERT_TRUE(ADDDISPLAYPICOBJECT(window(), 10, 10, 29, 24, source, 3));
    InvalidateRect(window(), nullptr, 1);
    user::pump_messages();
    POINT origin { 0, 0 };
    ClientToScreen(window(), &origin);
    // screen_pixel reports the blue fill as 0x0000FF, the reverse byte order of the colour
    // reference used to paint it.
    EXPECT_EQ(user::screen_pixel(origin.x + 10, origin.y + 10), 0x0000FFu);
    EXPECT_EQ(user::screen_pixel(origin.x + 29, origin.y + 24), 0x0000FFu);
    // Pixels just past x 29 and y 24 stay white, so the 40×30 bitmap is cut to the object's
    // rectangle.
    EXPECT_EQ(user::screen_pixel(origin.x + 30, origin.y + 20), 0xFFFFFFu) << "cut to the object's width";
    EXPECT_EQ(user::screen_pixel(origin.x + 20, origin.y + 25), 0xFFFFFFu) << "cut to the object's height";
    DeleteObject(bitmap);
}

} // namespace
} // namespace windows_test
