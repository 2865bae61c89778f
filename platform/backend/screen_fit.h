// Where the screen shows inside a window of any size, and which screen pixel a point of the window
// falls on. The screen keeps its shape: it is centred, with bars beside or below it where the window's
// shape differs.
//
// Fits (the profile's [Screen] Scaling):
// - Whole: the largest whole factor that fits (at least 1), so every screen pixel is a sharp square;
//   a window smaller than the screen shows it shrunk.
// - Smooth (the default): as large as the window allows; a whole factor stays sharp, other sizes are
//   filtered smoothly.
// - Sharp: as large as the window allows, every pixel the nearest screen pixel.
#pragma once

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace backend {

enum class Fit : uint8_t { Whole, Smooth, Sharp };

struct FitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool filtered = false; // drawn with smooth filtering (not a whole factor)
};

// The profile's name of a fit ("whole", "smooth", "sharp", any case); Smooth for anything else.
Fit fit_from_name(const char* name);

// The screen's rectangle in a window of out_w x out_h pixels.
FitRect fit_screen(int out_w, int out_h, int screen_w, int screen_h, Fit fit);

// The screen pixel under a window point, clamped to the screen when the point lies on a bar.
void window_to_screen(const FitRect& r, int screen_w, int screen_h, int wx, int wy, int& sx, int& sy);

// Writes a frame as a window of out_w x out_h shows it (black bars, the frame in r) as a PNG file.
bool save_fitted(cairo_surface_t* frame, int out_w, int out_h, const FitRect& r, const char* path);

} // namespace backend
