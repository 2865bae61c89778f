/*
 * Registers the program's three window classes from one WNDCLASS, changing only the fields that
 * differ each time, so the order matters: the card class inherits the main class's style,
 * procedure and window bytes, and the variant inherits the card class's icon and white brush but
 * takes ECSBWNDPROC.
 */
#include "shell/window_classes.h"

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "shell/window_data_format.h"
#include "shell/window_procedures.h"

namespace shell {

namespace {

constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;

HICON main_window_icon(HINSTANCE instance)
{
    HICON icon = kProgramIcon ? LoadIcon(instance, kProgramIcon) : HICON { 0 };
    // A module without an icon resource of that number still gets an icon in its frame.
    return icon ? icon : LoadIcon(0, IDI_APPLICATION);
}

} // namespace

bool register_window_classes(HINSTANCE instance)
{
    WNDCLASS wc {};
    wc.style = kClassStyle;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.cbClsExtra = 0;
    // All three classes reserve the same extra bytes, so the window-data offsets hold for each.
    wc.cbWndExtra = window_data::kSize;
    wc.hInstance = instance;
    wc.hIcon = main_window_icon(instance);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // System colour indices are passed as brushes plus one.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kMainClass;
    if (!RegisterClass(&wc))
        return false;

    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kCardClass;
    if (!RegisterClass(&wc))
        return false;

    wc.lpfnWndProc = ECSBWNDPROC;
    wc.lpszClassName = kVariantClass;
    return RegisterClass(&wc) != 0;
}

} // namespace shell
