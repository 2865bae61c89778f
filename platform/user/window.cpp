// Windows: creation and destruction with the system's messages in the system's order, the parent and
// owner relations, window text, window words and longs, enable state and properties.
#include "platform/ascii.h"
#include "platform/kernel/segments.h"
#include "platform/kernel/tasks.h"
#include "platform/user/controls_scroll.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_manager.h"

#include <algorithm>
#include <cstring>

namespace user {

namespace {

// Hands out handles in steps of two, wrapping back to 0x1000 before 0xFFF0 and skipping any in
// use; 0x7800 tries cover each of the 0x77F8 even values from 0x1000 to 0xFFEE, so 0 comes back
// only when all are taken.
HWND new_handle(State& s)
{
    // Window handles are even numbers from 0x1000 on; 0xFFFE and 0xFFFF mean places and broadcasts.
    for (int tries = 0; tries < 0x7800; ++tries) {
        // Also catches a counter that was never set, since anything below 0x1000 restarts the
        // sequence.
        if (s.next_handle < 0x1000 || s.next_handle >= 0xFFF0)
            s.next_handle = 0x1000;
        HWND h = s.next_handle;
        s.next_handle = static_cast<uint16_t>(s.next_handle + 2);
        if (!s.windows.count(h))
            return h;
    }
    return 0;
}

// The lParam carries the child's handle in the low word and its id in the high word. The message
// climbs from parent to parent while each receiver is itself a child without WS_EX_NOPARENTNOTIFY,
// so the first top-level ancestor is the last to hear it; a child with that flag sends nothing.
void notify_parents(Window& w, UINT event)
{
    if (!(w.style & WS_CHILD) || (w.ex_style & WS_EX_NOPARENTNOTIFY))
        return;
    LPARAM lp = static_cast<LPARAM>(MAKELONG(w.handle, static_cast<uint16_t>(w.id)));
    Window* p = find_window(w.parent);
    while (p) {
        send(p->handle, WM_PARENTNOTIFY, static_cast<WPARAM>(event), lp);
        if (!(p->style & WS_CHILD) || (p->ex_style & WS_EX_NOPARENTNOTIFY))
            break;
        p = find_window(p->parent);
    }
}

// Only in_x decides the position and only in_w the size; the static counter cascades windows over
// eight slots, so if the step were 24 they would land at 0, 24 up to 168 and the ninth at 0 again.
// The default size is three quarters of the screen, e.g. 480 by 360 on 640 by 480.
void default_position(const Window& w, int& x, int& y, int& cx, int& cy, int16_t in_x, int16_t in_w)
{
    static int cascade = 0;
    if (in_x == CW_USEDEFAULT) {
        int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        x = y = (cascade++ % 8) * step;
    }
    if (in_w == CW_USEDEFAULT) {
        cx = screen_width() * 3 / 4;
        cy = screen_height() * 3 / 4;
    }
    (void)w;
}

// Sends WM_DESTROY to a window and then its children, WM_NCDESTROY to the children and then the window,
// and forgets them.
void destroy_tree(HWND hwnd)
{
    // Each window is looked up again after every send, because its procedure may already have
    // destroyed it and the old pointer must not be used.
    Window* w = find_window(hwnd);
    if (!w)
        return;
    // Set before WM_DESTROY so that DestroyWindow called from inside the procedure returns 0
    // instead of starting a second teardown.
    w->destroying = true;
    caret_window_gone(hwnd);
    send(hwnd, WM_DESTROY, 0, 0);
    w = find_window(hwnd);
    if (!w)
        return;
    // A copy, because each child's destroy_tree removes it from this vector.
    std::vector<HWND> children = w->children;
    // All children are marked before any is destroyed, so a DestroyWindow on a sibling from within
    // one child's WM_DESTROY is refused.
    for (HWND c : children) {
        if (Window* cw = find_window(c))
            cw->destroying = true;
    }
    for (HWND c : children)
        destroy_tree(c);
    // Sent after every child has had its own WM_NCDESTROY, so this window's last message comes
    // after those of its whole subtree.
    send(hwnd, WM_NCDESTROY, 0, 0);
    w = find_window(hwnd);
    if (!w)
        return;
    State& s = state();
    // Clears everything that still names this handle, so a later window that gets the same handle
    // inherits no timers, device contexts, scroll bars, focus or activation.
    kill_window_timers(hwnd);
    forget_window_dcs(hwnd);
    controls::forget_window_bars(hwnd);
    if (s.focus == hwnd)
        s.focus = 0;
    if (s.active == hwnd)
        s.active = 0;
    input_window_gone(hwnd);
    if (Window* p = find_window(w->parent))
        std::erase(p->children, hwnd);
    w->cls->windows--;
    s.by_handle[hwnd] = nullptr;
    s.windows.erase(hwnd);
}

// The defaults let a maximized window push its frame just past each screen edge: with a 640-wide
// screen and a 4-pixel frame, the maximum width is 648 at x = -4. The record lives in a
// MessageBlock so the procedure receives a far pointer to it.
void ask_tracking_sizes(HWND h)
{
    MessageBlock mm(sizeof(MINMAXINFO));
    auto* info = mm.as<MINMAXINFO>();
    int frame = GetSystemMetrics(SM_CXFRAME);
    info->ptMaxSize
        = { static_cast<int16_t>(screen_width() + 2 * frame), static_cast<int16_t>(screen_height() + 2 * frame) };
    info->ptMaxPosition = { static_cast<int16_t>(-frame), static_cast<int16_t>(-frame) };
    info->ptMinTrackSize = { GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK) };
    info->ptMaxTrackSize
        = { static_cast<int16_t>(screen_width() + 2 * frame), static_cast<int16_t>(screen_height() + 2 * frame) };
    send(h, WM_GETMINMAXINFO, 0, mm.far());
}

// Sends WM_NCCREATE and WM_CREATE with the creation record; false when the window refused or is gone.
bool send_create(const Window& w, const char* class_name, const char* title, HWND parent, void* param)
{
    HWND h = w.handle;
    size_t title_len = title ? std::strlen(title) : 0;
    size_t class_len = std::strlen(class_name);
    // One block holds the CREATESTRUCT followed by the title and class bytes with one spare byte
    // after each; for title "Hi" and class "LogWnd" that is 2+1+6+1 = 10 bytes past the struct.
    MessageBlock block(sizeof(CREATESTRUCT) + title_len + 1 + class_len + 1);
    auto* cs = block.as<CREATESTRUCT>();
    char* title_copy = reinterpret_cast<char*>(cs + 1);
    char* class_copy = title_copy + title_len + 1;
    if (title)
        std::memcpy(title_copy, title, title_len);
    std::memcpy(class_copy, class_name, class_len);
    cs->lpCreateParams = param ? kernel::far_of(param) : 0;
    cs->hInstance = w.instance;
    cs->hMenu = w.id;
    cs->hwndParent = parent;
    cs->x = static_cast<int16_t>(w.rect.left);
    cs->y = static_cast<int16_t>(w.rect.top);
    cs->cx = static_cast<int16_t>(w.rect.right - w.rect.left);
    cs->cy = static_cast<int16_t>(w.rect.bottom - w.rect.top);
    cs->style = w.style;
    cs->lpszName = kernel::far_of(title_copy);
    cs->lpszClass = kernel::far_of(class_copy);
    cs->dwExStyle = w.ex_style;

    // A zero from WM_NCCREATE refuses creation; the window is torn down with destroy_tree
    // directly, so no WM_PARENTNOTIFY or hiding happens.
    if (!send(h, WM_NCCREATE, 0, block.far())) {
        if (find_window(h))
            destroy_tree(h);
        return false;
    }
    if (!find_window(h))
        return false;
    // The client rectangle is computed between the two messages, so WM_CREATE already sees the
    // final client area.
    recalc_client(*find_window(h));
    // -1 from WM_CREATE goes through DestroyWindow, so unlike a WM_NCCREATE refusal the parents
    // are notified of the destroy.
    if (send(h, WM_CREATE, 0, block.far()) == -1) {
        DestroyWindow(h);
        return false;
    }
    return true;
}

} // namespace

} // namespace user

