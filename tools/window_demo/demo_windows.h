// The demonstration's windows: a main window with a caption, system menu, sizing frame and minimize
// and maximize boxes holding a few coloured child windows, and a second, inactive window. The
// screen check of the SDL backend opens the same set.
#pragma once

#include "platform/user/user.h"

namespace demo {

struct DemoWindows {
    HWND main = 0;
    HWND side = 0;
};

// Registers the classes and opens the windows; the main window ends up active. Closing the main
// window posts the quit message.
DemoWindows open_demo_windows();

} // namespace demo
