#include "shell/window_procedures.h"

#include "platform/user/user.h"
#include "shell/window_data_format.h"

namespace {

// A new window starts with no cards, no event link, no handler table, no flags and no record.
void clear_window_data(HWND hwnd)
{
    for (int16_t offset = 0; offset < shell::window_data::kSize; offset += 2)
        SetWindowWord(hwnd, offset, 0);
}

} // namespace

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        clear_window_data(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT ECSBWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        clear_window_data(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
