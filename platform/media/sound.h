// The sound output: one square-wave voice, as the PC speaker gives, played through the host's audio
// device. The device opens on the first sound and quietly: a machine without one keeps silent (one
// line on stderr with DRAVIK_DEBUG set, nothing otherwise). SDL_AUDIODRIVER chooses a driver by name
// (tests use "disk", with SDL_DISKAUDIOFILE naming the file the samples go to).
#pragma once

#include <cstdint>

namespace media {

constexpr int kSampleRate = 22050;

// Sounds a tone of `hz` until it is changed or stopped (0 stops it).
void set_tone(uint32_t hz);
// Sounds a tone of `hz` for `ms` milliseconds, then stops.
void play_tone(uint32_t hz, uint32_t ms);
// True when an audio device is open (after the first sound).
bool audio_open();
// Closes the audio device (the next sound opens it again).
void close_audio();

} // namespace media
