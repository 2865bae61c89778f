/*
 * Registers two window classes and opens the demo's two top-level windows, the main one holding
 * three coloured child windows. main_proc ends the message loop when a window of its class is
 * destroyed. swatch_proc paints each child from the colour that swatch() stores in the child's
 * first window word. Both classes are registered before any window is created.
 */
#include "tools/window_demo/demo_windows.h"

#include "platform/gdi/gdi.h"

namespace demo {

namespace {

LRESULT main_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both top-level windows use this procedure, so destroying either one posts the quit message.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A child painted in the colour kept in its first window word, with its window text in the middle;
// clicking it gives it the focus, which it shows with a caret.
LRESULT swatch_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        // This reads the four bytes reserved by cbWndExtra = 4, where swatch() writes the colour
        // just after creating the child.
        COLORREF colour = static_cast<COLORREF>(GetWindowLong(hwnd, 0));
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        char text[64];
        // Text longer than 63 characters is cut so that it fits the buffer together with its
        // terminator.
        GetWindowText(hwnd, text, sizeof(text));
        // The label leaves the fill behind it unpainted.
        SetBkMode(dc, TRANSPARENT);
        DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_SETFOCUS:
        // The caret is 2 pixels wide and 14 high, placed at (6, 6) in the child's client area.
        CreateCaret(hwnd, 0, 2, 14);
        SetCaretPos(6, 6);
        ShowCaret(hwnd);
        return 0;
    case WM_KILLFOCUS: DestroyCaret(); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

HWND swatch(HWND parent, UINT id, const char* text, int16_t x, int16_t y, COLORREF colour, DWORD style)
{
    // Every swatch is 120 by 60 pixels, so the demo's children sit at (10, 10), (150, 10) and (10,
    // 90) without overlapping.
    HWND h = CreateWindow(
        "DemoSwatch", text, WS_CHILD | WS_VISIBLE | style, x, y, 120, 60, parent, static_cast<HMENU>(id), 0, nullptr);
    SetWindowLong(h, 0, static_cast<LPARAM>(colour));
    InvalidateRect(h, nullptr, 1);
    return h;
}

} // namespace

DemoWindows open_demo_windows()
{
    WNDCLASS wc {};
    wc.lpfnWndProc = main_proc;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.lpszClassName = "DemoMain";
    RegisterClass(&wc);
    // The second class reuses wc, so it keeps the first class's background brush and icon; only
    // the fields set below change.
    wc.lpfnWndProc = swatch_proc;
    wc.style = CS_DBLCLKS;
    wc.cbWndExtra = 4;
    wc.hCursor = LoadCursor(0, IDC_IBEAM);
    wc.lpszClassName = "DemoSwatch";
    RegisterClass(&wc);

    DemoWindows w;
    w.side = CreateWindow(
        "DemoMain", "Second window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 260, 180, 0, 0, 0, nullptr);
    w.main = CreateWindow(
        "DemoMain", "Window demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 40, 320, 260, 0, 0, 0, nullptr);
    swatch(w.main, 1, "red", 10, 10, RGB(255, 96, 96), 0);
    swatch(w.main, 2, "green", 150, 10, RGB(96, 200, 96), WS_BORDER);
    swatch(w.main, 3, "blue", 10, 90, RGB(96, 128, 255), WS_BORDER);
    // The side window is created first and the main one second, and then the main one is made
    // active.
    SetActiveWindow(w.main);
    return w;
}

} // namespace demo
