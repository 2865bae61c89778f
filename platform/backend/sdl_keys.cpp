/*
 * Turns SDL key and text events into the platform's device events. host_key gives each SDL key a
 * virtual key, PC scan code and extended flag: the position comes from vk_of, the letter from the
 * desktop layout's keycode, and keypad keys depend on Num Lock. SdlKeyboard::take pairs a key-down
 * with the text event right after it. It sends the key-down, then types the text as Char events
 * carrying that key's scan code, or drops the text when Ctrl or Alt make the key a command.
 * Characters the code page lacks are counted in the output so the caller can beep.
 */
#include "platform/backend/sdl_keys.h"

#include "platform/backend/keyboard_layout.h"
#include "platform/backend/text_input.h"
#include "platform/gdi/code_page.h"
#include "platform/virtual_keys.h"

namespace backend {

namespace {

// The virtual key of an SDL scan code (the position of the key on a US keyboard).
uint8_t vk_of(SDL_Scancode sc, bool& extended)
{
    // Only right Ctrl, right Alt and keypad Enter set the flag here; host_key adds the flag the
    // layout table gives other keys.
    extended = false;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<uint8_t>('A' + (sc - SDL_SCANCODE_A));
    // SDL numbers the 0 key after 9, so it is handled in the switch below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<uint8_t>('1' + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<uint8_t>(VK_F1 + (sc - SDL_SCANCODE_F1));
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return static_cast<uint8_t>(VK_NUMPAD1 + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_ENTER: extended = true; return VK_RETURN;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_LCTRL: return VK_CONTROL;
    case SDL_SCANCODE_RCTRL: extended = true; return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT: return VK_MENU;
    case SDL_SCANCODE_RALT: extended = true; return VK_MENU;
    // Any other key gives 0, so host_key returns an empty HostKey and take sends no key event for
    // it.
    default: return 0;
    }
}

// Without Num Lock the keypad's digit keys are the cursor keys printed under the digits.
uint8_t keypad_without_num_lock(uint8_t vk)
{
    switch (vk) {
    case VK_NUMPAD0: return VK_INSERT;
    case VK_NUMPAD1: return VK_END;
    case VK_NUMPAD2: return VK_DOWN;
    case VK_NUMPAD3: return VK_NEXT;
    case VK_NUMPAD4: return VK_LEFT;
    case VK_NUMPAD5: return VK_CLEAR;
    case VK_NUMPAD6: return VK_RIGHT;
    case VK_NUMPAD7: return VK_HOME;
    case VK_NUMPAD8: return VK_UP;
    case VK_NUMPAD9: return VK_PRIOR;
    case VK_DECIMAL: return VK_DELETE;
    default: return vk;
    }
}

bool is_letter_vk(uint8_t vk) { return vk >= 'A' && vk <= 'Z'; }

// True when the text is the key's own character (any case): what some desktops send along with Alt
// or Ctrl and a key, where the key is a command and types nothing.
bool plain_character_of_key(const char* utf8, const HostKey& key, SDL_Keycode keycode)
{
    uint16_t refused = 0;
    std::string ansi = gdi::ansi_of_utf8(utf8, refused);
    // Text of more than one character, or with a character the code page lacks, never counts as
    // the key's own.
    if (ansi.size() != 1 || refused)
        return false;
    uint8_t c = gdi::ansi_lower(static_cast<uint8_t>(ansi[0]));
    // Keycodes carrying SDLK_SCANCODE_MASK name keys without a character, so only character
    // keycodes are compared: Alt+F with text "f" matches here.
    if (keycode >= 0 && !(keycode & SDLK_SCANCODE_MASK)) {
        std::optional<uint8_t> own = gdi::ansi_of_unicode(static_cast<uint32_t>(keycode));
        if (own && gdi::ansi_lower(*own) == c)
            return true;
    }
    // The characters the key at this position types on the platform's own keyboard.
    const KeyInfo* at = key_of_scan(key.scan, key.extended);
    // If the keycode does not match, the US key at the same position is tried, with either its
    // unshifted or its shifted character.
    return at
        && (c == gdi::ansi_lower(static_cast<uint8_t>(at->normal))
            || c == gdi::ansi_lower(static_cast<uint8_t>(at->shifted)));
}

void type_text(const char* utf8, const HostKey& key, KeyboardOutput& out)
{
    TextInput in = characters_of_text_input(utf8);
    for (char c : in.characters) {
        DeviceEvent e;
        e.kind = EventKind::Char;
        e.ch = static_cast<uint8_t>(c);
        e.scan = key.scan;
        e.extended = key.extended;
        out.events.push_back(e);
    }
    out.refused = static_cast<uint16_t>(out.refused + in.refused);
}

DeviceEvent key_event(EventKind kind, const HostKey& key)
{
    DeviceEvent e;
    e.kind = kind;
    e.vk = key.vk;
    e.scan = key.scan;
    e.extended = key.extended;
    return e;
}

} // namespace

HostKey host_key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod)
{
    HostKey key;
    bool extended = false;
    uint8_t at = vk_of(scancode, extended);
    if (!at)
        return key;
    const KeyInfo* info = key_of_vk(at);
    key.scan = info ? info->scan : 0;
    key.extended = extended || (info && info->extended);
    // The key types a character only when its unshifted character on the US key is printable (0x20
    // or above); control characters below that do not count.
    key.types_character = info && static_cast<uint8_t>(info->normal) >= 0x20;
    key.vk = at;
    // The layout's letter decides the virtual key, while scan stays the position's: on a layout
    // with Z where the US keyboard has Y, keycode 'z' gives VK 'Z'.
    if (keycode >= 'a' && keycode <= 'z') {
        key.vk = static_cast<uint8_t>(keycode - 'a' + 'A');
    } else if (is_letter_vk(at) && keycode >= 0x20 && keycode < 0x7F) {
        // A letter's place holding punctuation (the comma where the US keyboard has M) is that
        // punctuation's key.
        if (auto stroke = stroke_for(static_cast<char>(keycode)))
            key.vk = stroke->vk;
    }
    // With Num Lock off, keypad digits become cursor keys and type nothing, so their key-down is
    // not marked text_follows.
    if (!(mod & KMOD_NUM)) {
        uint8_t cursor = keypad_without_num_lock(key.vk);
        if (cursor != key.vk) {
            key.vk = cursor;
            key.types_character = false;
        }
    }
    return key;
}

