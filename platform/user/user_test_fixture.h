// A headless screen for each test and a window class whose procedure writes every message it gets into
// a log, so that tests can check which messages windows receive and in what order.
#pragma once

#include "platform/backend/headless.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace user_test {

// One record per message that reaches logging_proc, holding its four arguments as received; the
// handle is kept as a plain value, so records stay readable after the window is destroyed.
struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A function-local static, so logging_proc, which has no fixture to reach, and every test share
// one log; SetUp and TearDown clear it so each test starts empty.
inline std::vector<Logged>& message_log()
{
    static std::vector<Logged> log;
    return log;
}

// Per-window reactions a test can add: return true when the message was handled, with its result.
using Reaction = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
// Looked up by handle on each message and cleared with the log in SetUp and TearDown, so a
// reaction never outlives its test.
inline std::map<HWND, Reaction>& reactions()
{
    static std::map<HWND, Reaction> r;
    return r;
}

inline LRESULT logging_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logging comes first, so messages that a reaction handles still show up in the log and in
    // trace.
    message_log().push_back({ hwnd, message, wParam, lParam });
    auto it = reactions().find(hwnd);
    if (it != reactions().end()) {
        LRESULT result = 0;
        if (it->second(hwnd, message, wParam, lParam, result))
            return result;
    }
    // Reached when the window has no reaction or its reaction returned false; any result the
    // reaction wrote is then ignored.
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Short names for trace; any message not listed prints "?", so two different unlisted messages
// look the same in a trace.
inline const char* message_name(UINT m)
{
    switch (m) {
    case WM_CREATE: return "CREATE";
    case WM_DESTROY: return "DESTROY";
    case WM_MOVE: return "MOVE";
    case WM_SIZE: return "SIZE";
    case WM_ACTIVATE: return "ACTIVATE";
    case WM_SETFOCUS: return "SETFOCUS";
    case WM_KILLFOCUS: return "KILLFOCUS";
    case WM_ENABLE: return "ENABLE";
    case WM_SETTEXT: return "SETTEXT";
    case WM_GETTEXT: return "GETTEXT";
    case WM_PAINT: return "PAINT";
    case WM_CLOSE: return "CLOSE";
    case WM_ERASEBKGND: return "ERASEBKGND";
    case WM_SHOWWINDOW: return "SHOWWINDOW";
    case WM_SETCURSOR: return "SETCURSOR";
    case WM_MOUSEACTIVATE: return "MOUSEACTIVATE";
    case WM_CHILDACTIVATE: return "CHILDACTIVATE";
    case WM_GETMINMAXINFO: return "GETMINMAXINFO";
    case WM_WINDOWPOSCHANGING: return "POSCHANGING";
    case WM_WINDOWPOSCHANGED: return "POSCHANGED";
    case WM_NCCREATE: return "NCCREATE";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_NCCALCSIZE: return "NCCALCSIZE";
    case WM_NCHITTEST: return "NCHITTEST";
    case WM_NCPAINT: return "NCPAINT";
    case WM_NCACTIVATE: return "NCACTIVATE";
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_KEYUP: return "KEYUP";
    case WM_CHAR: return "CHAR";
    case WM_SYSKEYDOWN: return "SYSKEYDOWN";
    case WM_SYSKEYUP: return "SYSKEYUP";
    case WM_SYSCHAR: return "SYSCHAR";
    case WM_TIMER: return "TIMER";
    case WM_MOUSEMOVE: return "MOUSEMOVE";
    case WM_LBUTTONDOWN: return "LBUTTONDOWN";
    case WM_LBUTTONUP: return "LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "LBUTTONDBLCLK";
    case WM_NCMOUSEMOVE: return "NCMOUSEMOVE";
    case WM_NCLBUTTONDOWN: return "NCLBUTTONDOWN";
    case WM_NCLBUTTONUP: return "NCLBUTTONUP";
    case WM_NCLBUTTONDBLCLK: return "NCLBUTTONDBLCLK";
    case WM_PARENTNOTIFY: return "PARENTNOTIFY";
    case WM_SYSCOLORCHANGE: return "SYSCOLORCHANGE";
    case WM_FONTCHANGE: return "FONTCHANGE";
    case WM_QUERYNEWPALETTE: return "QUERYNEWPALETTE";
    default: return "?";
    }
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // shutdown before start resets windows, classes and other state left by an earlier test;
        // the backend is chosen before start.
        backend::select_backend(backend::BackendKind::Headless);
        user::shutdown();
        user::start();
        m_screen = user::headless();
        // An ASSERT in SetUp stops this test before its body runs when no headless screen is
        // available.
        ASSERT_NE(m_screen, nullptr);
        message_log().clear();
        reactions().clear();
        // Two logging classes that differ only in CS_DBLCLKS, so tests can compare windows that do
        // and do not get double-click messages.
        register_class("LogWnd", 0);
        register_class("LogDblWnd", CS_DBLCLKS);
    }

    void TearDown() override
    {
        user::shutdown();
        message_log().clear();
        reactions().clear();
    }

    // extra defaults to 16 window bytes, so tests can use words at offsets 0 to 14 and longs at 0
    // to 12; a failed registration fails the test through ASSERT_TRUE.
    void register_class(const char* name, UINT style, int16_t extra = 16)
    {
        WNDCLASS wc {};
        wc.style = style;
        wc.lpfnWndProc = logging_proc;
        wc.cbWndExtra = extra;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.lpszClassName = name;
        ASSERT_TRUE(RegisterClass(&wc));
    }

    // The defaults give a visible overlapped window of 300 by 200 at 20,20 in the logging class,
    // with no parent.
    HWND top_level(const char* title = "Top", int16_t x = 20, int16_t y = 20, int16_t w = 300, int16_t h = 200,
        DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, const char* cls = "LogWnd")
    {
        return CreateWindow(cls, title, style, x, y, w, h, 0, 0, 0, nullptr);
    }

    HWND child(HWND parent, UINT id, int16_t x, int16_t y, int16_t w, int16_t h, DWORD style = WS_CHILD | WS_VISIBLE,
        const char* cls = "LogWnd")
    {
        // The id travels as the menu argument, which CreateWindowEx stores as the window's id for
        // GetDlgItem and GetDlgCtrlID.
        return CreateWindow(cls, "", style, x, y, w, h, parent, static_cast<HMENU>(id), 0, nullptr);
    }

    // The logged messages of the given windows, as "name MESSAGE", leaving out the ones a test does not
    // look at.
    std::vector<std::string> trace(const std::map<HWND, std::string>& names,
        const std::vector<UINT>& skip = { WM_NCHITTEST, WM_SETCURSOR, WM_GETTEXT, WM_MOUSEMOVE, WM_NCMOUSEMOVE }) const
    {
        // Keeps log order and drops windows missing from names; for example, with names {a:"edit"}
        // and a log of NCHITTEST then PAINT for a, the result is just "edit PAINT".
        std::vector<std::string> out;
        for (const Logged& l : message_log()) {
            auto it = names.find(l.hwnd);
            if (it == names.end())
                continue;
            if (std::find(skip.begin(), skip.end(), l.message) != skip.end())
                continue;
            out.push_back(it->second + " " + message_name(l.message));
        }
        return out;
    }

    // Every record for one window and message, in the order received, so tests can check their
    // wParam and lParam.
    std::vector<Logged> logged(HWND hwnd, UINT message) const
    {
        std::vector<Logged> out;
        for (const Logged& l : message_log())
            if (l.hwnd == hwnd && l.message == message)
                out.push_back(l);
        return out;
    }

    // Valid only after SetUp has passed its ASSERT_NE check.
    backend::HeadlessBackend& screen() { return *m_screen; }

private:
    backend::HeadlessBackend* m_screen = nullptr;
};

} // namespace user_test
