// The help window of its own: the text of a help page in a plain window with a vertical scroll bar, for
// a desktop without an opener. One such window at a time; showing another page replaces its text.
#pragma once

#include "platform/help/page_text.h"
#include "platform/types.h"

namespace help {

// Shows the page with the line `top` at the top of the window, creating the window when none is open.
// Returns the window, or 0 when it could not be created.
HWND show_in_help_window(PageText page, size_t top);
// Destroys the window when it is open.
void close_help_window();
// The index of the line shown at the top of the window (0 when none is open).
size_t help_window_top();

} // namespace help
