// The tone: the speaker's square wave, programmed as on the PC through the timer's channel 2 and the
// speaker gate of port 0x61, held for the asked time on the tick count.
#include "platform/kernel/clock.h"
#include "platform/media/speaker.h"
#include "runtime/tavlib.h"

#include <chrono>
#include <thread>

namespace {

constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kChannel2 = 0x42;
constexpr uint16_t kSpeakerGate = 0x61;
constexpr int16_t kChannel2SquareWave = 0xB6; // channel 2, low byte then high byte, mode 3, binary
constexpr uint32_t kTimerInputHz = 0x1234DE;
constexpr uint16_t kLowestPitchHz = 18; // at or below it the divisor would not fit a word

} // namespace

extern "C" {

void TAVREL_SOUND(uint16_t hertz, uint16_t milliseconds)
{
    // A divisor of 0 is the timer's 65536, its lowest tone.
    uint16_t divisor = hertz > kLowestPitchHz ? static_cast<uint16_t>(kTimerInputHz / hertz) : 0;
    outp(kTimerControl, kChannel2SquareWave);
    outp(kChannel2, static_cast<int16_t>(divisor & 0xFF));
    outp(kChannel2, static_cast<int16_t>(divisor >> 8));
    outp(kSpeakerGate, static_cast<int16_t>(inp(kSpeakerGate) | 0x03));

    // No message is turned while the tone sounds. The wait watches the tick count as the system's did,
    // the difference taken in 16 bits; it sleeps a millisecond between looks instead of spinning, so
    // a long tone leaves the machine's other work its processor.
    auto start = static_cast<uint16_t>(GetTickCount());
    while (static_cast<uint16_t>(static_cast<uint16_t>(GetTickCount()) - start) < milliseconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    outp(kSpeakerGate, static_cast<int16_t>(inp(kSpeakerGate) & 0xFC));
}

} // extern "C"
