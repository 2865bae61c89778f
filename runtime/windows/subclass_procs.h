// The way an object control gets its subclass procedure (the procedures are in tavlib.h).
#pragma once

#include "platform/types.h"
#include "platform/user/user.h"
#include "runtime/tavlib.h" // the procedures themselves are exported routines, declared there

namespace windows {

enum class ControlClass : uint8_t { Button, ListBox, ComboBox };

// Replaces the control's window procedure with `proc`, keeping the class's standard procedure once
// for the library.
void subclass_control(HWND control, ControlClass cls, WNDPROC proc);

} // namespace windows
