// Reads the whole X display (the root window) into an ARGB32 image surface, so that a test can see
// what the SDL window really shows. Null when no X display can be opened.
//
#pragma once

typedef struct _cairo_surface cairo_surface_t;

namespace screen_check {

cairo_surface_t* grab_x_display();

// Moves the X pointer to a point of the display and clicks the left button there, as a user's hand
// would, through the X server's test extension (loaded at run time). False when it is not there.
bool click_x_display(int x, int y);

} // namespace screen_check
