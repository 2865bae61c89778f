// The program's answers to the private messages of the run time and the routine libraries
// (private_messages.h), for the main window and the card windows alike.
#pragma once

#include "platform/types.h"

namespace shell {

// An event binding's procedure, called with the card window and the binding.
using ObjectProcedure = void(HWND window, void* binding);

// True when the message is one the program answers; the answer is then in `result`.
bool answer_private_message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

} // namespace shell
