#include "platform/kernel/clock.h"
#include "routines/std/baslib.h"
#include "routines/std/library_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The generator's state is the library's; each test starts it not yet started under a clock that reads
// 00:30:00, a BIOS clock count of 32771.
class RandomNumbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_clock.set_local_time(2026, 3, 4, 0, 30, 0);
        baslib::library_data().random_state = 0;
        baslib::library_data().draw_count = 0;
    }

    std::vector<int16_t> draws(int16_t maximum, int n)
    {
        std::vector<int16_t> out;
        for (int i = 0; i < n; ++i) {
            int16_t v = -1;
            GENERATE_A_RANDOM_NUMBER(maximum, &v, 0);
            out.push_back(v);
        }
        return out;
    }

    kernel::ManualClock m_clock;
    kernel::ScopedClock m_scoped { m_clock };
};

} // namespace

TEST_F(RandomNumbers, SequenceFromAFixedTickCount)
{
    EXPECT_EQ(draws(49, 12), (std::vector<int16_t> { 30, 20, 23, 32, 32, 7, 45, 32, 19, 14, 3, 23 }));
}

TEST_F(RandomNumbers, ScaleWrapsAbove26214)
{
    // For 32767 the scale is 16381, so the draws stay below it.
    EXPECT_EQ(draws(32767, 5), (std::vector<int16_t> { 4069, 2712, 3140, 4355, 4417 }));
}

TEST_F(RandomNumbers, StartsAgainFromTheClockAfterFiftyDrawsRetriesIncluded)
{
    // 45 calls take 50 draws from this start (five were redrawn); the next call starts over from the
    // clock, so it repeats the first result.
    std::vector<int16_t> first = draws(49, 45);
    EXPECT_EQ(baslib::library_data().draw_count, 50);
    EXPECT_EQ(draws(49, 1)[0], first[0]);
    EXPECT_EQ(baslib::library_data().draw_count, 1);
}

TEST_F(RandomNumbers, StaysInRange)
{
    for (int16_t v : draws(0, 20))
        EXPECT_EQ(v, 0);
    for (int16_t v : draws(49, 2000)) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 49);
    }
}
