// The sample card program run as a user runs it: the real program, started from its file, with a
// recorded input script of keys and clicks; the test reads the record of the card's variables that
// the program writes when it ends. Headless, and on a virtual X server through the SDL window.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct SampleRun {
    int status = -1;
    std::string record;
    fs::path dir;
};

bool have_program(const char* name)
{
    std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Runs the program in a folder of its own (where the script's screenshots land) with the script.
SampleRun run_sample(const std::string& script, const std::string& screen)
{
    SampleRun run;
    run.dir = fs::path(::testing::TempDir())
        / ("sample-card-" + screen + "-" + fs::path(script).stem().string() + "-" + std::to_string(::getpid()));
    fs::remove_all(run.dir);
    fs::create_directories(run.dir);
    std::string env = "DRAVIK_INPUT_SCRIPT='" + std::string(SAMPLE_CARD_SCRIPTS) + "/" + script + "' DRAVIK_WIN_INI='"
        + (run.dir / "win.ini").string() + "' SDL_AUDIODRIVER=dummy";
    std::string program = std::string("timeout 60 ") + SAMPLE_CARD_PROGRAM + " record.txt";
    std::string command = "cd '" + run.dir.string() + "' && ";
    // On the X server the host's display libraries keep allocations of their own until the process
    // ends; the sanitizer build's leak checker stays out there (the headless run is checked).
    if (screen == "x")
        command += "xvfb-run -a -s '-screen 0 800x600x24' env " + env
            + " ASAN_OPTIONS=detect_leaks=0 DRAVIK_BACKEND=sdl " + program;
    else
        command += "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " DRAVIK_BACKEND=headless " + program;
    command += " > output.txt 2>&1";
    run.status = std::system(command.c_str());
    std::ifstream in(run.dir / "record.txt");
    std::stringstream text;
    text << in.rdbuf();
    run.record = text.str();
    return run;
}

const char kOrdered[] = "ended=done\n"
                        "Name=Ann Lee\n"
                        "Name in capitals=ANN LEE\n"
                        "Tickets=3\n"
                        "Price=3.25\n"
                        "Total=9.75\n"
                        "Game=3\n"
                        "Extras=1\n"
                        "Lottery=1\n"
                        "DrawDay=1\n"
                        "AboutKey=0\n"; // closed by its button

const char kCleared[] = "ended=escape\n"
                        "Name=\n"
                        "Name in capitals=\n"
                        "Tickets=1\n"
                        "Price=2.50\n"
                        "Total=2.50\n"
                        "Game=2\n"
                        "Extras=0\n"
                        "Lottery=0\n"
                        "DrawDay=0\n"
                        "AboutKey=107\n"; // closed by the key k

// The picture a screenshot line saved: its size and the colour at a point.
struct Picture {
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return pixels.empty() ? 0 : pixels[static_cast<size_t>(y * width + x)]; }
    std::vector<uint32_t> pixels;
};

Picture read_png(const fs::path& path)
{
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        for (int y = 0; y < p.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
            for (int x = 0; x < p.width; ++x)
                p.pixels.push_back(row[x] & 0xFFFFFFu);
        }
    }
    cairo_surface_destroy(s);
    return p;
}

// What the order script's screenshot shows: the main window's navy caption, and the chosen lottery's
// highlighted row in the list box.
void expect_order_screen(const fs::path& png)
{
    Picture p = read_png(png);
    ASSERT_EQ(p.width, 640) << png;
    ASSERT_EQ(p.height, 480);
    EXPECT_EQ(p.at(100, 22), 0x000080u) << "the active caption";
    EXPECT_EQ(p.at(380, 152), 0x000080u) << "the chosen row of the list box";
    EXPECT_NE(p.at(380, 137), 0x000080u) << "the first row is no longer chosen";
}

TEST(SampleCard, RecordedInputReachesTheCardVariablesHeadless)
{
    struct Case {
        const char* script;
        const char* record;
    };
    const Case cases[] = { { "order.script", kOrdered }, { "clear.script", kCleared } };
    for (const Case& c : cases) {
        SampleRun run = run_sample(c.script, "headless");
        EXPECT_EQ(run.status, 0) << c.script;
        EXPECT_EQ(run.record, c.record) << c.script;
        if (c.record == kOrdered)
            expect_order_screen(run.dir / "order.png");
    }
}

TEST(SampleCard, RecordedInputReachesTheCardVariablesOnTheXServer)
{
    if (!have_program("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed";
    SampleRun run = run_sample("order.script", "x");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.record, kOrdered);
    expect_order_screen(run.dir / "order.png");
    EXPECT_TRUE(fs::exists(run.dir / "about.png"));
}

} // namespace
