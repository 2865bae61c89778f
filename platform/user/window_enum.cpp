// Enumerating windows: the top-level windows in stacking order, the descendants of a window in child
// order (each child followed by its own descendants), and finding a window by class and title.
#include "platform/user/window_internal.h"

#include <strings.h>

namespace user {

namespace {

bool enum_children(HWND parent, WNDENUMPROC proc, LPARAM data)
{
    Window* p = find_window(parent);
    if (!p)
        return true;
    // A copy: the callback may create or destroy windows.
    std::vector<HWND> children = p->children;
    for (HWND h : children) {
        if (!find_window(h))
            continue;
        if (!proc(h, data))
            return false;
        if (!enum_children(h, proc, data))
            return false;
    }
    return true;
}

} // namespace

} // namespace user

using namespace user;

BOOL EnumWindows(WNDENUMPROC proc, LPARAM data)
{
    if (!proc)
        return 0;
    Window* d = find_window(state().desktop);
    if (!d)
        return 1;
    std::vector<HWND> tops = d->children;
    for (HWND h : tops)
        if (find_window(h) && !proc(h, data))
            return 0;
    return 1;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data)
{
    if (!proc || !find_window(parent))
        return 0;
    return enum_children(parent, proc, data) ? 1 : 0;
}

HWND FindWindow(const char* class_name, const char* title)
{
    Window* d = find_window(state().desktop);
    if (!d)
        return 0;
    for (HWND h : d->children) {
        Window* w = find_window(h);
        if (!w)
            continue;
        if (class_name && strcasecmp(w->cls->name.c_str(), class_name) != 0)
            continue;
        if (title && w->text != title)
            continue;
        return h;
    }
    return 0;
}
