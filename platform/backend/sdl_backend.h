// The SDL2 window: shows the screen surface, scaled by a whole factor when the display has room, and
// turns SDL's keyboard and mouse events into device events.
#pragma once

#include "platform/backend/backend.h"

#include <memory>

namespace backend {

// Opens the window; null when SDL cannot open a display.
std::unique_ptr<Backend> make_sdl_backend(int width, int height);

} // namespace backend
