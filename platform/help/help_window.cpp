/*
 * Shows a help page's text in a plain scrolling window. One static HelpWindow holds the window,
 * its page and the index of the line at the top. show_in_help_window creates or reuses the window,
 * stores the page and calls scroll_to, which clamps the top line, updates the scroll bar and
 * invalidates so that paint redraws from that line. Scroll messages and keys lead to scroll_to as
 * well. Destroying the window, through Escape, close_help_window or anything else, resets the
 * shared state.
 */
#include "platform/help/help_window.h"

#include "platform/gdi/gdi.h"
#include "platform/help/help.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"

#include <algorithm>

namespace help {

namespace {

constexpr char kClass[] = "DravikHelpPage";
constexpr int16_t kMargin = 8;

struct HelpWindow {
    HWND hwnd = 0;
    PageText page;
    size_t top = 0;
};

HelpWindow& state()
{
    static HelpWindow window;
    return window;
}

int16_t line_height(HWND hwnd)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // The height is at least 1, so visible_lines never divides by zero.
    return static_cast<int16_t>(std::max<int>(tm.tmHeight + tm.tmExternalLeading, 1));
}

size_t visible_lines(HWND hwnd)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    // For example, a client area 400 tall with line height 16 gives (400 - 16) / 16 = 24 lines.
    return static_cast<size_t>(std::max(1, (client.bottom - 2 * kMargin) / line_height(hwnd)));
}

// Any line can come to the top, so that an anchor near the end of the page still heads the window.
void scroll_to(HWND hwnd, long top)
{
    HelpWindow& w = state();
    long last = w.page.lines.empty() ? 0 : static_cast<long>(w.page.lines.size()) - 1;
    // With 100 lines, a top of 150 clamps to 99, and an empty page clamps to 0.
    w.top = static_cast<size_t>(std::clamp(top, 0L, last));
    // Scroll values are int16_t, so the range and position stop at 32767.
    SetScrollRange(hwnd, SB_VERT, 0, static_cast<int16_t>(std::min(last, 32767L)), 0);
    SetScrollPos(hwnd, SB_VERT, static_cast<int16_t>(std::min<size_t>(w.top, 32767)), 1);
    InvalidateRect(hwnd, nullptr, 1);
}

void paint(HWND hwnd)
{
    const HelpWindow& w = state();
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(hwnd, &ps);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(dc, TRANSPARENT);
    int16_t height = line_height(hwnd);
    RECT client {};
    GetClientRect(hwnd, &client);
    int y = kMargin;
    // Headings are searched in ascending order: lower_bound finds the first heading at or after
    // the top line, and the iterator advances as lines are drawn.
    auto heading = std::lower_bound(w.page.headings.begin(), w.page.headings.end(), w.top);
    // Drawing stops once a line would start below the client area.
    for (size_t i = w.top; i < w.page.lines.size() && y < client.bottom; ++i, y += height) {
        // Headings stand out in the bold system font.
        bool is_heading = heading != w.page.headings.end() && *heading == i;
        if (is_heading)
            ++heading;
        SelectObject(dc, GetStockObject(is_heading ? SYSTEM_FONT : ANSI_VAR_FONT));
        const std::string& line = w.page.lines[i];
        TextOut(dc, kMargin, static_cast<int16_t>(y), line.c_str(), static_cast<int16_t>(line.size()));
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

void on_scroll(HWND hwnd, WPARAM code, LPARAM lParam)
{
    long top = static_cast<long>(state().top);
    long page = static_cast<long>(visible_lines(hwnd));
    switch (code) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBPOSITION:
    // The thumb's position comes in the low word of lParam.
    case SB_THUMBTRACK: top = LOWORD(static_cast<uint32_t>(lParam)); break;
    case SB_TOP: top = 0; break;
    // The line count is past the end; scroll_to clamps it to the last line.
    case SB_BOTTOM: top = static_cast<long>(state().page.lines.size()); break;
    default: return;
    }
    scroll_to(hwnd, top);
}

// Keys move through the page as the scroll bar does; Escape closes the window.
bool on_key(HWND hwnd, WPARAM key)
{
    static constexpr std::pair<uint8_t, WPARAM> kKeys[] = { { VK_UP, SB_LINEUP }, { VK_DOWN, SB_LINEDOWN },
        { VK_PRIOR, SB_PAGEUP }, { VK_NEXT, SB_PAGEDOWN }, { VK_HOME, SB_TOP }, { VK_END, SB_BOTTOM } };
    if (key == VK_ESCAPE) {
        DestroyWindow(hwnd);
        return true;
    }
    for (auto [vk, code] : kKeys)
        if (key == vk) {
            on_scroll(hwnd, code, 0);
            return true;
        }
    return false;
}

LRESULT help_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: paint(hwnd); return 0;
    case WM_VSCROLL: on_scroll(hwnd, wParam, lParam); return 0;
    case WM_KEYDOWN:
        if (on_key(hwnd, wParam))
            return 0;
        break;
    case WM_DESTROY:
        // The state is reset only for its own window, so destroying some other window of this
        // class leaves it alone.
        if (state().hwnd == hwnd)
            state() = HelpWindow {};
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool register_class()
{
    WNDCLASS existing {};
    // The class is registered once; later windows reuse it.
    if (GetClassInfo(0, kClass, &existing))
        return true;
    WNDCLASS wc {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = help_window_proc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    // By the Windows convention, a system colour index plus 1 serves as the background brush.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClass;
    return RegisterClass(&wc) != 0;
}

} // namespace

HWND show_in_help_window(PageText page, size_t top)
{
    HelpWindow& w = state();
    if (!w.hwnd || !IsWindow(w.hwnd)) {
        if (!register_class())
            return 0;
        // The window is 560 by 420, made smaller on a smaller screen.
        int16_t width = static_cast<int16_t>(std::min<int>(560, GetSystemMetrics(SM_CXSCREEN)));
        int16_t height = static_cast<int16_t>(std::min<int>(420, GetSystemMetrics(SM_CYSCREEN)));
        std::string title = page.title.empty() ? std::string("Help") : page.title;
        HWND hwnd = CreateWindow(kClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT, CW_USEDEFAULT,
            width, height, 0, 0, 0, nullptr);
        if (!hwnd)
            return 0;
        w.hwnd = hwnd;
    } else if (!page.title.empty()) {
        SetWindowText(w.hwnd, page.title.c_str());
    }
    // The page must be stored before scroll_to, which clamps against its lines.
    w.page = std::move(page);
    scroll_to(w.hwnd, static_cast<long>(top));
    ShowWindow(w.hwnd, SW_SHOWNORMAL);
    BringWindowToTop(w.hwnd);
    SetActiveWindow(w.hwnd);
    UpdateWindow(w.hwnd);
    return w.hwnd;
}

void close_help_window()
{
    if (state().hwnd && IsWindow(state().hwnd))
        DestroyWindow(state().hwnd);
    // The state is reset even when the window is already gone.
    state() = HelpWindow {};
}

// Gives 0 while no window is open.
size_t help_window_top() { return state().hwnd ? state().top : 0; }

HWND help_window() { return state().hwnd && IsWindow(state().hwnd) ? state().hwnd : HWND { 0 }; }

} // namespace help
