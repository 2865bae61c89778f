// The keyboard the platform stands in for: a US PC keyboard. Each key has its virtual-key code, its PC
// scan code (set 1, as the keyboard controller reports it; extended keys carry the E0 prefix flag) and
// the characters it types without and with Shift. Backends use it to turn host keys into device
// events; the window manager uses it to turn key-down messages into characters.
#pragma once

#include <cstdint>
#include <optional>

namespace backend {

struct KeyInfo {
    uint8_t vk = 0;
    uint8_t scan = 0;
    bool extended = false;
    char normal = 0;  // character without Shift (0: none)
    char shifted = 0; // character with Shift (0: none)
};

// The key of a virtual-key code, or null for a code no key gives.
const KeyInfo* key_of_vk(uint8_t vk);
// The key of a scan code (extended or not), or null.
const KeyInfo* key_of_scan(uint8_t scan, bool extended);

// The character a key types with the given modifiers, or 0 when it types none. Caps Lock shifts
// letters only. Ctrl with a letter gives its control code (1 for A to 26 for Z); Ctrl with other keys
// gives the few control codes of the PC keyboard (Ctrl+[ 27, Ctrl+\ 28, Ctrl+] 29, Ctrl+Enter 10,
// Ctrl+Backspace 127) and nothing otherwise.
char character_of(uint8_t vk, bool shift, bool ctrl, bool caps_lock);

// The key and Shift state that type a character on this keyboard (letters, digits, punctuation, space,
// tab, Enter, Backspace, Escape); none for characters the keyboard has no key for.
struct KeyStroke {
    uint8_t vk = 0;
    bool shift = false;
};
std::optional<KeyStroke> stroke_for(char ch);

} // namespace backend
