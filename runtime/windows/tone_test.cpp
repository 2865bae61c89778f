// The tone: what the speaker's ports are given, and the square wave the sound output makes of them,
// read back from the audio library's disk driver.
#include "platform/kernel/clock.h"
#include "platform/media/recorded_tone.h"
#include "platform/media/sound.h"
#include "platform/media/speaker.h"
#include "runtime/tavlib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// A tick count that moves one millisecond per look and notes the speaker's pitch at each look, so the
// tone's wait is seen from inside.
class ListeningClock : public kernel::ManualClock {
public:
    uint64_t milliseconds() override
    {
        heard.push_back(media::speaker_hz());
        advance(1);
        return ManualClock::milliseconds();
    }
    std::vector<uint32_t> heard;
};

class ToneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        media::close_audio();
        media::reset_speaker();
    }
    void TearDown() override
    {
        media::reset_speaker();
        media::close_audio();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

TEST_F(ToneTest, TheDivisorFollowsTheFrequencyAndTheToneLastsItsTicks)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1); // the ports only; the sound itself is checked below
    struct Case {
        uint16_t hertz, ms, start_tick;
        uint8_t divisor_low;
        uint32_t pitch;
    };
    const Case cases[] = {
        { 1000, 20, 100, 0xA9, 1000 },  // divisor 1193 = 0x04A9
        { 440, 5, 100, 0x97, 440 },     // 2711 = 0x0A97
        { 18, 5, 100, 0x00, 18 },       // at 18 Hz and below the divisor is 0: the timer's 65536
        { 0, 5, 100, 0x00, 18 },        // no division by zero
        { 19, 5, 100, 0x4F, 19 },       // 1193182 / 19 = 62799 = 0xF54F
        { 1000, 10, 65530, 0xA9, 1000 } // the tick count's low word wraps during the tone
    };
    for (const Case& c : cases) {
        ListeningClock clock;
        clock.set_milliseconds(c.start_tick);
        {
            kernel::ScopedClock installed(clock);
            TAVREL_SOUND(c.hertz, c.ms);
        }
        SCOPED_TRACE(c.hertz);
        EXPECT_EQ(inp(0x42) & 0xFF, c.divisor_low);
        EXPECT_EQ(media::speaker_hz(), 0u) << "silent once the call returns";
        EXPECT_EQ(inp(0x61) & 0x03, 0);
        // The first look takes the start; the tone sounds until the count has moved by the duration.
        ASSERT_EQ(clock.heard.size(), c.ms + 1u);
        for (uint32_t hz : clock.heard)
            EXPECT_EQ(hz, c.pitch);
    }
}

TEST_F(ToneTest, ATonePlaysThroughTheSpeakerAtItsFrequencyForItsLength)
{
    std::string file = ::testing::TempDir() + "tone.raw";
    std::remove(file.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    TAVREL_SOUND(1000, 400);
    ASSERT_TRUE(media::audio_open()) << "the tone opened the sound output";
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the output writes silence after it
    media::close_audio();

    media::RecordedTone h = media::read_recorded_tone(file);
    EXPECT_NEAR(h.hz, 1000.0, 1000.0 * 0.03);
    // The output runs on its own clock in blocks of 512 samples, so the length is checked loosely: a
    // tone that ignored its duration would be missing or run on.
    EXPECT_GT(h.seconds, 0.25);
    EXPECT_LT(h.seconds, 0.6);
    EXPECT_GT(h.silence_after, static_cast<size_t>(media::kSampleRate / 50)) << "silence after the tone";
    std::remove(file.c_str());
}

} // namespace
