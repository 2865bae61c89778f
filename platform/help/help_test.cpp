// The help service: the text a page shows in the help window of its own, the page and anchor that each
// help request names, the desktop's opener started without a command interpreter, and the window of its
// own opened at the context and closed by HELP_QUIT.
#include "platform/help/help.h"
#include "platform/help/help_window.h"
#include "platform/help/page_text.h"
#include "platform/kernel/modules.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST(HelpPageText, HeadingsParagraphsItemsAndEntitiesBecomeLines)
{
    // Entities in the title are decoded, style and script content is dropped, runs of blanks
    // collapse to one, and each block ends with a blank line. List items get a two-space indent
    // and a dash, with no blank line between items.
    help::PageText page = help::page_text("<!DOCTYPE html><html><head><title>Dravik &amp; help</title>"
                                          "<style>p { color: red }</style></head><body>"
                                          "<h1 id=\"context-32767\">Contents</h1>"
                                          "<p>Choose   a\n command &lt;F1&gt;.</p>"
                                          "<ul><li>Load</li><li>Save</li></ul>"
                                          "<h2 id='context-9'>Draws</h2><p>Enter&nbsp;the draw.</p>"
                                          "<script>var hidden = 1;</script></body></html>");
    EXPECT_EQ(page.title, "Dravik & help");
    std::vector<std::string> expected
        = { "Contents", "", "Choose a command <F1>.", "", "  - Load", "  - Save", "", "Draws", "", "Enter the draw." };
    EXPECT_EQ(page.lines, expected);
    EXPECT_EQ(page.anchors.at("context-32767"), 0u);
    EXPECT_EQ(page.anchors.at("context-9"), 7u);
    EXPECT_EQ(page.headings, (std::vector<size_t> { 0, 7 }));
}

TEST(HelpPageText, LongParagraphsWrapAtABlankAndAnchorsKeepTheirLine)
{
    // At width 13, "one two three" fills a line exactly. Inside the item, continuation lines are
    // indented four spaces to sit under its text, and the anchor takes the item's first line, 3.
    help::PageText page = help::page_text(
        "<p>one two three four five six</p><ul><li><a name=\"later\"></a>seven eight nine</li></ul>", 13);
    std::vector<std::string> expected = { "one two three", "four five six", "", "  - seven", "    eight", "    nine" };
    EXPECT_EQ(page.lines, expected);
    EXPECT_EQ(page.anchors.at("later"), 3u);
}

// A program directory of the test's own holding a help page.
class HelpFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test processes from sharing a directory; the recorder
        // takes the desktop's place, so no browser starts.
        m_dir = fs::temp_directory_path() / ("dravik_help_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        kernel::set_program_directory(m_dir.string());
        help::set_opener(&m_recorder);
    }
    void TearDown() override
    {
        // Clearing the opener and the program directory keeps later tests from seeing this
        // fixture's state.
        help::set_opener(nullptr);
        kernel::set_program_directory("");
        fs::remove_all(m_dir);
    }
    void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path m_dir;
    help::RecordingOpener m_recorder;
};

TEST_F(HelpFiles, AContextOpensThePageBesideTheProgramAtItsAnchor)
{
    write(m_dir / "Dravik.html", "<h1 id=\"context-9\">Draws</h1>");
    write(m_dir / "selvora.HTML", "<h1 id=\"context-7\">Games</h1>");
    std::string dir = fs::absolute(m_dir).string();

    EXPECT_EQ(WinHelp(0, "Dravik.hlp", HELP_CONTEXT, 9), 1);
    // The lookup ignores case and the Windows directory: SELVORA.HLP finds selvora.HTML, and the
    // URI keeps the name as found on disk. The anchor is added without checking that the page
    // holds it.
    EXPECT_EQ(WinHelp(0, "C:\\DRAVIK\\SELVORA.HLP", HELP_CONTEXT, 32767), 1);
    // HELP_INDEX opens the page at its top, so its URI has no fragment.
    EXPECT_EQ(WinHelp(0, "Dravik.hlp", HELP_INDEX, 0), 1);
    std::vector<std::string> expected = { "file://" + dir + "/Dravik.html#context-9",
        "file://" + dir + "/selvora.HTML#context-32767", "file://" + dir + "/Dravik.html" };
    EXPECT_EQ(m_recorder.uris(), expected);
}

TEST_F(HelpFiles, AMissingPageOrAnUnknownCommandOpensNothing)
{
    // A missing page, an empty file name and an unknown command all return 0 without reaching the
    // opener, even once the page exists.
    EXPECT_EQ(WinHelp(0, "Tamsica.hlp", HELP_CONTEXT, 7), 0);
    EXPECT_EQ(WinHelp(0, "", HELP_CONTEXT, 7), 0);
    write(m_dir / "Tamsica.html", "<p>x</p>");
    EXPECT_EQ(WinHelp(0, "Tamsica.hlp", 0x0105, 7), 0);
    EXPECT_TRUE(m_recorder.uris().empty());
}