using namespace user;

HWND CreateWindow(const char* class_name, const char* title, DWORD style, int16_t x, int16_t y, int16_t width,
    int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}

HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int16_t x, int16_t y,
    int16_t width, int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    State& s = state();
    WindowClass* cls = find_class(class_name, instance);
    if (!cls)
        return 0;
    HWND parent_window = 0;
    HWND owner = 0;
    // A child needs an existing parent. Any other window hangs under the desktop, and a parent
    // argument only makes that window's top-level ancestor its owner.
    if (style & WS_CHILD) {
        if (!find_window(parent))
            return 0;
        parent_window = parent;
    } else {
        parent_window = s.desktop;
        if (parent && find_window(parent))
            owner = top_level_of(parent);
        // Overlapped windows always have a caption and clip their siblings.
        if (!(style & WS_POPUP))
            style |= WS_CAPTION | WS_CLIPSIBLINGS;
    }
    HWND h = new_handle(s);
    if (!h)
        return 0;

    auto record = std::make_unique<Window>();
    Window& w = *record;
    w.handle = h;
    w.cls = cls;
    // The visibility and min/max bits are stripped here and brought back through ShowWindow at the
    // end, so their messages follow WM_CREATE.
    w.style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w.ex_style = ex_style;
    w.parent = parent_window;
    w.owner = owner;
    w.proc = cls->proc;
    w.extra.assign(static_cast<size_t>(cls->wnd_extra), 0);
    w.id = menu;
    w.instance = instance;
    int ix = x, iy = y, icx = width, icy = height;
    // Only overlapped windows get cascading defaults; for popups and children CW_USEDEFAULT simply
    // means 0 for the position or the size.
    if (!(style & WS_CHILD) && !(style & WS_POPUP))
        default_position(w, ix, iy, icx, icy, x, width);
    else {
        if (x == CW_USEDEFAULT)
            ix = iy = 0;
        if (width == CW_USEDEFAULT)
            icx = icy = 0;
    }
    // Negative sizes collapse to empty: a width of -5 at x = 10 gives left = right = 10.
    w.rect = { ix, iy, ix + std::max(0, icx), iy + std::max(0, icy) };
    w.client = w.rect;
    w.normal = w.rect;
    cls->windows++;
    s.by_handle[h] = record.get();
    s.windows[h] = std::move(record);
    // A new top-level window goes to the front of the desktop's list, where GW_CHILD and
    // GW_HWNDFIRST find it, while a new child goes to the back of its siblings.
    if (Window* p = find_window(parent_window)) {
        if (style & WS_CHILD)
            p->children.push_back(h);
        else
            p->children.insert(p->children.begin(), h);
    }

    // Overlapped and sizable windows are asked for their tracking sizes.
    if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))
        ask_tracking_sizes(h);
    // false means the window was refused and is already gone, so nothing is left to clean up here.
    if (!send_create(w, class_name, title, parent, param))
        return 0;
    Window* made = find_window(h);
    if (!made)
        return 0;
    // WM_SIZE and WM_MOVE carry the client rectangle: client {10,30,290,190} gives SIZE with 280
    // in the low word and 160 in the high word, then MOVE with 10 and 30. Both are skipped when
    // size_sent was already set during creation.
    if (!made->size_sent) {
        made->size_sent = true;
        gdi::IntRect c = made->client;
        send(h, WM_SIZE, SIZE_RESTORED,
            static_cast<LPARAM>(
                MAKELONG(static_cast<uint16_t>(c.right - c.left), static_cast<uint16_t>(c.bottom - c.top))));
        send(h, WM_MOVE, 0, static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(c.left), static_cast<uint16_t>(c.top))));
    }
    // Each later step checks the handle again, because any message sent may have destroyed the
    // window; 0 is returned in that case.
    if (!find_window(h))
        return 0;
    notify_parents(*find_window(h), WM_CREATE);
    if (!find_window(h))
        return 0;
    // Minimized wins over maximized when both bits were given, and WS_VISIBLE then adds a plain
    // show.
    if (style & WS_MINIMIZE)
        ShowWindow(h, SW_SHOWMINIMIZED);
    else if (style & WS_MAXIMIZE)
        ShowWindow(h, SW_SHOWMAXIMIZED);
    if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return find_window(h) ? h : 0;
}

