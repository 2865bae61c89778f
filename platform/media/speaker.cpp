/*
 * Keeps the emulated speaker's ports in one file-wide record. outp changes the record, while inp
 * and speaker_hz read it. set_tone is called only when the on/off state flips, or when a new
 * divisor arrives while the speaker sounds.
 */
#include "platform/media/speaker.h"

#include "platform/media/sound.h"

namespace media {

namespace {

struct Ports {
    uint8_t port61 = 0;
    uint16_t divisor = 0; // 0 stands for 65536
    // Set once the low byte of a divisor has come through port 0x42, so the next write there
    // completes the divisor instead of starting a new one.
    bool high_next = false;
    uint8_t low = 0;
};

Ports g_ports;

bool speaker_on() { return (g_ports.port61 & 0x03) == 0x03; }

uint32_t pitch()
{
    // The division truncates: a divisor of 2712 gives 1193182 / 2712 = 439 Hz, and 1193 gives 1000
    // Hz.
    uint32_t divisor = g_ports.divisor ? g_ports.divisor : 65536;
    return kTimerHz / divisor;
}

void update_tone() { set_tone(speaker_on() ? pitch() : 0); }

} // namespace

uint32_t speaker_hz() { return speaker_on() ? pitch() : 0; }

void reset_speaker()
{
    bool was_on = speaker_on();
    // The on/off state is read before the reset, so a sounding tone is stopped and a silent
    // speaker causes no set_tone call.
    g_ports = Ports {};
    if (was_on)
        set_tone(0);
}

} // namespace media

using namespace media;

int16_t inp(uint16_t port)
{
    switch (port) {
    case 0x61: return g_ports.port61;
    case 0x42: return static_cast<int16_t>(g_ports.divisor & 0xFF);
    default: return 0xFF;
    }
}

int16_t outp(uint16_t port, int16_t value)
{
    uint8_t byte = static_cast<uint8_t>(value);
    switch (port) {
    case 0x43:
        // A control word for channel 2 starts a new divisor, low byte first.
        if ((byte & 0xC0) == 0x80)
            g_ports.high_next = false;
        break;
    case 0x42:
        if (!g_ports.high_next) {
            g_ports.low = byte;
            g_ports.high_next = true;
        } else {
            g_ports.divisor = static_cast<uint16_t>(g_ports.low | (byte << 8));
            g_ports.high_next = false;
            if (speaker_on())
                update_tone();
        }
        break;
    case 0x61: {
        bool was_on = speaker_on();
        g_ports.port61 = byte;
        if (was_on != speaker_on())
            update_tone();
        break;
    }
    default: break;
    }
    return value;
}
