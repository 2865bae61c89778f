// The pause, the key reader and the beep: services that the program's flow calls between card inputs.
// The pause and a waiting key read turn the task's messages, so the card windows stay alive.
#include "platform/kernel/segments.h"
#include "platform/user/messages.h"
#include "platform/user/user.h"
#include "platform/virtual_keys.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_input.h"
#include "runtime/windows/object_events.h"

#include <cstring>

using namespace windows;

namespace {

constexpr UINT kPauseTimer = 1;

// Key-read flags.
constexpr uint16_t kNoMouse = 0x0001;
constexpr uint16_t kReadMenuKeys = 0x0002 | 0x0008;
constexpr uint16_t kPoll = 0x0004;

constexpr uint8_t kKeyRead = 3;
constexpr uint8_t kWaitingForKey = 12;

bool is_button_down(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

void deliver_key(uint8_t* link, uint32_t pair)
{
    link[event_link::kSubKind] = kKeyRead;
    cards::put_u16(link + 0x01, LOWORD(pair));
    cards::put_u16(link + 0x03, HIWORD(pair));
    POINT cursor {};
    GetCursorPos(&cursor);
    cards::put_u16(link + 0x05, static_cast<uint16_t>(cursor.x));
    cards::put_u16(link + 0x07, static_cast<uint16_t>(cursor.y));
    link[0x09] = 0;
}

// Turns the task's messages until a key is delivered into the link, a double-click reported, or the
// input ended (the quit message or 0x1000, after which the link is cleared).
void read_key_loop(HWND window, uint16_t flags, uint8_t* link)
{
    uint16_t filter_flags = (flags & kReadMenuKeys) ? kMenuKeys : 0;
    for (;;) {
        auto pair = static_cast<uint32_t>(SendMessage(window, card_windows::private_message::kTakeKey, 0, 0));
        if (pair != 0) {
            deliver_key(link, pair);
            return;
        }
        MSG msg {};
        bool quit = false;
        if (flags & kPoll) {
            if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                deliver_key(link, 0);
                return;
            }
            quit = msg.message == WM_QUIT;
        } else {
            quit = !GetMessage(&msg, 0, 0, 0);
        }
        if (quit || msg.message == card_windows::private_message::kEndInput) {
            std::memset(link, 0, 10);
            return;
        }
        if (!keyboard_filter(filter_flags, msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (link[event_link::kSubKind] != kWaitingForKey)
            return;
    }
}

} // namespace

extern "C" {

void TAVREL_PAUSE(uint16_t milliseconds, HWND window)
{
    if (!SetTimer(window, kPauseTimer, milliseconds, nullptr))
        return;
    MSG msg {};
    while (GetMessage(&msg, 0, 0, 0)) {
        if (msg.message == card_windows::private_message::kEndInput || msg.message == WM_TIMER) {
            DispatchMessage(&msg);
            break;
        }
        // A click during the pause is thrown away, so that it cannot choose an object meanwhile.
        if (is_button_down(msg.message))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(window, kPauseTimer);
}

void TAVREL_READ_KEY(HWND window, uint16_t flags, uint16_t, uint8_t* event_link, uint16_t* key_high, uint16_t* key_low,
    uint16_t* buttons, uint16_t* x, uint16_t* y)
{
    if (!event_link)
        return;
    HWND main = main_window_of(window);
    uint32_t window_word = event_link_word(window);
    uint32_t main_word = event_link_word(main);
    uint32_t link_far = kernel::far_of(event_link);
    bool poll = flags & kPoll;
    if (poll && window_word == link_far && event_link[event_link::kSubKind] != kKeyRead) {
        // Something other than a key was reported into the link since the last poll.
        set_event_link_word(window, 0);
        set_event_link_word(main, 0);
        return;
    }
    event_link[event_link::kSubKind] = kWaitingForKey;
    set_event_link_word(window, link_far);
    set_event_link_word(main, link_far);

    read_key_loop(window, flags, event_link);

    bool key = event_link[event_link::kSubKind] == kKeyRead;
    uint16_t low = key ? cards::get_u16(event_link + 0x01) : 0;
    uint16_t high = key ? cards::get_u16(event_link + 0x03) : 0;
    if (key_low)
        *key_low = low;
    if (key_high)
        *key_high = high;
    if (!(flags & kNoMouse) && buttons) {
        *buttons = static_cast<uint16_t>(
            ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) ? 1 : 0) + ((GetAsyncKeyState(VK_RBUTTON) & 0x8000) ? 2 : 0));
        POINT cursor {};
        GetCursorPos(&cursor);
        if (x) {
            *x = static_cast<uint16_t>(cursor.x);
            if (y)
                *y = static_cast<uint16_t>(cursor.y);
        }
    }
    if (poll && key && low == 0 && high == 0)
        return; // the link stays lent, so that a report into it before the next poll is noticed
    set_event_link_word(window, window_word);
    set_event_link_word(main, main_word);
}

void TAVREL_BEEP() { MessageBeep(0xFFFF); }

} // extern "C"
