// Long cardfile work shows its progress over the caller's window on the headless screen, and lets the
// caller's window run meanwhile.
#include "routines/std/baslib.h"
#include "routines/std/maintenance_fixture.h"
#include "routines/std/progress_display.h"
#include "runtime/cardfile/screen_fixture.h"

#include "platform/backend/headless.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using baslib_test::kListCapacity;
using baslib_test::kTextListHeader;
using baslib_test::names_list;
using cardfile::ScreenCardfileTest;

// What the caller's window saw of the progress window each time its timer came through.
struct Seen {
    // Matched against the progress window's text by FindWindow, so it must equal the caption the
    // routine under test passes.
    const char* caption = "";
    std::set<std::string> texts;
    int timer_calls = 0;
    int widest_bar = 0;
    bool shot_taken = false;
};
// Global because the caller's window procedure has no other way to report what it saw. Each watch
// resets it before the work.
Seen g_seen;

LRESULT caller_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_TIMER)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ++g_seen.timer_calls;
    // "#32770" is the standard dialog window class. While the work has no progress window, or it
    // is hidden, the tick is only counted.
    HWND dialog = FindWindow("#32770", g_seen.caption);
    if (!dialog || !IsWindowVisible(dialog))
        return 0;
    char text[64] {};
    GetDlgItemText(dialog, baslib::kProgressText, text, sizeof text);
    g_seen.texts.insert(text);
    RECT bar {};
    GetClientRect(GetDlgItem(dialog, baslib::kProgressBar), &bar);
    g_seen.widest_bar = std::max<int>(g_seen.widest_bar, bar.right);
    const char* shot = std::getenv("DRAVIK_PROGRESS_SHOT");
    // An optional screenshot, taken once, after the bar has grown past 40 pixels, when the
    // environment variable names a file.
    if (shot && !g_seen.shot_taken && bar.right > 40) {
        UpdateWindow(dialog);
        user::headless()->save_png(shot);
        g_seen.shot_taken = true;
    }
    return 0;
}

class ProgressTest : public ScreenCardfileTest {
protected:
    void SetUp() override
    {
        ScreenCardfileTest::SetUp();
        WNDCLASS wc {};
        wc.lpfnWndProc = caller_proc;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "ProgressCaller";
        ASSERT_TRUE(RegisterClass(&wc));
        m_window = CreateWindow(
            "ProgressCaller", "Cards", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 480, 320, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0);
        h = new_handle();
        ASSERT_EQ(open(h, 1, "C:\\GAMES.CRD"), 1);
        // kShownFrom + 1000 cards makes 6000, above the threshold for the display. Numbers from (i
        // * 7919) % 6000 arrive out of order, so the sort has real work.
        for (uint32_t i = 0; i < baslib::ProgressDisplay::kShownFrom + 1000; ++i) {
            ASSERT_EQ(go(h, 4), 2);
            ASSERT_EQ(add(h, static_cast<int32_t>((i * 7919) % 6000), "card"), 1);
        }
        ASSERT_EQ(go(h, 3), 1);
    }
    // Runs the work with the caller's timer going every millisecond; what it saw.
    template<typename Work>
    Seen watch(const char* caption, Work work)
    {
        g_seen = {};
        g_seen.caption = caption;
        // The 1 ms timer's WM_TIMER reaches caller_proc only if the work lets messages run, so a
        // nonzero timer_calls shows that it does.
        SetTimer(m_window, 1, 1, nullptr);
        work();
        KillTimer(m_window, 1);
        Seen seen = g_seen;
        // Checked after the work returns: the display must be destroyed on leaving every routine.
        EXPECT_EQ(FindWindow("#32770", caption), 0) << "the progress window goes with the work";
        return seen;
    }
    HWND m_window = 0;
    void* h = nullptr;
};

TEST_F(ProgressTest, SortIndexAndCompactionShowHowFarTheyAre)
{
    uint8_t* keys = names_list({ "Num" });
    uint8_t status = 0;
    Seen sort = watch(
        "Sorting Cards", [&] { SORT_A_CARDFILE(h, kTextListHeader, kListCapacity, keys, 0, &status, m_window); });
    EXPECT_EQ(status, 1);
    char name[] = "NUM.IDX";
    Seen index = watch("Making the Index",
        [&] { INDEX_A_CARDFILE(h, kTextListHeader, kListCapacity, keys, 1, name, &status, m_window); });
    EXPECT_EQ(status, 1);
    Seen compact = watch("Compacting the Cardfile", [&] { COMPACT_A_CARDFILE(h, "C:\\GAMES.CRD", &status, m_window); });
    EXPECT_EQ(status, 1);
    for (const Seen* seen : { &sort, &index, &compact }) {
        SCOPED_TRACE(seen->caption);
        EXPECT_GT(seen->timer_calls, 0) << "the caller's window runs during the work";
        // The text tells the share done of all the cards; the bar fills along.
        bool part_way = false;
        for (const std::string& t : seen->texts) {
            // Must match the "%d%% of %lu cards done" text, with the count taken from the cards
            // rather than the steps.
            EXPECT_NE(t.find("% of 6000 cards done"), std::string::npos) << t;
            // atoi reads the leading percent and stops at the '%'.
            int percent = std::atoi(t.c_str());
            part_way = part_way || (percent > 0 && percent < 100);
        }
        // At least one text strictly between 0 and 100 percent proves that intermediate updates
        // were painted, not just the start and the end.
        EXPECT_TRUE(part_way);
        EXPECT_GT(seen->widest_bar, 0);
    }
    TAVDEALLOC(keys);
}

TEST_F(ProgressTest, NoWindowOrASmallCardfileShowsNothing)
{
    uint8_t* keys = names_list({ "Num" });
    uint8_t status = 0;
    // Owner 0: even 6000 cards show no display.
    Seen seen
        = watch("Sorting Cards", [&] { SORT_A_CARDFILE(h, kTextListHeader, kListCapacity, keys, 0, &status, 0); });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(seen.texts.empty());
    // A real owner but one card fewer than kShownFrom: no dialog is created.
    baslib::ProgressDisplay small(m_window, "Sorting Cards", baslib::ProgressDisplay::kShownFrom - 1, 100);
    EXPECT_EQ(small.window(), 0);
    TAVDEALLOC(keys);
}

} // namespace
