// Help for the program's windows: F1 anywhere asks the main window (message 0x100D), which opens the
// help file at the current help context. The application names its help file and the variable in which
// its commands keep the help context when it has chosen its edition; until then help is not enabled.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace shell {

// `context` is the application's help-context variable (in the program's data), read each time help is
// asked for. A null or empty file name disables help.
void set_help(const char* help_file, const int16_t* context);
// Opens the help file at the current context; 1 when help was opened, 0 when help is not enabled or
// the help service could not show it.
LRESULT open_help(HWND window);
// Closes help when it was opened (the help service's window of its own, if it shows one).
void close_help(HWND window);

} // namespace shell
