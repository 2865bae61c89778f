// Reads the whole X display (the root window) into an ARGB32 image surface, so that a test can see
// what the SDL window really shows. Null when no X display can be opened.
#pragma once

typedef struct _cairo_surface cairo_surface_t;

namespace screen_check {

cairo_surface_t* grab_x_display();

} // namespace screen_check