// Returns 0 for an unknown handle or one already being destroyed, and 1 otherwise, even if the
// window vanished midway. The order is: parents notified, window hidden, owned windows destroyed,
// capture released, focus moved, then the tree torn down.
BOOL DestroyWindow(HWND hwnd)
{
    Window* w = find_window(hwnd);
    if (!w || w->destroying)
        return 0;
    State& s = state();
    notify_parents(*w, WM_DESTROY);
    if (!find_window(hwnd))
        return 1;
    if (find_window(hwnd)->style & WS_VISIBLE)
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Windows it owns go first.
    std::vector<HWND> owned;
    // Collected first, since each DestroyWindow erases from s.windows and would break this loop.
    for (auto& [h, other] : s.windows)
        if (other->owner == hwnd)
            owned.push_back(h);
    for (HWND h : owned)
        DestroyWindow(h);
    w = find_window(hwnd);
    if (!w)
        return 1;
    if (HWND capture = GetCapture(); capture && (capture == hwnd || IsChild(hwnd, capture)))
        ReleaseCapture();
    focus_leaving(*w);
    destroy_tree(hwnd);
    return 1;
}

BOOL IsWindow(HWND hwnd) { return find_window(hwnd) != nullptr; }

// Every existing window reports the calling task.
HTASK GetWindowTask(HWND hwnd) { return find_window(hwnd) ? GetCurrentTask() : 0; }

