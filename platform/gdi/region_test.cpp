// Regions: taking many rectangles away at once gives exactly the pixels that taking them away one by
// one gives, and a window less its controls in rows comes out as few rectangles.
#include "platform/gdi/region.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using gdi::IntRect;
using gdi::Region;

bool disjoint(const Region& r)
{
    const std::vector<IntRect>& rects = r.rects();
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (!rects[i].intersected(rects[j]).empty())
                return false;
    return true;
}

TEST(Regions, TakingManyRectanglesAwayAtOnceLeavesTheSamePixels)
{
    std::mt19937 random(7);
    auto rect = [&](int most) {
        int x = static_cast<int>(random() % most), y = static_cast<int>(random() % most);
        return IntRect { x, y, x + 1 + static_cast<int>(random() % 40), y + 1 + static_cast<int>(random() % 40) };
    };
    for (int round = 0; round < 300; ++round) {
        Region start(IntRect { 5, 5, 95, 95 });
        start.subtract(rect(100)); // a start of several rectangles now and then
        std::vector<IntRect> cuts;
        for (int n = static_cast<int>(random() % 30); n > 0; --n)
            cuts.push_back(rect(100));
        cuts.push_back({}); // an empty cut takes nothing
        Region one_by_one = start;
        for (const IntRect& c : cuts)
            one_by_one.subtract(c);
        Region at_once = start;
        at_once.subtract_all(cuts);
        ASSERT_TRUE(at_once.same_pixels(one_by_one)) << "round " << round;
        ASSERT_TRUE(disjoint(at_once)) << "round " << round;
    }
}

TEST(Regions, AWindowLessItsChildrenInARowIsFewBands)
{
    // A card of 60 controls in rows: what is left is cut into bands, not into pieces per control.
    Region client(IntRect { 0, 0, 600, 400 });
    std::vector<IntRect> children;
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 10; ++column)
            children.push_back({ 10 + 58 * column, 10 + 60 * row, 60 + 58 * column, 40 + 60 * row });
    client.subtract_all(children);
    Region expected(IntRect { 0, 0, 600, 400 });
    for (const IntRect& c : children)
        expected.subtract(c);
    EXPECT_TRUE(client.same_pixels(expected));
    EXPECT_EQ(client.rects().size(), 6u * 11 + 7) << "each row of controls: 11 gaps; 7 bands between rows";
    Region whole(IntRect { 0, 0, 10, 10 });
    whole.subtract_all({ { 0, 0, 10, 3 }, { 0, 3, 4, 10 } });
    EXPECT_EQ(whole.rects().size(), 1u) << "what is left of a rectangle as a rectangle is one";
}

} // namespace
