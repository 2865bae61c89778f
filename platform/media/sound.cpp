#include "platform/media/sound.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace media {

namespace {

// The tone: its frequency and how many samples are left of it (-1: until changed). The audio thread
// reads them under the device's lock, which start() takes to change them.
uint32_t g_hz = 0;
int64_t g_remaining = 0;
uint32_t g_phase = 0;
SDL_AudioDeviceID g_device = 0;
bool g_tried = false;

void fill(void*, Uint8* stream, int bytes)
{
    auto* out = reinterpret_cast<int16_t*>(stream);
    int count = bytes / static_cast<int>(sizeof(int16_t));
    for (int i = 0; i < count; ++i) {
        if (g_hz == 0 || g_remaining == 0) {
            out[i] = 0;
            continue;
        }
        // A square wave: the phase runs over one period in 2 * kSampleRate steps of 2 * hz.
        g_phase = (g_phase + 2 * g_hz) % (2 * kSampleRate);
        out[i] = g_phase < static_cast<uint32_t>(kSampleRate) ? 6000 : -6000;
        if (g_remaining > 0)
            --g_remaining;
    }
}

// The drivers worth asking: the sound servers, and the sound card itself only when the machine has one
// (asking for a card that is not there makes the card library print errors of its own).
std::string quiet_drivers()
{
    std::string drivers = "pulseaudio,pipewire";
    struct stat st { };
    if (stat("/dev/snd", &st) == 0)
        drivers += ",alsa";
    return drivers;
}

bool open_device()
{
    if (g_device)
        return true;
    if (g_tried)
        return false;
    g_tried = true;
    if (!std::getenv("SDL_AUDIODRIVER"))
        SDL_SetHint(SDL_HINT_AUDIODRIVER, quiet_drivers().c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (std::getenv("DRAVIK_DEBUG"))
            std::fprintf(stderr, "dravik: no sound device (%s); sounds are silent\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want {};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = fill;
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!g_device) {
        if (std::getenv("DRAVIK_DEBUG"))
            std::fprintf(stderr, "dravik: no sound device (%s); sounds are silent\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void start(uint32_t hz, int64_t samples)
{
    if (!open_device())
        return;
    SDL_LockAudioDevice(g_device);
    g_hz = hz;
    g_remaining = hz ? samples : 0;
    SDL_UnlockAudioDevice(g_device);
}

} // namespace

void set_tone(uint32_t hz) { start(hz, -1); }

void play_tone(uint32_t hz, uint32_t ms) { start(hz, static_cast<int64_t>(ms) * kSampleRate / 1000); }

bool audio_open() { return g_device != 0; }

void close_audio()
{
    if (g_device) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    g_hz = 0;
    g_remaining = 0;
    g_tried = false;
}

} // namespace media
