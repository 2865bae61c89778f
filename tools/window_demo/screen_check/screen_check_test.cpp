#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

bool have_program(const char* name)
{
    std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

uint32_t pixel(cairo_surface_t* s, int x, int y)
{
    const uint8_t* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
}

// Shows the demonstration's windows in the SDL window under a virtual X server, grabs the X display and
// finds the active caption's navy and the inactive caption's white where the window manager put them.
TEST(SdlBackend, CaptionColoursShowOnTheXDisplay)
{
#ifndef DRAVIK_SCREEN_CHECK
    GTEST_SKIP() << "the screen check program was not built (no X11 development files)";
#else
    if (!have_program("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed";
    std::string dir = ::testing::TempDir();
    std::string png = dir + "sdl_screen.png";
    std::string report = dir + "sdl_screen.txt";
    std::string command = std::string("xvfb-run -a -s '-screen 0 800x600x24' ") + DRAVIK_SCREEN_CHECK + " " + png
        + " > " + report + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::map<std::string, std::pair<int, int>> at;
    std::ifstream in(report);
    std::string name;
    int x = 0, y = 0;
    while (in >> name >> x >> y)
        at[name] = { x, y };
    ASSERT_TRUE(at.count("active") && at.count("inactive") && at.count("screen"));

    cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
    int width = cairo_image_surface_get_width(shot);
    int height = cairo_image_surface_get_height(shot);
    // The SDL window shows the screen at a whole scale; its first desktop-coloured pixel is its corner.
    const uint32_t desktop = 0x008080;
    int ox = -1, oy = -1;
    for (int yy = 0; yy < height && ox < 0; ++yy)
        for (int xx = 0; xx < width; ++xx)
            if (pixel(shot, xx, yy) == desktop) {
                ox = xx;
                oy = yy;
                break;
            }
    ASSERT_GE(ox, 0) << "no desktop colour on the X display";
    int screen_w = at["screen"].first;
    int scale = 1;
    while (ox + screen_w * (scale + 1) <= width && pixel(shot, ox + screen_w * (scale + 1) - 1, oy) == desktop)
        ++scale;
    auto shown = [&](const std::pair<int, int>& p) { return pixel(shot, ox + p.first * scale, oy + p.second * scale); };
    EXPECT_EQ(shown(at["active"]), 0x000080u);
    EXPECT_EQ(shown(at["inactive"]), 0xFFFFFFu);
    cairo_surface_destroy(shot);
    std::remove(png.c_str());
    std::remove(report.c_str());
#endif
}

// A click through the X server at a known point of the screen, on a display small enough for scale 1
// and on a large one where the window opens at scale 2: the window manager must see the pointer on the
// point shown under it, and the click must activate the window there.
TEST(SdlBackend, ClicksLandOnThePointShownAtEveryScale)
{
#ifndef DRAVIK_SCREEN_CHECK
    GTEST_SKIP() << "the screen check program was not built (no X11 development files)";
#else
    if (!have_program("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed";
    for (const char* display : { "800x600x24", "1920x1080x24" }) {
        SCOPED_TRACE(display);
        std::string dir = ::testing::TempDir();
        std::string png = dir + "sdl_click.png";
        std::string report = dir + "sdl_click.txt";
        std::string command = std::string("xvfb-run -a -s '-screen 0 ") + display + "' " + DRAVIK_SCREEN_CHECK + " "
            + png + " --click > " + report + " 2>/dev/null";
        int status = std::system(command.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 6)
            GTEST_SKIP() << "the X server's test extension is not installed";
        ASSERT_EQ(status, 0);
        std::map<std::string, std::pair<int, int>> at;
        std::ifstream in(report);
        std::string name;
        int x = 0, y = 0;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            if (words >> name >> x) {
                y = 0;
                words >> y;
                at[name] = { x, y };
            }
        }
        ASSERT_TRUE(at.count("pointer") && at.count("clicked") && at.count("activated"));
        EXPECT_EQ(at["pointer"], at["clicked"]);
        EXPECT_EQ(at["activated"].first, 1);
        std::remove(png.c_str());
        std::remove(report.c_str());
    }
#endif
}

// Asked to end (SIGTERM, as a session's end or a task manager asks) while it waits on an idle screen,
// the program closes its windows and ends well within a second.
TEST(SdlBackend, TerminationEndsAnIdleProgramWithinASecond)
{
#ifndef DRAVIK_SCREEN_CHECK
    GTEST_SKIP() << "the screen check program was not built (no X11 development files)";
#else
    if (!have_program("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed";
    std::string report = ::testing::TempDir() + "sdl_term.txt";
    // The program waits; once it says it is ready, SIGTERM; the shell reports the exit status and how
    // many milliseconds the end took.
    std::string script = std::string(DRAVIK_SCREEN_CHECK) + " /dev/null --wait > " + report
        + ".out 2>/dev/null & p=$!; for i in $(seq 1 100); do grep -q ready " + report
        + ".out 2>/dev/null && break; sleep 0.1; done; sleep 0.5; t0=$(date +%s%N); kill -TERM $p; wait $p; "
          "s=$?; t1=$(date +%s%N); echo $s $(( (t1 - t0) / 1000000 ))";
    std::string command = "xvfb-run -a -s '-screen 0 800x600x24' sh -c '" + script + "' > " + report;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(report);
    int status = -1, ms = -1;
    in >> status >> ms;
    EXPECT_EQ(status, 0) << "ended through its own message loop";
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 1000);
    std::remove(report.c_str());
    std::remove((report + ".out").c_str());
#endif
}

// Keys pressed through the X server with a German keyboard layout: the window gets each character the
// layout prints once, with the scan code of its key (o-umlaut, z at the place of the US y, the double
// quote of Shift+2, e-circumflex from the dead key, the euro sign of AltGr+E), and Ctrl+C is the
// control code of the C printed on the key, whose key-down keeps scan code 46.
TEST(SdlBackend, GermanKeyboardTypesItsOwnCharactersOnce)
{
#ifndef DRAVIK_SCREEN_CHECK
    GTEST_SKIP() << "the screen check program was not built (no X11 development files)";
#else
    if (!have_program("xvfb-run") || !have_program("setxkbmap"))
        GTEST_SKIP() << "xvfb-run or setxkbmap is not installed";
    std::string report = ::testing::TempDir() + "sdl_type.txt";
    // The server must keep the layout when setxkbmap disconnects, hence -noreset; a key the program
    // mistook for another could leave it in a menu waiting for more, hence the time limit.
    std::string command
        = std::string("timeout 60 xvfb-run -a -s '-noreset -screen 0 800x600x24' sh -c 'setxkbmap de && ")
        + DRAVIK_SCREEN_CHECK + " /dev/null --type' > " + report + " 2>/dev/null";
    int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 7)
        GTEST_SKIP() << "the X server's test extension is not installed";
    ASSERT_EQ(status, 0);
    std::ifstream in(report);
    std::string typed, line;
    while (std::getline(in, line))
        typed += (typed.empty() ? "" : ", ") + line;
    EXPECT_EQ(typed, "char f6 27, char 7a 15, char 22 03, char ea 12, char 80 12, keydown 43 2e, char 03 2e");
    std::remove(report.c_str());
#endif
}

} // namespace