// Climbs only through windows with WS_CHILD, so an owned window is never counted as a child of its
// owner.
BOOL IsChild(HWND parent, HWND hwnd)
{
    Window* w = find_window(hwnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent)
            return 1;
        w = find_window(w->parent);
    }
    return 0;
}

HWND GetParent(HWND hwnd)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    // Children report their parent; top-level windows report their owner, which is 0 when none was
    // given.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// Refuses to move the desktop, and refuses a missing target, the window itself or any of its
// descendants as the new parent, so the tree never gets a cycle.
HWND SetParent(HWND hwnd, HWND parent)
{
    Window* w = find_window(hwnd);
    State& s = state();
    if (!w || hwnd == s.desktop)
        return 0;
    HWND new_parent = parent ? parent : s.desktop;
    Window* np = find_window(new_parent);
    if (!np || new_parent == hwnd || IsChild(hwnd, new_parent))
        return 0;
    // A visible window is hidden for the move and shown again with SW_SHOWNA, so it is not
    // activated; the old parent is returned, with 0 standing for the desktop.
    HWND old = w->parent;
    bool visible = w->style & WS_VISIBLE;
    if (visible)
        ShowWindow(hwnd, SW_HIDE);
    if (Window* op = find_window(old))
        std::erase(op->children, hwnd);
    w->parent = new_parent;
    np->children.insert(np->children.begin(), hwnd);
    if (visible)
        ShowWindow(hwnd, SW_SHOWNA);
    return old == s.desktop ? 0 : old;
}

// GW_CHILD and GW_OWNER need no parent; the other relations walk the parent's children vector,
// whose front is GW_HWNDFIRST, and NEXT or PREV give 0 at either end.
HWND GetWindow(HWND hwnd, UINT relation)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    if (relation == GW_CHILD)
        return w->children.empty() ? 0 : w->children.front();
    if (relation == GW_OWNER)
        return (w->style & WS_CHILD) ? 0 : w->owner;
    Window* p = find_window(w->parent);
    if (!p)
        return 0;
    const auto& sib = p->children;
    auto it = std::find(sib.begin(), sib.end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return (it == sib.end() || it + 1 == sib.end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == sib.begin() || it == sib.end()) ? 0 : *(it - 1);
    default: return 0;
    }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }
