// SDL's keyboard events as a desktop sends them, built without a display, and what the SDL window's
// keyboard makes of a batch of them: for tests of typing on desktops with other keyboard layouts.
#pragma once

#include "platform/backend/sdl_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace sdl_test {

inline SDL_Event down(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = KMOD_NUM)
{
    SDL_Event e {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

inline SDL_Event up(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = KMOD_NUM)
{
    SDL_Event e = down(sc, sym, mod);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}

inline SDL_Event text(const char* utf8)
{
    SDL_Event e {};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

inline backend::KeyboardOutput translate(const std::vector<SDL_Event>& batch)
{
    backend::KeyboardOutput out;
    backend::SdlKeyboard keyboard;
    for (size_t i = 0; i < batch.size();) {
        size_t taken = keyboard.take(batch.data(), batch.size(), i, out);
        EXPECT_GT(taken, 0u);
        i += taken ? taken : 1;
    }
    return out;
}

} // namespace sdl_test
