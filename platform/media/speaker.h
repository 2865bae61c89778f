// The PC speaker's ports as programs drive them with inp and outp: the timer's channel 2 sets the pitch
// (port 0x43 takes the control word, 0xB6 for a square wave; port 0x42 then takes the divisor of
// 1 193 182 Hz, low byte first), and port 0x61's two low bits (the timer gate and the speaker data)
// switch the tone on and off. Other ports read as 0xFF and ignore what is written. The tone sounds
// through the sound output (sound.h).
#pragma once

#include <cstdint>

int16_t inp(uint16_t port);
int16_t outp(uint16_t port, int16_t value); // returns the value written

namespace media {

constexpr uint32_t kTimerHz = 1193182;

// The speaker's pitch now (0 when the speaker is off), for tests and the sound output.
uint32_t speaker_hz();
// Puts the ports back as at start (speaker off, no divisor).
void reset_speaker();

} // namespace media
