// The keyboard of the SDL window: SDL's key and text events made into device events. The desktop's
// keyboard layout decides what a key types: the characters come from SDL's text events (converted to
// the code page, a character it lacks refused so that the screen beeps), each once, with the scan code
// of the key that typed it. The key itself still arrives as a key-down and key-up with its virtual key
// and PC scan code, marked so that key translation makes no second character of it.
//
// Keys that type no text (Enter, Tab, Backspace, Escape, the cursor block, the function keys) and
// commands (Ctrl or Alt with a key) are typed by key translation as before; their letter is the one the
// layout puts on the key, so that Ctrl+C and the menus' access keys follow the printed letters. Text the
// desktop sends for a command (some desktops type "f" for Alt+F) is dropped; text that right Alt (or
// Ctrl with Alt) makes of a key is a character of the layout's third level (AltGr+E gives the euro
// sign) and is typed, and the key makes no command.
//
// SDL sends a key-down and the text it types one after the other, so a batch of events read from SDL
// holds both; text of an input method arrives alone and is typed as it comes.
#pragma once

#include "platform/backend/backend.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace backend {

struct KeyboardOutput {
    std::vector<DeviceEvent> events;
    uint16_t refused = 0;         // characters of the text that the code page lacks: beep
    bool save_view_asked = false; // Ctrl+Alt+P: save the window's picture
};

// Turns a batch of SDL events, in the order SDL gave them, into device events; events other than
// key-downs, key-ups and text are left to the caller and reported as not taken (false).
class SdlKeyboard {
public:
    // Takes events[i] (and, for a key-down, the text right after it); returns how many events it took,
    // 0 when events[i] is not a keyboard event.
    size_t take(const SDL_Event* events, size_t count, size_t i, KeyboardOutput& out) const;
};

// The virtual key, PC scan code and extended flag of an SDL key: the scan code by the key's position,
// the virtual key by the letter the layout puts on it (keycode) and, on the keypad, by Num Lock.
struct HostKey {
    uint8_t vk = 0; // 0: a key the platform's keyboard does not have
    uint8_t scan = 0;
    bool extended = false;
    bool types_character = false; // a key that types a printable character without Ctrl or Alt
};
HostKey host_key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod);

} // namespace backend
