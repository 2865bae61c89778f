// The "STATIC" class: text (left, centred, right, without word wrap, simple), filled and framed
// rectangles in black, grey and white, and icons. Statics take no input; in dialogs they give the
// access key of the control that follows them.
#include "platform/user/controls_internal.h"

using namespace controls;

namespace {

ControlStore<HICON>& icons()
{
    static ControlStore<HICON> store;
    return store;
}

HICON icon_of_text(HWND hwnd)
{
    // An icon static names its icon in its text: a number ("#32513" or the number itself) of the
    // system's icons, or an icon resource of the instance.
    std::string text = window_text(hwnd);
    if (text.empty())
        return 0;
    const char* digits = text[0] == '#' ? text.c_str() + 1 : text.c_str();
    char* end = nullptr;
    unsigned long id = std::strtoul(digits, &end, 10);
    if (end && *end == 0 && id > 0 && id <= 0xFFFF)
        return LoadIcon(static_cast<HINSTANCE>(0), static_cast<UINT>(id));
    return LoadIcon(GetWindowInstance(hwnd), text.c_str());
}

void paint(HWND hwnd, HDC hdc)
{
    DWORD style = window_style(hwnd);
    DWORD kind = style & SS_TYPEMASK;
    RECT r;
    GetClientRect(hwnd, &r);
    switch (kind) {
    case SS_BLACKRECT: fill_colour(hdc, r, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: fill_colour(hdc, r, COLOR_BACKGROUND); return;
    case SS_WHITERECT: fill_colour(hdc, r, COLOR_WINDOW); return;
    case SS_BLACKFRAME: frame_colour(hdc, r, GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: frame_colour(hdc, r, GetSysColor(COLOR_BACKGROUND)); return;
    case SS_WHITEFRAME: frame_colour(hdc, r, GetSysColor(COLOR_WINDOW)); return;
    case SS_ICON: {
        HBRUSH bg = control_colours(hwnd, hdc, CTLCOLOR_STATIC);
        if (bg)
            FillRect(hdc, &r, bg);
        HICON icon = icons().of(hwnd);
        if (icon)
            DrawIcon(hdc, 0, 0, icon);
        return;
    }
    default: break;
    }
    HBRUSH bg = control_colours(hwnd, hdc, CTLCOLOR_STATIC);
    if (bg)
        FillRect(hdc, &r, bg);
    UINT format = 0;
    switch (kind) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format = DT_LEFT | DT_SINGLELINE; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    format |= DT_EXPANDTABS;
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    SetBkMode(hdc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    std::string text = window_text(hwnd);
    DrawText(hdc, text.c_str(), -1, &r, format);
    SelectObject(hdc, old);
}

LRESULT static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT font_result = 0;
    if (font_message(hwnd, message, wParam, lParam, font_result))
        return font_result;
    DWORD kind = window_style(hwnd) & SS_TYPEMASK;
    switch (message) {
    case WM_CREATE:
        // A hollow frame may surround other controls; it must not hide them.
        if (kind == SS_BLACKFRAME || kind == SS_GRAYFRAME || kind == SS_WHITEFRAME)
            SetWindowLong(hwnd, GWL_EXSTYLE, GetWindowLong(hwnd, GWL_EXSTYLE) | static_cast<LPARAM>(WS_EX_TRANSPARENT));
        if (kind == SS_ICON) {
            icons().of(hwnd) = icon_of_text(hwnd);
            // An icon static takes the icon's size.
            SetWindowPos(hwnd, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_NCDESTROY: icons().forget(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        paint(hwnd, hdc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        if (kind == SS_ICON)
            icons().of(hwnd) = icon_of_text(hwnd);
        InvalidateRect(hwnd, nullptr, 1);
        return r;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, 1); return 0;
    case STM_SETICON: {
        HICON& icon = icons().of(hwnd);
        HICON old = icon;
        icon = static_cast<HICON>(wParam);
        InvalidateRect(hwnd, nullptr, 1);
        return old;
    }
    case STM_GETICON: return icons().of(hwnd);
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

namespace controls {
WNDPROC static_window_proc() { return static_proc; }
} // namespace controls
