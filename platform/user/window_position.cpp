// Position, size, stacking and show state of windows, one at a time or in deferred batches, with the
// messages the system sends for each change; coordinate conversion and finding windows by point.
#include "platform/user/window_internal.h"
#include "platform/user/window_manager.h"

#include <algorithm>

namespace user {

namespace {

// Moves, sizes, restacks, shows and hides windows, and converts and hit-tests coordinates. Every
// change goes through set_window_pos: it sends WM_WINDOWPOSCHANGING so the window can edit the
// request, applies it to rect and client, restacks the window among its siblings, exposes the old
// and new screen areas, then sends WM_WINDOWPOSCHANGED and hands on focus or activation.
// ShowWindow picks a target rectangle (an icon slot, the WM_GETMINMAXINFO answer, or the saved
// normal rectangle) and flags, then calls set_window_pos. Deferred batches live in the state's
// batches map and are replayed through SetWindowPos. Any sent message may destroy the window, so
// each step after a send looks it up again by handle.
gdi::IntRect parent_client_on_screen(const Window& w)
{
    Window* p = find_window(w.parent);
    if (!p || p->handle == state().desktop)
        return { 0, 0, screen_width(), screen_height() };
    return client_rect_on_screen(*p);
}

gdi::IntRect icon_rect(const Window& w)
{
    // Icons line up along the bottom of the screen (or the parent's client area) from the left, each
    // in the first free slot: the icon box with the title under it, as wide as the slot allows.
    int spacing = GetSystemMetrics(SM_CXICONSPACING);
    // Worked example: with a spacing of 64, each icon is 62 wide and slot n starts at x = 1 + 64n.
    // Every slot shares one y, so icons form a single row.
    int width_of_icon = spacing - 2;
    int height_of_icon = GetSystemMetrics(SM_CYICON) + 4 + 26; // the box, two lines of title
    gdi::IntRect area
        = (w.style & WS_CHILD) ? parent_client_on_screen(w) : gdi::IntRect { 0, 0, screen_width(), screen_height() };
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    // Coordinates are relative to the parent's client area (or the screen), so slots are compared
    // against siblings' rect values directly. For a top-level window the parent is the desktop, so
    // other top-level icons count.
    Window* p = find_window(w.parent);
    for (int slot = 0; slot < 64; ++slot) {
        int x = (spacing - width_of_icon) / 2 + slot * spacing;
        int y = height - GetSystemMetrics(SM_CYICONSPACING) + 2;
        if (x + width_of_icon > width)
            break;
        bool taken = false;
        if (p) {
            for (HWND h : p->children) {
                Window* o = find_window(h);
                // A slot is taken only by a minimized sibling whose corner sits exactly on it; the
                // window itself is skipped.
                if (o && o != &w && (o->style & WS_MINIMIZE) && o->rect.left == x && o->rect.top == y)
                    taken = true;
            }
        }
        if (!taken)
            return { x, y, x + width_of_icon, y + height_of_icon };
    }
    // Reached when the row is full or no slot fits the width: the icon overlaps at the bottom-left
    // corner.
    return { 0, height - height_of_icon, width_of_icon, height };
}

// By default the window fills the parent's client area (or the screen), with its frame pushed past
// each edge so only the inside shows.
gdi::IntRect maximized_rect(Window& w)
{
    int frame_x = 0;
    int frame_y = 0;
    if (w.style & WS_THICKFRAME) {
        frame_x = GetSystemMetrics(SM_CXFRAME);
        frame_y = GetSystemMetrics(SM_CYFRAME);
    } else if (w.style & (WS_DLGFRAME | WS_BORDER)) {
        frame_x = GetSystemMetrics(SM_CXBORDER);
        frame_y = GetSystemMetrics(SM_CYBORDER);
    }
    int width = screen_width();
    int height = screen_height();
    if (w.style & WS_CHILD) {
        gdi::IntRect pc = parent_client_on_screen(w);
        width = pc.right - pc.left;
        height = pc.bottom - pc.top;
    }
    // The MINMAXINFO lives in a message block so the window procedure can reach it through lParam
    // and change it.
    MessageBlock mm(sizeof(MINMAXINFO));
    auto* info = mm.as<MINMAXINFO>();
    info->ptMaxSize = { static_cast<int16_t>(width + 2 * frame_x), static_cast<int16_t>(height + 2 * frame_y) };
    // Worked example: a thick frame of 4 on a 640 x 480 screen gives size 648 x 488 at (-4, -4),
    // so the result is {-4, -4, 644, 484}. Only the size and position are read back; the track
    // sizes are filled but ignored here.
    info->ptMaxPosition = { static_cast<int16_t>(-frame_x), static_cast<int16_t>(-frame_y) };
    info->ptMinTrackSize = { GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK) };
    info->ptMaxTrackSize = info->ptMaxSize;
    send(w.handle, WM_GETMINMAXINFO, 0, mm.far());
    return { info->ptMaxPosition.x, info->ptMaxPosition.y, info->ptMaxPosition.x + info->ptMaxSize.x,
        info->ptMaxPosition.y + info->ptMaxSize.y };
}

} // namespace

