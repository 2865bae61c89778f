// Window classes: registered by name (without regard to case) per instance, or globally.
#include "platform/ascii.h"
#include "platform/kernel/segments.h"
#include "platform/user/window_internal.h"

#include <cstring>

namespace user {

// Finds a class by name: the instance's own first, then a global one, then any (the system's own
// classes and those of the libraries are usable by every module here, as the run time expects).
WindowClass* find_class(const char* name, HINSTANCE instance)
{
    if (!name)
        return nullptr;
    State& s = state();
    WindowClass* any = nullptr;
    for (WindowClass& c : s.classes) {
        if (!ascii::equal_ignoring_case(c.name, name))
            continue;
        if (c.instance == instance)
            return &c;
        // A global match replaces any earlier candidate, and a later global one replaces an
        // earlier one; a non-global match is kept only while nothing else was found. Example:
        // searching for instance 3 with a non-global entry of instance 1 listed before a global
        // one of instance 2 yields the global one.
        if (c.style & CS_GLOBALCLASS)
            any = &c;
        else if (!any)
            any = &c;
    }
    return any;
}

} // namespace user

using namespace user;

BOOL RegisterClass(const WNDCLASS* wc)
{
    // A negative extra size is refused here because cbClsExtra sizes the extra bytes below and
    // would become a huge size_t.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0
        || wc->cbWndExtra < 0)
        return 0;
    State& s = state();
    // A name is taken when the same instance already has it or when the existing class is global;
    // another instance's non-global class of that name does not block it.
    for (WindowClass& c : s.classes)
        if (ascii::equal_ignoring_case(c.name, wc->lpszClassName)
            && (c.instance == wc->hInstance || (c.style & CS_GLOBALCLASS)))
            return 0;
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.cls_extra = wc->cbClsExtra;
    c.wnd_extra = wc->cbWndExtra;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    // A menu name of 0xFFFF or less is never read as a string, so menu_name stays empty for it.
    if (wc->lpszMenuName && reinterpret_cast<uintptr_t>(wc->lpszMenuName) > 0xFFFF)
        c.menu_name = wc->lpszMenuName;
    // The class extra bytes start zeroed; GetClassWord, GetClassLong and their setters read and
    // write them.
    c.extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    // A std::list keeps the other classes where they are, so the WindowClass pointers that windows
    // hold stay valid when a class is added.
    s.classes.push_back(std::move(c));
    return 1;
}

BOOL UnregisterClass(const char* class_name, HINSTANCE instance)
{
    if (!class_name)
        return 0;
    State& s = state();
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
        // Unlike find_class, only the exact instance matches, so a global class of another
        // instance is not removed.
        if (ascii::equal_ignoring_case(it->name, class_name) && it->instance == instance) {
            // Erasing a class that still has windows would leave their cls pointers dangling, so
            // it stays registered.
            if (it->windows > 0)
                return 0;
            s.classes.erase(it);
            return 1;
        }
    }
    return 0;
}

BOOL GetClassInfo(HINSTANCE instance, const char* class_name, WNDCLASS* out)
{
    // Through find_class this may report a class of another instance; hInstance then tells whose
    // it is.
    WindowClass* c = find_class(class_name, instance);
    if (!c || !out)
        return 0;
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->cls_extra;
    out->cbWndExtra = c->wnd_extra;
    out->hInstance = c->instance;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    // Both an unset menu name and one given as a number of 0xFFFF or less come back as null.
    out->lpszMenuName = c->menu_name.empty() ? nullptr : c->menu_name.c_str();
    // The strings point into the stored class and stay valid only while it stays registered.
    out->lpszClassName = c->name.c_str();
    return 1;
}

int16_t GetClassName(HWND hwnd, char* out, int16_t size)
{
    Window* w = find_window(hwnd);
    if (!w || !out || size <= 0)
        return 0;
    // At most size - 1 characters fit before the terminator. Example: "Button" with size 4 copies
    // "But" and returns 3; size 1 gives an empty string.
    size_t n = std::min(w->cls->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, w->cls->name.data(), n);
    out[n] = 0;
    return static_cast<int16_t>(n);
}

