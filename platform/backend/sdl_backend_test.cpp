#include "platform/backend/backend.h"
#include "platform/backend/screen_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Where the 640 x 480 screen shows in windows of several sizes, and which screen pixel a window point
// falls on there: the pointer must land on the same screen pixel the user sees under it.
TEST(ScreenFit, ScreenKeepsItsShapeAndPointsMapToThePixelsShownUnderThem)
{
    struct Case {
        int out_w, out_h;
        backend::Fit fit;
        int x, y, w, h;
        bool filtered;
        int wx, wy; // a window point
        int sx, sy; // the screen pixel under it
    };
    using backend::Fit;
    const Case cases[] = {
        { 640, 480, Fit::Smooth, 0, 0, 640, 480, false, 639, 479, 639, 479 },
        { 1280, 960, Fit::Smooth, 0, 0, 1280, 960, false, 641, 481, 320, 240 },  // scale 2
        { 1280, 960, Fit::Smooth, 0, 0, 1280, 960, false, 1279, 959, 639, 479 }, // bottom right reachable
        { 1920, 1080, Fit::Smooth, 240, 0, 1440, 1080, true, 960, 540, 320, 240 },
        { 1920, 1080, Fit::Whole, 320, 60, 1280, 960, false, 321, 61, 0, 0 },
        { 1920, 1080, Fit::Sharp, 240, 0, 1440, 1080, false, 1679, 1079, 639, 479 },
        { 1920, 1080, Fit::Smooth, 240, 0, 1440, 1080, true, 100, 500, 0, 222 }, // on the bar: the edge
        { 320, 240, Fit::Whole, 0, 0, 320, 240, false, 160, 120, 320, 240 },     // smaller than the screen
        { 1000, 2000, Fit::Smooth, 0, 625, 1000, 750, true, 500, 1000, 320, 240 },
    };
    for (const Case& c : cases) {
        backend::FitRect r = backend::fit_screen(c.out_w, c.out_h, 640, 480, c.fit);
        SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + " fit " + std::to_string(int(c.fit)));
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.width, c.w);
        EXPECT_EQ(r.height, c.h);
        EXPECT_EQ(r.filtered, c.filtered);
        int sx = -1, sy = -1;
        backend::window_to_screen(r, 640, 480, c.wx, c.wy, sx, sy);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
    }
    EXPECT_EQ(backend::fit_from_name("WHOLE"), backend::Fit::Whole);
    EXPECT_EQ(backend::fit_from_name("sharp"), backend::Fit::Sharp);
    EXPECT_EQ(backend::fit_from_name("bogus"), backend::Fit::Smooth);
}

// Without a display the SDL library falls back to a driver that shows nothing; a window there would
// wait for input for ever. The backend refuses, so the window manager takes the headless screen.
TEST(SdlBackend, NoDisplayGivesNoBackendInsteadOfAnInvisibleWindow)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(backend::make_backend(backend::BackendKind::Sdl, 640, 480), nullptr);
}

} // namespace