// Returns 0 when no window qualifies. An owner may be minimized and still be chosen; other windows
// may not.
HWND next_window_to_activate(HWND leaving)
{
    State& s = state();
    Window* w = find_window(leaving);
    // The owner first, then the highest other visible, enabled top-level window.
    if (w && w->owner) {
        Window* o = find_window(w->owner);
        if (o && really_visible(*o) && !(o->style & WS_DISABLED))
            return o->handle;
    }
    Window* d = find_window(s.desktop);
    if (!d)
        return 0;
    // The front of the desktop's children is the top of the stacking order (restack puts HWND_TOP
    // there), so the first match is the highest.
    for (HWND h : d->children) {
        Window* o = find_window(h);
        if (h != leaving && o && really_visible(*o) && !(o->style & WS_DISABLED) && !(o->style & WS_MINIMIZE))
            return h;
    }
    return 0;
}

// in_parent is in the parent's client coordinates. Worked example: (10, 10) in a parent whose
// client area starts at screen (100, 50) becomes (110, 60). The parent's own position is found the
// same way, so this climbs to the screen.
gdi::IntRect to_screen(const Window& w, const gdi::IntRect& in_parent)
{
    gdi::IntRect pc = parent_client_on_screen(w);
    return in_parent.offset(pc.left, pc.top);
}

gdi::IntRect window_rect_on_screen(const Window& w) { return to_screen(w, w.rect); }
gdi::IntRect client_rect_on_screen(const Window& w) { return to_screen(w, w.client); }

// The desktop is a parent in the chain too, so a top-level window counts as visible only while the
// desktop is.
bool really_visible(const Window& w)
{
    const Window* p = &w;
    while (p) {
        if (!(p->style & WS_VISIBLE))
            return false;
        // An icon shows none of its children.
        if (p != &w && (p->style & WS_MINIMIZE))
            return false;
        if (!p->parent)
            break;
        // A parent handle that no longer names a window ends the walk with the window counted as
        // visible.
        p = find_window(p->parent);
    }
    return true;
}

// WM_NCCALCSIZE gets the window rectangle (in parent coordinates), and the window procedure
// shrinks it in place to the client area.
void recalc_client(Window& w)
{
    HWND h = w.handle;
    MessageBlock block(sizeof(RECT));
    auto* r = block.as<RECT>();
    *r = { static_cast<int16_t>(w.rect.left), static_cast<int16_t>(w.rect.top), static_cast<int16_t>(w.rect.right),
        static_cast<int16_t>(w.rect.bottom) };
    send(h, WM_NCCALCSIZE, 0, block.far());
    Window* again = find_window(h);
    if (!again)
        return;
    gdi::IntRect c { r->left, r->top, r->right, r->bottom };
    // The client area lies within the window and is never inside out.
    c.left = std::clamp(c.left, again->rect.left, again->rect.right);
    c.right = std::clamp(c.right, c.left, again->rect.right);
    c.top = std::clamp(c.top, again->rect.top, again->rect.bottom);
    c.bottom = std::clamp(c.bottom, c.top, again->rect.bottom);
    again->client = c;
}

