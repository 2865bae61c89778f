// The message queue's part of the window manager's state: posted messages, the quit request, the
// last message's time and position, and the depth of sent messages. Owned by message_queue.cpp; the
// other files post and read through the queue's calls.
#pragma once

#include "platform/user/user.h"

#include <deque>

namespace user {

struct QueueState {
    std::deque<MSG> posted;
    bool quit_pending = false;
    int16_t quit_code = 0;
    DWORD message_pos = 0;
    DWORD message_time = 0;
    int send_depth = 0;
};

QueueState& queue_state();

} // namespace user
