// The SDL2 window: shows the screen surface fitted into a window the user can size and maximize, and
// turns SDL's keyboard and mouse events into device events on the screen's pixels. Ctrl+Alt+P saves
// the window's picture (screenshot_path()).
#pragma once

#include "platform/backend/backend.h"

#include <memory>

namespace backend {

// Opens the window; null when SDL cannot open a display someone can see.
std::unique_ptr<Backend> make_sdl_backend(int width, int height, Fit fit);

} // namespace backend
