#include "platform/media/recorded_tone.h"
#include "platform/media/sound.h"
#include "platform/media/speaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

void set_pitch(uint16_t divisor)
{
    outp(0x43, 0xB6); // channel 2, low byte then high byte, square wave
    outp(0x42, static_cast<int16_t>(divisor & 0xFF));
    outp(0x42, static_cast<int16_t>(divisor >> 8));
}

TEST(Speaker, PortsSetThePitchAndSwitchTheToneOnAndOff)
{
    media::reset_speaker();
    setenv("SDL_AUDIODRIVER", "dummy", 1); // no sound wanted here, only the ports
    set_pitch(2712);
    EXPECT_EQ(media::speaker_hz(), 0u) << "the speaker is off until port 0x61 switches it on";
    outp(0x61, static_cast<int16_t>(inp(0x61) | 0x03));
    EXPECT_EQ(inp(0x61) & 0x03, 0x03);
    EXPECT_EQ(media::speaker_hz(), 1193182u / 2712u);
    set_pitch(1193); // a new pitch while it sounds
    EXPECT_EQ(media::speaker_hz(), 1000u);
    outp(0x61, static_cast<int16_t>(inp(0x61) & ~0x01)); // the gate alone stops it
    EXPECT_EQ(media::speaker_hz(), 0u);
    EXPECT_EQ(inp(0x60), 0xFF) << "ports without a device read as all ones";
    media::reset_speaker();
    media::close_audio();
    unsetenv("SDL_AUDIODRIVER");
}

// Through the audio library's disk driver, the speaker's tone becomes a square wave of its pitch, and
// silence once the speaker is switched off.
TEST(Speaker, ToneIsASquareWaveOfThePitchOnTheAudioDevice)
{
    std::string file = ::testing::TempDir() + "speaker.raw";
    std::remove(file.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    media::reset_speaker();
    set_pitch(2712); // 440 Hz
    outp(0x61, static_cast<int16_t>(inp(0x61) | 0x03));
    ASSERT_TRUE(media::audio_open());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    outp(0x61, static_cast<int16_t>(inp(0x61) & ~0x03));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    media::close_audio();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    media::RecordedTone tone = media::read_recorded_tone(file);
    const std::vector<int16_t>& samples = tone.samples;
    size_t first = tone.first, last = tone.last;
    ASSERT_GT(last - first, static_cast<size_t>(media::kSampleRate / 10)) << "at least a tenth of a second of tone";
    for (size_t i = first + 1; i < last; ++i)
        ASSERT_TRUE(samples[i] == 6000 || samples[i] == -6000) << "a square wave without gaps, at " << i;
    EXPECT_NEAR(tone.hz, 440.0, 440.0 * 0.03);
    EXPECT_GT(samples.size() - last, static_cast<size_t>(media::kSampleRate / 50)) << "silence after the tone";
    std::remove(file.c_str());
}

// A beep on a machine without sound (or with one) prints nothing: the card library's complaints about
// a missing card must not reach the user at every start.
TEST(Sound, ABeepPrintsNothingWhateverTheMachineHas)
{
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("DRAVIK_DEBUG");
    media::close_audio();
    ::testing::internal::CaptureStderr();
    media::play_tone(800, 20);
    media::close_audio();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