HWND GetNextWindow(HWND hwnd, UINT relation) { return GetWindow(hwnd, relation); }
HWND GetDesktopWindow() { return state().desktop; }

// Searches direct children only, comparing ids as signed 16-bit values; with duplicate ids the
// first child in the list wins.
HWND GetDlgItem(HWND parent, int16_t id)
{
    Window* p = find_window(parent);
    if (!p)
        return 0;
    for (HWND c : p->children)
        if (Window* cw = find_window(c); cw && static_cast<int16_t>(cw->id) == id)
            return c;
    return 0;
}

int16_t GetDlgCtrlID(HWND hwnd)
{
    Window* w = find_window(hwnd);
    return w ? static_cast<int16_t>(w->id) : 0;
}

// Returns whether the window was disabled before the call; nothing is sent when the state does not
// change.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    bool was_disabled = w->style & WS_DISABLED;
    if (enable && was_disabled) {
        w->style &= ~WS_DISABLED;
        send(hwnd, WM_ENABLE, 1, 0);
    } else if (!enable && !was_disabled) {
        // WM_CANCELMODE goes out before the flag is set, and focus inside the window or any
        // descendant is dropped before WM_ENABLE 0.
        send(hwnd, WM_CANCELMODE, 0, 0);
        if (Window* again = find_window(hwnd)) {
            again->style |= WS_DISABLED;
            State& s = state();
            if (s.focus == hwnd || IsChild(hwnd, s.focus))
                SetFocus(0);
            send(hwnd, WM_ENABLE, 0, 0);
        }
    }
    return was_disabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = find_window(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL IsWindowVisible(HWND hwnd)
{
    Window* w = find_window(hwnd);
    return w && really_visible(*w);
}

BOOL IsIconic(HWND hwnd)
{
    Window* w = find_window(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd)
{
    Window* w = find_window(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

// The text is copied into a MessageBlock so the procedure receives a far pointer; a null text is
// sent as an empty string.
void SetWindowText(HWND hwnd, const char* text)
{
    if (!find_window(hwnd))
        return;
    const char* t = text ? text : "";
    size_t n = std::strlen(t);
    MessageBlock block(n + 1);
    std::memcpy(block.data(), t, n);
    send(hwnd, WM_SETTEXT, 0, block.far());
}

// The reply is clamped to 0..size-1: with size 5 and a reply of 9, four bytes are copied and
// out[4] becomes 0.
int16_t GetWindowText(HWND hwnd, char* out, int16_t size)
{
    if (!out || size <= 0)
        return 0;
    out[0] = 0;
    if (!find_window(hwnd))
        return 0;
    MessageBlock block(static_cast<size_t>(size));
    LRESULT n = send(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), block.far());
    if (n < 0)
        n = 0;
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, block.data(), static_cast<size_t>(n));
    out[n] = 0;
    return static_cast<int16_t>(n);
}

int16_t GetWindowTextLength(HWND hwnd)
{
    if (!find_window(hwnd))
        return 0;
    return static_cast<int16_t>(send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace {

// With 16 extra bytes, offset 12 and width 4 fit exactly while offset 14 fails; negative offsets
// always fail, leaving them to the GWW_ and GWL_ cases.
bool words_in_range(const Window& w, int16_t offset, size_t width)
{
    return offset >= 0 && static_cast<size_t>(offset) + width <= w.extra.size();
}

} // namespace

WORD GetWindowWord(HWND hwnd, int16_t offset)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    switch (offset) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return GetParent(hwnd);
    case GWW_ID: return static_cast<WORD>(w->id);
    default: break;
    }
    if (!words_in_range(*w, offset, 2))
        return 0;
    size_t i = static_cast<size_t>(offset);
    // Bytes are little-endian: extra {0x34,0x12} reads as 0x1234.
    return static_cast<WORD>(w->extra[i] | (w->extra[i + 1] << 8));
}

WORD SetWindowWord(HWND hwnd, int16_t offset, WORD value)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    // The old value is read before any change; for GWW_HWNDPARENT a child is re-parented through
    // SetParent while a top-level window only changes owner.
    WORD old = GetWindowWord(hwnd, offset);
    switch (offset) {
    case GWW_HINSTANCE: w->instance = value; return old;
    case GWW_ID: w->id = value; return old;
    case GWW_HWNDPARENT:
        if (w->style & WS_CHILD)
            SetParent(hwnd, value);
        else
            w->owner = value;
        return old;
    default: break;
    }
    if (!words_in_range(*w, offset, 2))
        return 0;
    size_t i = static_cast<size_t>(offset);
    w->extra[i] = LOBYTE(value);
    w->extra[i + 1] = HIBYTE(value);
    return old;
}

LPARAM GetWindowLong(HWND hwnd, int16_t offset)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    switch (offset) {
    case GWL_WNDPROC: return static_cast<LPARAM>(kernel::far_proc(w->proc));
    case GWL_STYLE: return static_cast<LPARAM>(w->style);
    case GWL_EXSTYLE: return static_cast<LPARAM>(w->ex_style);
    default: break;
    }
    if (!words_in_range(*w, offset, 4))
        return 0;
    size_t i = static_cast<size_t>(offset);
    return static_cast<LPARAM>(w->extra[i] | (w->extra[i + 1] << 8) | (w->extra[i + 2] << 16)
        | (static_cast<uint32_t>(w->extra[i + 3]) << 24));
}