void restack(Window& w, HWND insert_after)
{
    Window* p = find_window(w.parent);
    if (!p)
        return;
    auto& sib = p->children;
    // Asking to go after itself leaves the order as it is.
    if (insert_after == w.handle)
        return;
    // Removed first, so the search below cannot find the window itself and it lands just after
    // insert_after.
    std::erase(sib, w.handle);
    // No topmost state is kept: TOPMOST and NOTOPMOST both just move the window to the top.
    if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
        sib.insert(sib.begin(), w.handle);
        return;
    }
    if (insert_after == HWND_BOTTOM) {
        sib.push_back(w.handle);
        return;
    }
    auto it = std::find(sib.begin(), sib.end(), insert_after);
    // An insert_after that is not a sibling puts the window on top.
    if (it == sib.end())
        sib.insert(sib.begin(), w.handle);
    else
        sib.insert(it + 1, w.handle);
}

void set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags)
{
    State& s = state();
    Window* w = find_window(hwnd);
    // The desktop is never moved by this path; ShowWindow handles it separately.
    if (!w || hwnd == s.desktop)
        return;
    // Filling in the current values means the WINDOWPOS sent always carries the real position and
    // size. Negative sizes are sent as 0.
    if (flags & SWP_NOMOVE) {
        x = w->rect.left;
        y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        cx = w->rect.right - w->rect.left;
        cy = w->rect.bottom - w->rect.top;
    }
    MessageBlock block(sizeof(WINDOWPOS));
    auto* pos = block.as<WINDOWPOS>();
    *pos = { hwnd, insert_after, static_cast<int16_t>(x), static_cast<int16_t>(y),
        static_cast<int16_t>(std::max(0, cx)), static_cast<int16_t>(std::max(0, cy)), flags };
    send(hwnd, WM_WINDOWPOSCHANGING, 0, block.far());
    w = find_window(hwnd);
    if (!w)
        return;
    // The handler of WM_WINDOWPOSCHANGING may have changed the flags and values, so they are taken
    // back from the block.
    flags = pos->flags;
    if (!(flags & SWP_NOMOVE)) {
        x = pos->x;
        y = pos->y;
    }
    if (!(flags & SWP_NOSIZE)) {
        cx = std::max<int>(0, pos->cx);
        cy = std::max<int>(0, pos->cy);
    }
    bool was_visible = really_visible(*w);
    // Captured in screen coordinates before anything changes, so the uncovered area can be
    // repainted.
    gdi::Region old_area;
    if (was_visible)
        old_area = gdi::Region(window_rect_on_screen(*w));

    gdi::IntRect new_rect = w->rect;
    // A move keeps the old size; a new size is then applied from the new top-left corner.
    if (!(flags & SWP_NOMOVE))
        new_rect = { x, y, x + (w->rect.right - w->rect.left), y + (w->rect.bottom - w->rect.top) };
    if (!(flags & SWP_NOSIZE)) {
        new_rect.right = new_rect.left + cx;
        new_rect.bottom = new_rect.top + cy;
    }
    bool moved = new_rect.left != w->rect.left || new_rect.top != w->rect.top;
    bool sized = (new_rect.right - new_rect.left) != (w->rect.right - w->rect.left)
        || (new_rect.bottom - new_rect.top) != (w->rect.bottom - w->rect.top);
    if (moved || sized || (flags & SWP_FRAMECHANGED)) {
        int dx = new_rect.left - w->rect.left;
        int dy = new_rect.top - w->rect.top;
        w->rect = new_rect;
        // Only a resize or SWP_FRAMECHANGED asks the window for a new client area; a plain move
        // shifts the client area by the same offset.
        if (sized || (flags & SWP_FRAMECHANGED))
            recalc_client(*w);
        else
            w->client = w->client.offset(dx, dy);
        w = find_window(hwnd);
        if (!w)
            return;
    }
    if (!(flags & SWP_NOZORDER))
        restack(*w, insert_after);
    if (flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW)
        w->style &= ~WS_VISIBLE;
    bool now_visible = really_visible(*w);

    // SWP_NOREDRAW is overridden when the window is shown or hidden, because its area changes
    // either way.
    if (!(flags & SWP_NOREDRAW) || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) {
        gdi::Region area = old_area;
        if (now_visible)
            area.unite(gdi::Region(window_rect_on_screen(*w)));
        // Any z-order request counts as a change, even one that leaves the window where it was.
        bool changed
            = moved || sized || !(flags & SWP_NOZORDER) || was_visible != now_visible || (flags & SWP_FRAMECHANGED);
        if (changed)
            expose_screen_area(area);
    }
    refresh_dc_areas();
    mark_screen_changed();

    // WM_WINDOWPOSCHANGED reports the rectangle actually applied, which may differ from the
    // request after clamping.
    pos->flags = flags;
    pos->x = static_cast<int16_t>(w->rect.left);
    pos->y = static_cast<int16_t>(w->rect.top);
    pos->cx = static_cast<int16_t>(w->rect.right - w->rect.left);
    pos->cy = static_cast<int16_t>(w->rect.bottom - w->rect.top);
    send(hwnd, WM_WINDOWPOSCHANGED, 0, block.far());
    w = find_window(hwnd);
    if (!w)
        return;
    // A hidden window gives up the focus and the activation after it has been told of the change.
    if (was_visible && !now_visible) {
        focus_leaving(*w);
        w = find_window(hwnd);
        if (!w)
            return;
    }
    if (!(flags & SWP_NOACTIVATE) && now_visible && !(flags & SWP_HIDEWINDOW)) {
        // Child windows are never made active; they only hear WM_CHILDACTIVATE. A disabled
        // top-level window is shown but not activated.
        if (w->style & WS_CHILD)
            send(hwnd, WM_CHILDACTIVATE, 0, 0);
        else if (!(w->style & WS_DISABLED))
            activate(hwnd, WA_ACTIVE);
    }
}

} // namespace user