size_t SdlKeyboard::take(const SDL_Event* events, size_t count, size_t i, KeyboardOutput& out) const
{
    const SDL_Event& e = events[i];
    if (e.type == SDL_TEXTINPUT) {
        // Text of an input method, with no key of its own.
        type_text(e.text.text, HostKey {}, out);
        return 1;
    }
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP)
        return 0;
    const SDL_Keysym& ks = e.key.keysym;
    // Text is paired only when it is the very next event in the batch; a key-down with its text
    // takes 2 events.
    const char* text = i + 1 < count && events[i + 1].type == SDL_TEXTINPUT ? events[i + 1].text.text : nullptr;
    size_t taken = text && e.type == SDL_KEYDOWN ? 2 : 1;
    bool ctrl = (ks.mod & KMOD_CTRL) != 0;
    bool alt = (ks.mod & KMOD_ALT) != 0;
    // Ctrl+Alt+P saves the window's picture for a problem report; the program never sees it.
    if (ks.scancode == SDL_SCANCODE_P && ctrl && alt) {
        // Repeats are ignored, so holding the keys saves once; the key-up is swallowed too, and
        // the program sees neither.
        if (e.type == SDL_KEYDOWN && !e.key.repeat)
            out.save_view_asked = true;
        return taken;
    }
    HostKey key = host_key(ks.scancode, ks.sym, ks.mod);
    if (e.type == SDL_KEYUP) {
        if (key.vk)
            out.events.push_back(key_event(EventKind::KeyUp, key));
        // A key-up takes only itself, so a text event after it is taken on its own next time, as
        // input-method text.
        return 1;
    }
    bool command = ctrl || alt;
    // Text counts as third level only with right Alt or Ctrl+Alt, and only when it is not the
    // key's own letter. AltGr+E's euro sign is typed, while Alt+F's "f" is dropped.
    bool third_level
        = command && text && ((ks.mod & KMOD_RALT) || (ctrl && alt)) && !plain_character_of_key(text, key, ks.sym);
    DeviceEvent down = key_event(EventKind::KeyDown, key);
    // text_follows tells key translation to make no second character. A plain command leaves it
    // false, so translation produces the command from the key.
    down.text_follows = third_level || (!command && key.types_character);
    // A key the keyboard lacks (vk 0) sends no key-down, but its text is still typed.
    if (key.vk)
        out.events.push_back(down);
    if (text && (!command || third_level))
        type_text(text, key, out);
    return taken;
}

} // namespace backend
