/*
 * Holds one keyboard layout as a table of keys and answers lookups on it. Each row gives a key's
 * virtual-key code, its set-1 scan code, its extended (E0) flag, and the characters it types plain
 * and with Shift. key_of_vk and key_of_scan search the table front to back and return the first
 * matching row, or null. character_of turns a key plus the Shift, Ctrl and Caps Lock state into
 * the character a press types. stroke_for goes the other way, finding the key and the Shift state
 * that type a character.
 */
#include "platform/backend/keyboard_layout.h"

#include "platform/virtual_keys.h"

#include <array>

namespace backend {

namespace {

// One row per key. The scan codes are those of the PC keyboard's make codes (set 1).
constexpr KeyInfo kKeys[] = {
    { VK_ESCAPE, 0x01, false, 27, 27 },
    { '1', 0x02, false, '1', '!' },
    { '2', 0x03, false, '2', '@' },
    { '3', 0x04, false, '3', '#' },
    { '4', 0x05, false, '4', '$' },
    { '5', 0x06, false, '5', '%' },
    { '6', 0x07, false, '6', '^' },
    { '7', 0x08, false, '7', '&' },
    { '8', 0x09, false, '8', '*' },
    { '9', 0x0A, false, '9', '(' },
    { '0', 0x0B, false, '0', ')' },
    { VK_OEM_MINUS, 0x0C, false, '-', '_' },
    { VK_OEM_PLUS, 0x0D, false, '=', '+' },
    { VK_BACK, 0x0E, false, 8, 8 },
    { VK_TAB, 0x0F, false, 9, 9 },
    { 'Q', 0x10, false, 'q', 'Q' },
    { 'W', 0x11, false, 'w', 'W' },
    { 'E', 0x12, false, 'e', 'E' },
    { 'R', 0x13, false, 'r', 'R' },
    { 'T', 0x14, false, 't', 'T' },
    { 'Y', 0x15, false, 'y', 'Y' },
    { 'U', 0x16, false, 'u', 'U' },
    { 'I', 0x17, false, 'i', 'I' },
    { 'O', 0x18, false, 'o', 'O' },
    { 'P', 0x19, false, 'p', 'P' },
    { VK_OEM_4, 0x1A, false, '[', '{' },
    { VK_OEM_6, 0x1B, false, ']', '}' },
    { VK_RETURN, 0x1C, false, 13, 13 },
    { VK_CONTROL, 0x1D, false, 0, 0 },
    { 'A', 0x1E, false, 'a', 'A' },
    { 'S', 0x1F, false, 's', 'S' },
    { 'D', 0x20, false, 'd', 'D' },
    { 'F', 0x21, false, 'f', 'F' },
    { 'G', 0x22, false, 'g', 'G' },
    { 'H', 0x23, false, 'h', 'H' },
    { 'J', 0x24, false, 'j', 'J' },
    { 'K', 0x25, false, 'k', 'K' },
    { 'L', 0x26, false, 'l', 'L' },
    { VK_OEM_1, 0x27, false, ';', ':' },
    { VK_OEM_7, 0x28, false, '\'', '"' },
    { VK_OEM_3, 0x29, false, '`', '~' },
    { VK_SHIFT, 0x2A, false, 0, 0 },
    { VK_OEM_5, 0x2B, false, '\\', '|' },
    { 'Z', 0x2C, false, 'z', 'Z' },
    { 'X', 0x2D, false, 'x', 'X' },
    { 'C', 0x2E, false, 'c', 'C' },
    { 'V', 0x2F, false, 'v', 'V' },
    { 'B', 0x30, false, 'b', 'B' },
    { 'N', 0x31, false, 'n', 'N' },
    { 'M', 0x32, false, 'm', 'M' },
    { VK_OEM_COMMA, 0x33, false, ',', '<' },
    { VK_OEM_PERIOD, 0x34, false, '.', '>' },
    { VK_OEM_2, 0x35, false, '/', '?' },
    // The 102-key keyboard's extra key beside the left Shift (where other layouts put < and >).
    { VK_OEM_102, 0x56, false, '\\', '|' },
    { VK_MULTIPLY, 0x37, false, '*', '*' },
    { VK_MENU, 0x38, false, 0, 0 },
    { VK_SPACE, 0x39, false, ' ', ' ' },
    { VK_CAPITAL, 0x3A, false, 0, 0 },
    { VK_F1, 0x3B, false, 0, 0 },
    { VK_F2, 0x3C, false, 0, 0 },
    { VK_F3, 0x3D, false, 0, 0 },
    { VK_F4, 0x3E, false, 0, 0 },
    { VK_F5, 0x3F, false, 0, 0 },
    { VK_F6, 0x40, false, 0, 0 },
    { VK_F7, 0x41, false, 0, 0 },
    { VK_F8, 0x42, false, 0, 0 },
    { VK_F9, 0x43, false, 0, 0 },
    { VK_F10, 0x44, false, 0, 0 },
    { VK_NUMLOCK, 0x45, false, 0, 0 },
    { VK_SCROLL, 0x46, false, 0, 0 },
    { VK_NUMPAD7, 0x47, false, '7', '7' },
    { VK_NUMPAD8, 0x48, false, '8', '8' },
    { VK_NUMPAD9, 0x49, false, '9', '9' },
    { VK_SUBTRACT, 0x4A, false, '-', '-' },
    { VK_NUMPAD4, 0x4B, false, '4', '4' },
    { VK_NUMPAD5, 0x4C, false, '5', '5' },
    { VK_NUMPAD6, 0x4D, false, '6', '6' },
    { VK_ADD, 0x4E, false, '+', '+' },
    { VK_NUMPAD1, 0x4F, false, '1', '1' },
    { VK_NUMPAD2, 0x50, false, '2', '2' },
    { VK_NUMPAD3, 0x51, false, '3', '3' },
    { VK_NUMPAD0, 0x52, false, '0', '0' },
    { VK_DECIMAL, 0x53, false, '.', '.' },
    { VK_F11, 0x57, false, 0, 0 },
    { VK_F12, 0x58, false, 0, 0 },
    // The cursor block and the other keys with the E0 prefix.
    { VK_DIVIDE, 0x35, true, '/', '/' },
    { VK_HOME, 0x47, true, 0, 0 },
    { VK_UP, 0x48, true, 0, 0 },
    { VK_PRIOR, 0x49, true, 0, 0 },
    { VK_LEFT, 0x4B, true, 0, 0 },
    { VK_RIGHT, 0x4D, true, 0, 0 },
    { VK_END, 0x4F, true, 0, 0 },
    { VK_DOWN, 0x50, true, 0, 0 },
    { VK_NEXT, 0x51, true, 0, 0 },
    { VK_INSERT, 0x52, true, 0, 0 },
    { VK_DELETE, 0x53, true, 0, 0 },
    { VK_PAUSE, 0x45, true, 0, 0 },
    { VK_SNAPSHOT, 0x37, true, 0, 0 },
};

} // namespace

// A linear search that returns the first row with this vk; a vk not in the table gives null.
const KeyInfo* key_of_vk(uint8_t vk)
{
    for (const KeyInfo& key : kKeys)
        if (key.vk == vk)
            return &key;
    return nullptr;
}

// The scan code alone is ambiguous: 0x35 is '/' on the main block and, with the extended flag, the
// keypad divide, and 0x47 to 0x53 are keypad keys plain but cursor keys when extended.
const KeyInfo* key_of_scan(uint8_t scan, bool extended)
{
    for (const KeyInfo& key : kKeys)
        if (key.scan == scan && key.extended == extended)
            return &key;
    return nullptr;
}

char character_of(uint8_t vk, bool shift, bool ctrl, bool caps_lock)
{
    const KeyInfo* key = key_of_vk(vk);
    // A key missing from the table types nothing, and so does a key whose row holds 0, such as F1
    // or Shift.
    if (!key)
        return 0;
    bool letter = vk >= 'A' && vk <= 'Z';
    // Ctrl overrides Shift and Caps Lock. A letter gives its control code, from 1 for 'A' to 26
    // for 'Z' ('C' gives 3), a few keys give fixed codes, and every other key gives 0, so Ctrl
    // with a digit types nothing.
    if (ctrl) {
        if (letter)
            return static_cast<char>(vk - 'A' + 1);
        switch (vk) {
        case VK_OEM_4: return 27;
        case VK_OEM_5: return 28;
        case VK_OEM_6: return 29;
        // Ctrl+Return gives 10 rather than the 13 of a plain Return.
        case VK_RETURN: return 10;
        case VK_BACK: return 127;
        case VK_ESCAPE: return 27;
        case VK_SPACE: return ' ';
        default: return 0;
        }
    }
    // Caps Lock flips Shift for letters only: 'C' with both Shift and Caps Lock types 'c', while
    // '1' with both still types '!'.
    bool use_shift = letter ? (shift != caps_lock) : shift;
    return use_shift ? key->shifted : key->normal;
}

std::optional<KeyStroke> stroke_for(char ch)
{
    // The main block first, so that digits and '/' come from the top row rather than the keypad.
    for (const KeyInfo& key : kKeys) {
        // Rows from VK_NUMPAD0 to VK_DIVIDE are never returned, so '7' comes from the top-row 7
        // key and '/' from VK_OEM_2.
        if (key.vk >= VK_NUMPAD0 && key.vk <= VK_DIVIDE)
            continue;
        // Rows are tried in table order, plain before shifted, and the first match wins, so '\\'
        // comes from VK_OEM_5, not VK_OEM_102. A tab gives VK_TAB, since that row's characters are
        // 9.
        if (key.normal == ch)
            return KeyStroke { key.vk, false };
        if (key.shifted == ch)
            return KeyStroke { key.vk, true };
    }
    // A character no row makes, such as 0xE9 or '\n', gives nothing.
    return std::nullopt;
}

} // namespace backend