using namespace user;

// Returns whether WS_VISIBLE was set before the call, not whether anything changed.
BOOL ShowWindow(HWND hwnd, int16_t command)
{
    State& s = state();
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    bool was_visible = w->style & WS_VISIBLE;
    bool child = w->style & WS_CHILD;
    UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
    // Children never take activation from ShowWindow.
    if (child)
        flags |= SWP_NOACTIVATE;
    gdi::IntRect target = w->rect;
    bool place = false;
    switch (command) {
    case SW_HIDE:
        // Hiding a window that is already hidden sends nothing and returns 0.
        if (!was_visible)
            return 0;
        flags |= SWP_HIDEWINDOW | SWP_NOACTIVATE;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        if (!(w->style & WS_MINIMIZE)) {
            // The normal rectangle is saved only from the normal state, so a window maximized and
            // then minimized still restores to its size before maximizing.
            if (!(w->style & WS_MAXIMIZE))
                w->normal = w->rect;
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            target = icon_rect(*w);
            place = true;
        }
        flags |= SWP_SHOWWINDOW;
        // Only SW_SHOWMINIMIZED activates; the other two minimize commands leave activation alone.
        if (command != SW_SHOWMINIMIZED)
            flags |= SWP_NOACTIVATE;
        break;
    case SW_SHOWMAXIMIZED:
        if (!(w->style & WS_MAXIMIZE)) {
            if (!(w->style & WS_MINIMIZE))
                w->normal = w->rect;
            target = maximized_rect(*w);
            w = find_window(hwnd);
            if (!w)
                return 0;
            // The style is set after WM_GETMINMAXINFO, so the window still looks unmaximized while
            // it answers.
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            place = true;
        }
        flags |= SWP_SHOWWINDOW;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        // On a window that is neither minimized nor maximized, restore just shows it in place.
        if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            target = w->normal;
            place = true;
        }
        flags |= SWP_SHOWWINDOW;
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: flags |= SWP_SHOWWINDOW | SWP_NOACTIVATE; break;
    case SW_SHOW:
    default: flags |= SWP_SHOWWINDOW; break;
    }
    // set_window_pos refuses the desktop, so it is made visible and its area exposed directly.
    if (hwnd == s.desktop) {
        w->style |= WS_VISIBLE;
        expose_screen_area(gdi::Region(window_rect_on_screen(*w)));
        return was_visible;
    }
    bool showing = (flags & SWP_SHOWWINDOW) && !was_visible;
    // WM_SHOWWINDOW goes out only for a real show (1) or for a hide (0), never for a window that
    // is already shown.
    if (showing || (flags & SWP_HIDEWINDOW))
        send(hwnd, WM_SHOWWINDOW, showing ? 1 : 0, 0);
    if (!find_window(hwnd))
        return was_visible;
    if (place) {
        flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
        // SWP_FRAMECHANGED makes set_window_pos recompute the client area even when the size stays
        // the same.
        flags |= SWP_FRAMECHANGED;
    }
    // Showing an already visible window without placing or activating it would change nothing, so
    // no messages are sent.
    if (was_visible && (flags & SWP_SHOWWINDOW) && !place && (flags & SWP_NOACTIVATE))
        return was_visible; // nothing changes
    set_window_pos(hwnd, 0, target.left, target.top, target.right - target.left, target.bottom - target.top, flags);
    // A window minimized, or hidden while active, hands the activation on.
    w = find_window(hwnd);
    // SW_SHOWMINIMIZED is left out: it activates the icon instead.
    if (w && !child && s.active == hwnd
        && (command == SW_HIDE || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE)) {
        HWND next = next_window_to_activate(hwnd);
        activate(next, WA_ACTIVE);
    }
    return was_visible;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int16_t x, int16_t y, int16_t width, int16_t height, UINT flags)
{
    // Returns 1 for the desktop too, although set_window_pos leaves it alone.
    if (!find_window(hwnd))
        return 0;
    set_window_pos(hwnd, insert_after, x, y, width, height, flags);
    return 1;
}

