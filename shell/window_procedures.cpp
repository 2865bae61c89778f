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

LRESULT on_create(HWND hwnd)
{
    clear_window_data(hwnd);
    return 0;
}

} // namespace

// Each procedure only names the handler of a message. What a handler does is the run time's card-window
// work, called from here, so the program's procedures stay thin dispatchers.
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return on_create(hwnd);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT ECSBWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return on_create(hwnd);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
