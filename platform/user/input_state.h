// The input's part of the window manager's state: device events not yet read, input messages made of
// them, the key states, the mouse position, capture and double-click tracking, and the Alt key's
// menu state. Owned by input.cpp, keyboard.cpp and mouse.cpp; the other files reach it through the
// input functions of window_internal.h.
#pragma once

#include "platform/backend/backend.h"
#include "platform/user/user.h"

#include <deque>

namespace user {

struct InputState {
    std::deque<backend::DeviceEvent> device_events;
    std::deque<MSG> input;
    BYTE keys[256] = {};
    BYTE async_keys[256] = {};
    int16_t mouse_x = 0;
    int16_t mouse_y = 0;
    HWND capture = 0;
    UINT double_click_time = 500;
    bool swap_buttons = false;
    // The last button-down, for double-clicks.
    UINT last_click_message = 0;
    HWND last_click_window = 0;
    DWORD last_click_time = 0;
    int16_t last_click_x = 0;
    int16_t last_click_y = 0;
    // Alt opens the menus when it is released with no other key or button pressed since it went down.
    // The flags follow the device events, so a window that takes the keys in between itself does not
    // hide them from the menus.
    bool alt_alone = false;
    bool alt_released_alone = false;
};

InputState& input_state();

} // namespace user
