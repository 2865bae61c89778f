// The keyboard: key state with toggles, key messages with the system's key data (repeat count, PC scan
// code in bits 16 to 23, extended key, Alt in bit 29, previous state, transition), and the translation
// of key-down messages into character messages on the US keyboard. A key whose character the desktop's
// keyboard layout types itself (the SDL window) arrives marked; its character comes as a character
// event of its own, and key translation makes none of it.
#include "platform/ascii.h"
#include "platform/backend/keyboard_layout.h"
#include "platform/user/input_state.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <iterator>

namespace user {

namespace {

// A bit the key data leaves unused: the key-down's character comes as a character event of its own.
constexpr uint32_t kTextFollows = 1u << 25;

} // namespace

bool key_down(uint8_t vk) { return (input_state().keys[vk] & 0x80) != 0; }

void keyboard_event(const backend::DeviceEvent& e)
{
    State& s = state();
    HWND target = s.focus ? s.focus : s.active;
    if (e.kind == backend::EventKind::Char) {
        // A character typed while Alt is held (the layout's AltGr) means Alt was not pressed alone.
        input_state().alt_alone = false;
        // With the scan code of the key that typed it, as a translated key's character has.
        uint32_t data = 1u | (static_cast<uint32_t>(e.scan) << KF_SCAN_SHIFT) | (e.extended ? KF_EXTENDED : 0u);
        if (s.focus)
            push_input(s.focus, WM_CHAR, e.ch, static_cast<LPARAM>(data));
        return;
    }
    uint8_t vk = e.vk;
    bool down = e.kind == backend::EventKind::KeyDown;
    bool was_down = key_down(vk);
    if (down) {
        if (!was_down)
            input_state().keys[vk] ^= 0x01; // the toggle changes with each new press
        input_state().keys[vk] |= 0x80;
        input_state().async_keys[vk] |= 0x80;
    } else {
        input_state().keys[vk] &= static_cast<BYTE>(~0x80);
        input_state().async_keys[vk] &= static_cast<BYTE>(~0x80);
    }
    if (down && vk == VK_MENU && !was_down)
        input_state().alt_alone = true;
    else if (down && vk != VK_MENU)
        input_state().alt_alone = false;
    else if (!down && vk == VK_MENU) {
        input_state().alt_released_alone = input_state().alt_alone;
        input_state().alt_alone = false;
    }
    bool alt = key_down(VK_MENU);
    bool ctrl = key_down(VK_CONTROL);
    uint32_t data = 1u | (static_cast<uint32_t>(e.scan) << KF_SCAN_SHIFT);
    if (e.extended)
        data |= KF_EXTENDED;
    if (down && was_down)
        data |= KF_PREVDOWN;
    if (down && e.text_follows)
        data |= kTextFollows;
    if (!down)
        data |= KF_PREVDOWN | KF_UP;
    // Alt is reported while it is held and in its own release, except on a key whose character the
    // layout types with it: that Alt is the layout's AltGr, and the key is no Alt command.
    bool altgr_character = down && e.text_follows && alt;
    bool alt_context = (alt && !altgr_character) || (!down && vk == VK_MENU);
    if (alt_context)
        data |= KF_ALTDOWN;
    // Keys pressed with Alt (and without Ctrl), F10 and the Alt key itself are system keys; so is every
    // key when no window has the focus, and the active window gets it.
    bool system = (alt_context && !ctrl) || vk == VK_F10 || !s.focus;
    if (!target)
        return;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    push_input(target, message, vk, static_cast<LPARAM>(data));
}

bool take_alt_released_alone()
{
    InputState& in = input_state();
    bool alone = in.alt_released_alone;
    in.alt_released_alone = false;
    return alone;
}

void forget_alt_press() { input_state().alt_alone = false; }

} // namespace user

using namespace user;

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return 0;
    if (static_cast<uint32_t>(msg->lParam) & kTextFollows)
        return 0;
    uint8_t vk = static_cast<uint8_t>(msg->wParam);
    bool sys = msg->message == WM_SYSKEYDOWN;
    bool shift = key_down(VK_SHIFT);
    bool ctrl = key_down(VK_CONTROL) && !sys;
    bool caps = (input_state().keys[VK_CAPITAL] & 0x01) != 0;
    char ch = backend::character_of(vk, shift, ctrl, caps);
    if (!ch)
        return 0;
    // The character is read next, before anything posted later (and before what was posted earlier).
    MSG m = *msg;
    m.message = sys ? WM_SYSCHAR : WM_CHAR;
    m.wParam = static_cast<uint8_t>(ch);
    post_first(m);
    return 1;
}

int16_t GetKeyState(int16_t vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    BYTE k = input_state().keys[vk];
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t GetAsyncKeyState(int16_t vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    return static_cast<int16_t>((input_state().async_keys[vk] & 0x80) ? 0x8000 : 0);
}

void GetKeyboardState(BYTE* out)
{
    InputState& in = input_state();
    if (out)
        std::copy(std::begin(in.keys), std::end(in.keys), out);
}

void SetKeyboardState(const BYTE* in)
{
    if (in)
        std::copy(in, in + 256, input_state().keys);
}

UINT MapVirtualKey(UINT code, UINT map_type)
{
    switch (map_type) {
    case 0: {
        const backend::KeyInfo* k = backend::key_of_vk(static_cast<uint8_t>(code));
        return k ? k->scan : 0;
    }
    case 1: {
        const backend::KeyInfo* k = backend::key_of_scan(static_cast<uint8_t>(code), false);
        return k ? k->vk : 0;
    }
    case 2: {
        const backend::KeyInfo* k = backend::key_of_vk(static_cast<uint8_t>(code));
        if (!k || !k->normal)
            return 0;
        char c = k->normal;
        return static_cast<UINT>(static_cast<uint8_t>(ascii::to_upper(c)));
    }
    default: return 0;
    }
}

int16_t VkKeyScan(UINT ch)
{
    auto stroke = backend::stroke_for(static_cast<char>(ch));
    if (!stroke)
        return -1;
    return static_cast<int16_t>(stroke->vk | (stroke->shift ? 0x100 : 0));
}

DWORD OemKeyScan(WORD oem_char)
{
    auto stroke = backend::stroke_for(static_cast<char>(oem_char));
    if (!stroke)
        return 0xFFFFFFFFu;
    const backend::KeyInfo* k = backend::key_of_vk(stroke->vk);
    return (k ? k->scan : 0u) | (stroke->shift ? 0x00010000u : 0u);
}