void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint)
{
    SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Without SWP_NOACTIVATE this also activates a top-level window.
void BringWindowToTop(HWND hwnd) { SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

HDWP BeginDeferWindowPos(int16_t count)
{
    if (count < 0)
        return 0;
    State& s = state();
    // Handles count up from next_batch, and 0 is skipped on wraparound so it stays the failure
    // value. count only reserves room; 0 is allowed.
    HDWP h = s.next_batch++;
    if (!s.next_batch)
        s.next_batch = 1;
    s.batches[h].reserve(static_cast<size_t>(count));
    return h;
}

HDWP DeferWindowPos(
    HDWP batch, HWND hwnd, HWND insert_after, int16_t x, int16_t y, int16_t width, int16_t height, UINT flags)
{
    State& s = state();
    auto it = s.batches.find(batch);
    if (it == s.batches.end())
        return 0;
    if (!find_window(hwnd)) {
        // A batch with a bad window is abandoned: nothing of it is applied.
        s.batches.erase(it);
        return 0;
    }
    // The window is checked only now; one destroyed before EndDeferWindowPos is skipped there by
    // SetWindowPos.
    it->second.push_back({ hwnd, insert_after, x, y, width, height, flags });
    return batch;
}

void EndDeferWindowPos(HDWP batch)
{
    State& s = state();
    auto it = s.batches.find(batch);
    if (it == s.batches.end())
        return;
    // The batch is taken out and erased before the replay, so DeferWindowPos on this handle from a
    // window procedure during the replay returns 0.
    std::vector<WINDOWPOS> moves = std::move(it->second);
    s.batches.erase(it);
    // Entries are applied one by one in the order deferred, each with its own messages and
    // repaint.
    for (const WINDOWPOS& p : moves)
        SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
}

void GetWindowRect(HWND hwnd, RECT* out)
{
    Window* w = find_window(hwnd);
    if (!w || !out)
        return;
    // The result is in screen coordinates.
    gdi::IntRect r = window_rect_on_screen(*w);
    *out = { static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<int16_t>(r.right),
        static_cast<int16_t>(r.bottom) };
}

void GetClientRect(HWND hwnd, RECT* out)
{
    Window* w = find_window(hwnd);
    if (!w || !out)
        return;
    *out = { 0, 0, static_cast<int16_t>(w->client.right - w->client.left),
        static_cast<int16_t>(w->client.bottom - w->client.top) };
}

void ClientToScreen(HWND hwnd, POINT* point)
{
    Window* w = find_window(hwnd);
    // An unknown window leaves the point unchanged.
    if (!w || !point)
        return;
    gdi::IntRect c = client_rect_on_screen(*w);
    point->x = static_cast<int16_t>(point->x + c.left);
    point->y = static_cast<int16_t>(point->y + c.top);
}

void ScreenToClient(HWND hwnd, POINT* point)
{
    Window* w = find_window(hwnd);
    if (!w || !point)
        return;
    gdi::IntRect c = client_rect_on_screen(*w);
    point->x = static_cast<int16_t>(point->x - c.left);
    point->y = static_cast<int16_t>(point->y - c.top);
}

void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    for (UINT i = 0; i < count; ++i) {
        // A 0 handle means screen coordinates on that side, so MapWindowPoints(0, h, ...) converts
        // from the screen.
        if (from)
            ClientToScreen(from, &points[i]);
        if (to)
            ScreenToClient(to, &points[i]);
    }
}

HWND WindowFromPoint(POINT point)
{
    State& s = state();
    Window* d = find_window(s.desktop);
    if (!d)
        return 0;
    HWND found = 0;
    const std::vector<HWND>* level = &d->children;
    for (;;) {
        HWND next = 0;
        // Each level is scanned from the top of the stacking order, and the first visible window
        // under the point wins.
        for (HWND h : *level) {
            Window* w = find_window(h);
            if (!w || !(w->style & WS_VISIBLE))
                continue;
            gdi::IntRect r = window_rect_on_screen(*w);
            if (!r.contains(point.x, point.y))
                continue;
            // A disabled child is passed over, so a sibling beneath it can be found; a disabled
            // top-level window is still returned.
            if ((w->style & WS_DISABLED) && (w->style & WS_CHILD))
                continue;
            next = h;
            break;
        }
        if (!next)
            break;
        found = next;
        Window* w = find_window(next);
        if (w->style & WS_MINIMIZE)
            break;
        // A point on the frame or caption stops the descent at this window.
        if (!client_rect_on_screen(*w).contains(point.x, point.y))
            break;
        level = &w->children;
    }
    // Nothing under the point means the desktop.
    return found ? found : s.desktop;
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    Window* p = find_window(parent);
    if (!p)
        return 0;
    int width = p->client.right - p->client.left;
    int height = p->client.bottom - p->client.top;
    // The point is in the parent's client coordinates; outside that area the answer is 0.
    if (point.x < 0 || point.y < 0 || point.x >= width || point.y >= height)
        return 0;
    for (HWND h : p->children) {
        Window* w = find_window(h);
        // Visibility and the disabled state are not tested: the topmost child whose rectangle
        // holds the point is returned, even a hidden one.
        if (w && w->rect.contains(point.x, point.y))
            return h;
    }
    return parent;
}

BOOL CloseWindow(HWND hwnd)
{
    if (!find_window(hwnd))
        return 0;
    ShowWindow(hwnd, SW_MINIMIZE);
    return 1;
}

BOOL OpenIcon(HWND hwnd)
{
    if (!find_window(hwnd))
        return 0;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return 1;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu)
{
    if (!rect)
        return 0;
    // Measure the frame on a sample window and grow the rectangle by it.
    gdi::IntRect sample { 0, 0, 1000, 1000 };
    // Worked example: if the sample's client area came back as {4, 30, 996, 996}, a rect {10, 10,
    // 110, 60} would grow to {6, -20, 114, 64}. The extended style is passed as 0.
    gdi::IntRect client = client_from_window(style, 0, menu != 0, sample);
    rect->left = static_cast<int16_t>(rect->left - client.left);
    rect->top = static_cast<int16_t>(rect->top - client.top);
    rect->right = static_cast<int16_t>(rect->right + (sample.right - client.right));
    rect->bottom = static_cast<int16_t>(rect->bottom + (sample.bottom - client.bottom));
    return 1;
}