TEST_F(HelpFiles, BlanksAndMarksInThePathAreEscapedInTheUri)
{
    fs::path odd = m_dir / "my help #1%";
    fs::create_directories(odd);
    write(odd / "Dravik.html", "<p>x</p>");
    kernel::set_program_directory(odd.string());
    EXPECT_EQ(WinHelp(0, "Dravik.hlp", HELP_CONTEXT, 12), 1);
    ASSERT_EQ(m_recorder.uris().size(), 1u);
    // A blank, '#' and '%' become %20, %23 and %25, so the '#' in the directory name cannot be
    // taken for the fragment.
    EXPECT_EQ(
        m_recorder.uris()[0], "file://" + fs::absolute(m_dir).string() + "/my%20help%20%231%25/Dravik.html#context-12");
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        // The old value is copied before setenv can replace it. m_had is kept apart so that a
        // variable that was unset is unset again rather than set to empty.
        m_had = std::getenv(name) != nullptr;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { m_had ? ::setenv(m_name, m_old.c_str(), 1) : ::unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

TEST_F(HelpFiles, TheDesktopOpenerGetsTheUriAsOneArgumentWithoutAShell)
{
    // A stand-in opener that writes down how many arguments it got and the first one.
    fs::path bin = m_dir / "bin";
    fs::create_directories(bin);
    fs::path log = m_dir / "opened.txt";
    // The script writes a temporary file and then renames it, so the test never reads a
    // half-written log.
    write(bin / "xdg-open",
        "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > '" + log.string() + ".tmp'\nmv '" + log.string() + ".tmp' '"
            + log.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // The script's directory comes first on PATH, so desktop_opener finds the script, and DISPLAY
    // passes the display check.
    ScopedEnv path("PATH", (bin.string() + ":/usr/bin:/bin").c_str());
    ScopedEnv display("DISPLAY", ":99");

    std::unique_ptr<help::Opener> opener = help::desktop_opener();
    ASSERT_NE(opener, nullptr);
    // Blanks, a semicolon and $(...) would be split or run by a shell; arriving intact as the only
    // argument shows that none interpreted them.
    const std::string uri = "file:///tmp/a b;$(touch x)/Dravik.html#context-7";
    ASSERT_TRUE(opener->open(uri));
    // Polls for up to 500 × 10 ms, or five seconds, because open returns without waiting for the
    // opener.
    for (int i = 0; i < 500 && !fs::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log);
    std::string count, first;
    std::getline(in, count);
    std::getline(in, first);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(first, uri);
}

// An opener that cannot be started.
class FailingOpener final : public help::Opener {
public:
    bool open(const std::string&) override { return false; }
};

TEST_F(HelpFiles, AnOpenerThatCannotStartLeavesThePageToTheWindowOfItsOwn)
{
    // The headless backend and a restarted user layer let windows be created without a display.
    backend::select_backend(backend::BackendKind::Headless);
    user::shutdown();
    user::start();
    FailingOpener failing;
    help::set_opener(&failing);
    write(m_dir / "Dravik.html", "<h1 id=\"context-32767\">Contents</h1><p>x</p><h2 id=\"context-19\">Config</h2>");
    EXPECT_EQ(WinHelp(0, "Dravik.hlp", HELP_CONTEXT, 19), 1);
    EXPECT_NE(help::help_window(), 0);
    EXPECT_EQ(help::help_window_top(), 4u);
    WinHelp(0, "Dravik.hlp", HELP_QUIT, 0);
    user::shutdown();
}

TEST_F(HelpFiles, NoOpenerWithoutTheProgramOrWithoutADisplay)
{
    fs::path bin = m_dir / "bin";
    fs::create_directories(bin);
    {
        // PATH names only the empty bin directory, so no xdg-open is found even with a display.
        ScopedEnv path("PATH", bin.c_str());
        ScopedEnv display("DISPLAY", ":99");
        EXPECT_EQ(help::desktop_opener(), nullptr);
    }
    write(bin / "xdg-open", "#!/bin/sh\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.c_str());
    // Now the program exists, but neither display variable is set.
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(help::desktop_opener(), nullptr);
}

TEST_F(HelpFiles, WithoutAnOpenerThePageShowsInAWindowOfItsOwnUntilHelpQuits)
{
    backend::select_backend(backend::BackendKind::Headless);
    user::shutdown();
    user::start();
    // With a null opener and no display variables, desktop_opener gives null, so the service uses
    // the window of its own.
    help::set_opener(nullptr);
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    std::ostringstream html;
    html << "<html><head><title>Dravik Help</title></head><body><h1 id=\"context-32767\">Contents</h1>";
    for (int i = 0; i < 40; ++i)
        html << "<p>Paragraph " << i << "</p>";
    html << "<h2 id=\"context-12\">Printing</h2><p>Print the bets.</p></body></html>";
    write(m_dir / "Dravik.html", html.str());

    ASSERT_EQ(WinHelp(0, "Dravik.hlp", HELP_CONTEXT, 12), 1);
    HWND window = help::help_window();
    ASSERT_NE(window, 0);
    EXPECT_TRUE(IsWindowVisible(window));
    char title[40] = {};
    GetWindowText(window, title, sizeof title);
    EXPECT_STREQ(title, "Dravik Help");
    help::PageText page = help::page_text(html.str());
    EXPECT_EQ(page.lines[help::help_window_top()], "Printing");
    EXPECT_EQ(GetScrollPos(window, SB_VERT), static_cast<int16_t>(help::help_window_top()));

    // Another context moves the same window.
    ASSERT_EQ(WinHelp(0, "Dravik.hlp", HELP_CONTEXT, 32767), 1);
    // A second request reuses the open window and only moves it to the new anchor.
    EXPECT_EQ(help::help_window(), window);
    EXPECT_EQ(help::help_window_top(), 0u);

    EXPECT_EQ(WinHelp(0, "Dravik.hlp", HELP_QUIT, 0), 1);
    EXPECT_EQ(help::help_window(), 0);
    EXPECT_FALSE(IsWindow(window));
    user::shutdown();
}

} // namespace
