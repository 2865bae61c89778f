// The program's private messages, as the shell names them (runtime/card_windows/private_messages.h).
#pragma once

#include "runtime/card_windows/private_messages.h"

namespace shell {
namespace private_message = card_windows::private_message;
} // namespace shell