namespace {

bool extra_in_range(const WindowClass& c, int16_t index, size_t width)
{
    // Example: with 8 extra bytes, a 4-byte read at index 4 ends at 8 and is allowed, while index
    // 5 would end at 9 and is refused.
    return index >= 0 && static_cast<size_t>(index) + width <= c.extra.size();
}

} // namespace

WORD GetClassWord(HWND hwnd, int16_t index)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    WindowClass& c = *w->cls;
    // Named indexes are checked first; any other index is a byte offset into the class extra
    // bytes.
    switch (index) {
    case GCW_HBRBACKGROUND: return c.background;
    case GCW_HCURSOR: return c.cursor;
    case GCW_HICON: return c.icon;
    case GCW_HMODULE: return c.instance;
    case GCW_CBWNDEXTRA: return static_cast<WORD>(c.wnd_extra);
    case GCW_CBCLSEXTRA: return static_cast<WORD>(c.cls_extra);
    case GCW_STYLE: return static_cast<WORD>(c.style);
    default: break;
    }
    if (!extra_in_range(c, index, 2))
        return 0;
    // The low byte comes first: bytes 0x34, 0x12 read as 0x1234.
    return static_cast<WORD>(c.extra[static_cast<size_t>(index)] | (c.extra[static_cast<size_t>(index) + 1] << 8));
}

WORD SetClassWord(HWND hwnd, int16_t index, WORD value)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    WindowClass& c = *w->cls;
    // The old value is read before anything changes, so each path can return it.
    WORD old = GetClassWord(hwnd, index);
    switch (index) {
    case GCW_HBRBACKGROUND: c.background = value; return old;
    case GCW_HCURSOR: c.cursor = value; return old;
    case GCW_HICON: c.icon = value; return old;
    case GCW_STYLE: c.style = value; return old;
    default: break;
    }
    if (!extra_in_range(c, index, 2))
        return 0;
    c.extra[static_cast<size_t>(index)] = LOBYTE(value);
    c.extra[static_cast<size_t>(index) + 1] = HIBYTE(value);
    return old;
}

LPARAM GetClassLong(HWND hwnd, int16_t index)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    WindowClass& c = *w->cls;
    if (index == GCL_WNDPROC)
        return static_cast<LPARAM>(kernel::far_proc(c.proc));
    if (!extra_in_range(c, index, 4))
        return 0;
    size_t i = static_cast<size_t>(index);
    // The top byte is widened before its shift by 24 so the result does not land in the sign bit
    // of an int. Example: bytes 78 56 34 12 (hex) give 0x12345678.
    return static_cast<LPARAM>(
        c.extra[i] | (c.extra[i + 1] << 8) | (c.extra[i + 2] << 16) | (static_cast<uint32_t>(c.extra[i + 3]) << 24));
}

LPARAM SetClassLong(HWND hwnd, int16_t index, LPARAM value)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    WindowClass& c = *w->cls;
    LPARAM old = GetClassLong(hwnd, index);
    if (index == GCL_WNDPROC) {
        // A far pointer that proc_of turns into no procedure leaves the class procedure unchanged
        // and returns 0.
        if (WNDPROC p = kernel::proc_of<LRESULT(HWND, UINT, WPARAM, LPARAM)>(static_cast<FarPtr>(value)))
            c.proc = p;
        else
            return 0;
        return old;
    }
    if (!extra_in_range(c, index, 4))
        return 0;
    size_t i = static_cast<size_t>(index);
    uint32_t v = static_cast<uint32_t>(value);
    // Stored low byte first, matching how GetClassLong reads it back.
    for (int k = 0; k < 4; ++k)
        c.extra[i + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    return old;
}