LPARAM SetWindowLong(HWND hwnd, int16_t offset, LPARAM value)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    LPARAM old = GetWindowLong(hwnd, offset);
    switch (offset) {
    case GWL_WNDPROC: {
        // A procedure that was never registered as a far procedure cannot be called back: refuse it.
        auto* proc = kernel::proc_of<LRESULT(HWND, UINT, WPARAM, LPARAM)>(static_cast<FarPtr>(value));
        if (!proc)
            return 0;
        w->proc = proc;
        return old;
    }
    case GWL_STYLE: {
        // These state bits always come from the current style: setting the style to 0 on a visible
        // window still leaves WS_VISIBLE set.
        DWORD keep = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED;
        w->style = (static_cast<DWORD>(value) & ~keep) | (w->style & keep);
        return old;
    }
    case GWL_EXSTYLE: w->ex_style = static_cast<DWORD>(value); return old;
    default: break;
    }
    if (!words_in_range(*w, offset, 4))
        return 0;
    size_t i = static_cast<size_t>(offset);
    uint32_t v = static_cast<uint32_t>(value);
    for (size_t k = 0; k < 4; ++k)
        w->extra[i + k] = static_cast<uint8_t>(v >> (8 * k));
    return old;
}

namespace {

// Names are upper-cased, so "Foo" and "FOO" find the same property; atoms become "#" followed by
// the number.
std::string prop_key(const char* name)
{
    // An atom in the low word of the address names a property by number.
    if (reinterpret_cast<uintptr_t>(name) <= 0xFFFF)
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return ascii::upper_case(name);
}

} // namespace

HANDLE GetProp(HWND hwnd, const char* name)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    auto it = w->props.find(prop_key(name));
    return it == w->props.end() ? 0 : it->second;
}

BOOL SetProp(HWND hwnd, const char* name, HANDLE value)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    // Replaces any value already stored under the same key.
    w->props[prop_key(name)] = value;
    return 1;
}

HANDLE RemoveProp(HWND hwnd, const char* name)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    auto it = w->props.find(prop_key(name));
    if (it == w->props.end())
        return 0;
    HANDLE v = it->second;
    w->props.erase(it);
    return v;
}

HINSTANCE GetWindowInstance(HWND hwnd)
{
    Window* w = find_window(hwnd);
    return w ? w->instance : 0;
}
