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

// Presses keys through the X server's test extension as a hand on the keyboard would, under the
// keyboard layout the X server has: each chord names X key symbols ("Shift_L+2", "dead_circumflex",
// "ISO_Level3_Shift+e"), pressed in order and released in reverse. The keys go to the window under the
// pointer, which moves to the display's centre first. False when the extension is not there or a symbol is on no key of
// the layout.
bool press_x_keys(const char* const* chords, int count);

} // namespace screen_check
