// Painting: update regions, the paint messages generated from them, and the device contexts of
// windows. Every window is clipped to what the screen shows of it: its ancestors' client areas, less
// the siblings stacked above it and its own children (transparent windows excepted, which let what is
// beneath them show and are painted after it).
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/user/paint_state.h"
#include "platform/user/window_internal.h"

#include <algorithm>

namespace user {

namespace {

gdi::IntRect screen_rect()
{
    PaintState& pa = paint_state();
    return { 0, 0, pa.screen_width, pa.screen_height };
}

// Sets a context's origin and clip from the window's current place. A null handle gets the whole
// screen at origin 0,0. A handle no longer found leaves the region empty, so the context draws
// nothing. A painting context gets the visible region, limited first to the paint region's bounds
// and then cut exactly to the paint region.
void apply_dc_area(const WindowDc& dc)
{
    Window* w = find_window(dc.hwnd);
    gdi::Region visible;
    int origin_x = 0;
    int origin_y = 0;
    if (!dc.hwnd) {
        visible = gdi::Region(screen_rect());
    } else if (w) {
        gdi::IntRect base = dc.whole_window ? window_rect_on_screen(*w) : client_rect_on_screen(*w);
        origin_x = base.left;
        origin_y = base.top;
        if (dc.painting) {
            visible = visible_region(*w, !dc.whole_window, dc.paint_region.bounds());
            visible.intersect(dc.paint_region);
        } else {
            visible = visible_region(*w, !dc.whole_window);
        }
    }
    // The visible region's rectangles are disjoint already: handed over as they are.
    gdi::set_window_dc_area(dc.hdc, static_cast<int16_t>(origin_x), static_cast<int16_t>(origin_y), visible);
}

// Windows whose class has CS_OWNDC or CS_CLASSDC reuse their kept context for client-area
// requests, from GetDC as well as BeginPaint; whole-window requests never reuse it. A kept context
// is found by handle in the recorded list, and its painting state and area are refreshed.
// Otherwise a new context is made, recorded and, for such a class, kept as the window's own.
// Returns 0 if the context cannot be created.
HDC make_dc(HWND hwnd, bool whole_window, bool painting, const gdi::Region& paint_region)
{
    PaintState& pa = paint_state();
    Window* w = find_window(hwnd);
    bool own = !whole_window && !painting && w && (w->cls->style & (CS_OWNDC | CS_CLASSDC));
    bool own_paint = !whole_window && painting && w && (w->cls->style & (CS_OWNDC | CS_CLASSDC));
    if ((own || own_paint) && w->own_dc) {
        for (WindowDc& dc : pa.dcs) {
            if (dc.hdc == w->own_dc) {
                dc.painting = painting;
                dc.paint_region = paint_region;
                apply_dc_area(dc);
                return dc.hdc;
            }
        }
    }
    // Created with an empty rectangle; apply_dc_area gives it its real origin and clip below.
    HDC hdc = gdi::create_window_dc(hwnd, pa.screen, 0, 0, RECT { 0, 0, 0, 0 });
    if (!hdc)
        return 0;
    WindowDc dc;
    dc.hdc = hdc;
    dc.hwnd = hwnd;
    dc.whole_window = whole_window;
    dc.painting = painting;
    dc.paint_region = paint_region;
    dc.own = own || own_paint;
    if (dc.own)
        w->own_dc = hdc;
    apply_dc_area(dc);
    // A fresh context starts with the system font, as on the system.
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    pa.dcs.push_back(dc);
    return hdc;
}

// Passes an invalidated client area on to each visible transparent child, shifted into the child's
// client coordinates. For example, a child whose client starts at 20,30 turns 25,35-40,50 into
// 5,5-20,20. invalidate_client then clips it to the child and recurses into its own transparent
// children.
void invalidate_transparent_children(Window& w, const gdi::Region& client_area, bool erase)
{
    for (HWND h : w.children) {
        Window* c = find_window(h);
        if (!c || !(c->ex_style & WS_EX_TRANSPARENT) || !(c->style & WS_VISIBLE))
            continue;
        // The child's client rectangle is kept in this window's client coordinates.
        gdi::Region part = client_area;
        part.offset(-c->client.left, -c->client.top);
        invalidate_client(*c, part, erase);
    }
}

} // namespace

// Limited only by the screen.
gdi::Region visible_region(const Window& w, bool client_only) { return visible_region(w, client_only, screen_rect()); }

// Siblings and children are measured from their parent's client origin, found once per level; those
// that touch what is left of the region are taken away together, so a card of many controls stays
// cheap to clip and comes out as few rectangles.
gdi::Region visible_region(const Window& w, bool client_only, const gdi::IntRect& limit)
{
    // A window that is not really visible, itself or through an ancestor, shows nothing.
    if (!really_visible(w))
        return {};
    State& s = state();
    gdi::IntRect own = client_only ? client_rect_on_screen(w) : window_rect_on_screen(w);
    gdi::Region r(own.intersected(screen_rect()).intersected(limit));
    std::vector<gdi::IntRect> cuts;
    gdi::IntRect reach;
    // A sibling's rectangle is shifted by its parent's client origin; only those meeting reach,
    // the bounds of what is left of the region, are collected.
    auto cut_by = [&](const Window& sibling, int origin_x, int origin_y) {
        gdi::IntRect area = sibling.rect.offset(origin_x, origin_y);
        if (!area.intersected(reach).empty())
            cuts.push_back(area);
    };
    // More than two cuts are subtracted in one pass, fewer one at a time; the list is cleared for
    // the next level.
    auto take_cuts = [&] {
        if (cuts.size() > 2)
            r.subtract_all(cuts);
        else
            for (const gdi::IntRect& c : cuts)
                r.subtract(c);
        cuts.clear();
    };
    const Window* cur = &w;
    // Climbs the ancestors, stopping at the top, at an ancestor that cannot be found, or as soon
    // as nothing is left.
    while (cur && cur->parent && !r.empty()) {
        Window* p = find_window(cur->parent);
        if (!p)
            break;
        // The desktop's children are measured from the screen origin, and the region is not cut to
        // the desktop, since it is already cut to the screen.
        gdi::IntRect origin = p->handle == s.desktop ? screen_rect() : client_rect_on_screen(*p);
        if (p->handle != s.desktop)
            r.intersect(origin);
        reach = r.bounds();
        // Siblings listed before this window are stacked above it and covered it; the loop stops
        // at the window itself, so those beneath never cut.
        for (HWND h : p->children) {
            if (h == cur->handle)
                break;
            Window* sib = find_window(h);
            if (sib && (sib->style & WS_VISIBLE) && !(sib->ex_style & WS_EX_TRANSPARENT))
                cut_by(*sib, origin.left, origin.top);
        }
        take_cuts();
        cur = p;
    }
    if (r.empty() || (w.style & WS_MINIMIZE)) // an icon shows none of its children
        return r;
    gdi::IntRect client = client_rect_on_screen(w);
    reach = r.bounds();
    // Children sit in the client area, so they are measured from its origin even when the whole
    // window is asked for.
    for (HWND h : w.children) {
        Window* c = find_window(h);
        if (c && (c->style & WS_VISIBLE) && !(c->ex_style & WS_EX_TRANSPARENT))
            cut_by(*c, client.left, client.top);
    }
    take_cuts();
    return r;
}

// The area is in client coordinates and is clipped to the client size. An area that comes out
// empty changes nothing, not even in transparent children. erase is only ever set here, never
// cleared.
void invalidate_client(Window& w, const gdi::Region& client_area, bool erase)
{
    if (!really_visible(w))
        return;
    gdi::Region part = client_area;
    part.intersect(gdi::IntRect { 0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top });
    if (part.empty())
        return;
    w.update.unite(part);
    if (erase)
        w.erase = true;
    invalidate_transparent_children(w, part, erase);
}

namespace {

// What an exposed area marks in one window: the part the screen shows of it there.
void expose_in(Window& w, const gdi::IntRect& client, const gdi::Region& area, const gdi::IntRect& bounds)
{
    // The part of the exposed area the screen shows of this window, frame included.
    gdi::Region whole = visible_region(w, false, bounds);
    whole.intersect(area);
    if (whole.empty())
        return;
    gdi::Region in_client = whole;
    in_client.intersect(client);
    gdi::Region in_frame = whole;
    // Exposed frame pixels only mark the frame; BeginPaint sends WM_NCPAINT for it.
    in_frame.subtract(client);
    if (!in_frame.empty())
        w.frame_dirty = true;
    if (!in_client.empty()) {
        in_client.offset(-client.left, -client.top);
        w.update.unite(in_client);
        // Exposed pixels hold what was there before, so the background is always erased.
        w.erase = true;
    }
}

// Walks the shown windows in painting order, each with its parent's client origin on the screen, so
// that a window clear of the area costs one comparison. Windows inside an icon are not shown.
void expose_walk(HWND hwnd, int origin_x, int origin_y, bool in_icon, const gdi::Region& area,
    const gdi::IntRect& bounds, HWND desktop)
{
    Window* w = find_window(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    gdi::IntRect client = w->client.offset(origin_x, origin_y);
    // The only test for a window clear of the area: its rectangle against the area's bounds.
    if (!in_icon && !w->rect.offset(origin_x, origin_y).intersected(bounds).empty())
        expose_in(*w, client, area, bounds);
    // Transparent windows show what is beneath them, so they paint again wherever it is repainted.
    if (w->ex_style & WS_EX_TRANSPARENT) {
        // Taken from the client rectangle, not the visible region, so it is marked even where
        // windows above cover it.
        gdi::Region in_client(client);
        in_client.intersect(area);
        if (!in_client.empty()) {
            in_client.offset(-client.left, -client.top);
            w->update.unite(in_client);
            w->erase = true;
        }
    }
    in_icon = in_icon || (w->style & WS_MINIMIZE);
    // Children of the desktop are placed from the screen origin.
    int child_x = hwnd == desktop ? 0 : client.left;
    int child_y = hwnd == desktop ? 0 : client.top;
    // Children from last to first: the bottom of the stack first, the topmost last.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        expose_walk(*it, child_x, child_y, in_icon, area, bounds, desktop);
}

} // namespace

// The area is in screen coordinates; an empty one does nothing.
void expose_screen_area(const gdi::Region& area)
{
    if (area.empty())
        return;
    State& s = state();
    expose_walk(s.desktop, 0, 0, false, area, area.bounds(), s.desktop);
}

// Recomputes every recorded context's origin and clip from the windows' current places.
void refresh_dc_areas()
{
    for (const WindowDc& dc : paint_state().dcs)
        apply_dc_area(dc);
}

// Deletes and forgets every context recorded for the window, its own one included.
void forget_window_dcs(HWND hwnd)
{
    PaintState& pa = paint_state();
    for (auto it = pa.dcs.begin(); it != pa.dcs.end();) {
        if (it->hwnd == hwnd) {
            DeleteDC(it->hdc);
            it = pa.dcs.erase(it);
        } else {
            ++it;
        }
    }
}

bool needs_paint(const Window& w)
{
    return really_visible(w) && (!w.update.empty() || w.frame_dirty || w.internal_paint);
}

namespace {

// The first window in painting order that needs paint, walked without gathering the order first (it
// is asked before every message). A window inside an icon is not shown and so never painted.
HWND first_to_paint(HWND hwnd, HWND filter, bool in_icon)
{
    Window* w = find_window(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return 0;
    // A window matching the filter is returned before its children, so parents paint first.
    // Windows that do not match are still descended into.
    if (!in_icon && (!w->update.empty() || w->frame_dirty || w->internal_paint) && (!filter || filter == hwnd))
        return hwnd;
    in_icon = in_icon || (w->style & WS_MINIMIZE);
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (HWND h = first_to_paint(*it, filter, in_icon))
            return h;
    return 0;
}

} // namespace

HWND next_window_to_paint(HWND filter) { return first_to_paint(state().desktop, filter, false); }

} // namespace user

using namespace user;

// A null handle exposes the whole screen. This marks frames and always erases, whatever erase
// says. Otherwise the rectangle is in client coordinates, null meaning the whole client area, and
// an unknown window is ignored.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    PaintState& pa = paint_state();
    if (!hwnd) {
        // No window: the whole screen.
        expose_screen_area(gdi::Region(gdi::IntRect { 0, 0, pa.screen_width, pa.screen_height }));
        return;
    }
    Window* w = find_window(hwnd);
    if (!w)
        return;
    gdi::IntRect r = rect ? gdi::IntRect { rect->left, rect->top, rect->right, rect->bottom }
                          : gdi::IntRect { 0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top };
    invalidate_client(*w, gdi::Region(r), erase != 0);
}

void InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    Window* w = find_window(hwnd);
    if (!w)
        return;
    // A null region is the whole client area; a handle that is not a region does nothing.
    if (!region) {
        InvalidateRect(hwnd, nullptr, erase);
        return;
    }
    if (gdi::RegionObject* r = gdi::find_region(region))
        invalidate_client(*w, r->region, erase != 0);
}

void ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = find_window(hwnd);
    if (!w)
        return;
    // A null rectangle clears the update region, erase and internal paint, but leaves a dirty
    // frame.
    if (!rect) {
        w->update = {};
        w->erase = false;
        w->internal_paint = false;
        return;
    }
    w->update.subtract(gdi::IntRect { rect->left, rect->top, rect->right, rect->bottom });
    // erase stays set while any of the update region is left.
    if (w->update.empty())
        w->erase = false;
}

void ValidateRgn(HWND hwnd, HRGN region)
{
    Window* w = find_window(hwnd);
    if (!w)
        return;
    if (!region) {
        ValidateRect(hwnd, nullptr);
        return;
    }
    if (gdi::RegionObject* r = gdi::find_region(region))
        w->update.subtract(r->region);
}

// Sends WM_PAINT at once if needed, then does the same for every child, depth first. The window is
// looked up again and its child list copied because the handler may destroy windows or change the
// children.
void UpdateWindow(HWND hwnd)
{
    Window* w = find_window(hwnd);
    if (!w)
        return;
    if (needs_paint(*w))
        send(hwnd, WM_PAINT, 0, 0);
    w = find_window(hwnd);
    if (!w)
        return;
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        UpdateWindow(c);
}

// erase is ignored. The rectangle is in client coordinates, narrowed to int16_t, and all zero when
// nothing is pending.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase)
{
    (void)erase;
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    gdi::IntRect b = w->update.empty() ? gdi::IntRect {} : w->update.bounds();
    if (rect)
        *rect = { static_cast<int16_t>(b.left), static_cast<int16_t>(b.top), static_cast<int16_t>(b.right),
            static_cast<int16_t>(b.bottom) };
    return w->update.empty() ? 0 : 1;
}

// Copies the update region into the region object and returns its complexity; ERROR if either
// handle is unknown.
int16_t GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    (void)erase;
    Window* w = find_window(hwnd);
    gdi::RegionObject* r = gdi::find_region(region);
    if (!w || !r)
        return ERROR;
    r->region = w->update;
    return r->region.complexity();
}

// Invalidation and validation both apply when both are asked, in that order. RDW_FRAME and
// RDW_INTERNALPAINT only count with RDW_INVALIDATE.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    if (flags & RDW_INVALIDATE) {
        if (region)
            InvalidateRgn(hwnd, region, (flags & RDW_ERASE) != 0);
        else
            InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
        if (flags & RDW_FRAME)
            w->frame_dirty = true;
        if (flags & RDW_INTERNALPAINT)
            w->internal_paint = true;
        // Children are invalidated whole and without RDW_UPDATENOW; the UpdateWindow below then
        // reaches them through the recursion.
        if (flags & RDW_ALLCHILDREN)
            for (HWND c : std::vector<HWND>(w->children))
                RedrawWindow(c, nullptr, 0, flags & ~RDW_UPDATENOW);
    }
    if (flags & RDW_VALIDATE) {
        if (region)
            ValidateRgn(hwnd, region);
        else
            ValidateRect(hwnd, rect);
        if (flags & RDW_NOFRAME)
            w->frame_dirty = false;
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow(hwnd);
    return 1;
}

// Steps in order: hide the caret, send WM_NCPAINT for a dirty frame, and take the update region
// while clearing its flags. Only then is the context made and WM_ERASEBKGND sent. The window is
// looked up again after WM_NCPAINT, whose handler may destroy it.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    Window* w = find_window(hwnd);
    if (!w || !ps)
        return 0;
    *ps = {};
    caret_hide_for_paint(hwnd);
    if (w->frame_dirty) {
        w->frame_dirty = false;
        send(hwnd, WM_NCPAINT, 1, 0);
        w = find_window(hwnd);
        if (!w)
            return 0;
    }
    gdi::IntRect client = client_rect_on_screen(*w);
    gdi::Region area = w->update;
    bool erase = w->erase;
    w->update = {};
    w->erase = false;
    w->internal_paint = false;
    // rcPaint is taken before the shift, so it stays in client coordinates; it is all zero when
    // nothing was invalid.
    gdi::IntRect bounds = area.empty() ? gdi::IntRect {} : area.bounds();
    area.offset(client.left, client.top);
    // The context is clipped to the region taken, in screen coordinates. For a window with only
    // internal paint the region is empty, so the context draws nothing.
    HDC hdc = make_dc(hwnd, false, true, area);
    ps->hdc = hdc;
    ps->rcPaint = { static_cast<int16_t>(bounds.left), static_cast<int16_t>(bounds.top),
        static_cast<int16_t>(bounds.right), static_cast<int16_t>(bounds.bottom) };
    ps->fErase = 0;
    if (erase && hdc)
        ps->fErase = send(hwnd, WM_ERASEBKGND, hdc, 0) ? 0 : 1;
    return hdc;
}

// Releases the context, so a kept own context loses its paint clip, and shows the caret that
// BeginPaint hid.
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (ps && ps->hdc)
        ReleaseDC(hwnd, ps->hdc);
    caret_show_after_paint(hwnd);
}

// A null handle gives a context for the whole screen; an unknown handle gives 0.
HDC GetDC(HWND hwnd)
{
    if (hwnd && !find_window(hwnd))
        return 0;
    return make_dc(hwnd, false, false, {});
}

HDC GetWindowDC(HWND hwnd)
{
    if (hwnd && !find_window(hwnd))
        return 0;
    // A null handle stays a screen context, since whole_window is only asked for a real window.
    return make_dc(hwnd, hwnd != 0, false, {});
}

// The context is found by its handle alone; hwnd plays no part. The screen is marked changed so
// the frame is presented again. An unknown context returns 0.
int16_t ReleaseDC(HWND hwnd, HDC hdc)
{
    PaintState& pa = paint_state();
    (void)hwnd;
    mark_screen_changed();
    for (auto it = pa.dcs.begin(); it != pa.dcs.end(); ++it) {
        if (it->hdc != hdc)
            continue;
        if (it->own) {
            // The window's own context stays, with its whole area again.
            it->painting = false;
            it->paint_region = {};
            apply_dc_area(*it);
            return 1;
        }
        DeleteDC(hdc);
        pa.dcs.erase(it);
        return 1;
    }
    return 0;
}

void ScrollWindow(HWND hwnd, int16_t dx, int16_t dy, const RECT* scroll, const RECT* clip)
{
    Window* w = find_window(hwnd);
    if (!w)
        return;
    // Without a scroll rectangle the children move with the contents.
    if (!scroll) {
        // The child list is copied because SetWindowPos may change it.
        for (HWND h : std::vector<HWND>(w->children)) {
            Window* c = find_window(h);
            if (!c)
                continue;
            // A child's rectangle is already in this window's client coordinates.
            SetWindowPos(h, 0, static_cast<int16_t>(c->rect.left + dx), static_cast<int16_t>(c->rect.top + dy), 0, 0,
                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The contents are painted again rather than copied: the result on the screen is the same.
    RECT area = scroll ? *scroll
                       : RECT { 0, 0, static_cast<int16_t>(w->client.right - w->client.left),
                             static_cast<int16_t>(w->client.bottom - w->client.top) };
    // The clip narrows the area; with no overlap, right falls at or below left.
    if (clip) {
        area.left = std::max(area.left, clip->left);
        area.top = std::max(area.top, clip->top);
        area.right = std::min(area.right, clip->right);
        area.bottom = std::min(area.bottom, clip->bottom);
    }
    InvalidateRect(hwnd, &area, 1);
    State& s = state();
    // The caret moves by the offset when it belongs to this window, with or without a scroll
    // rectangle.
    if (s.caret.hwnd == hwnd) {
        s.caret.x = static_cast<int16_t>(s.caret.x + dx);
        s.caret.y = static_cast<int16_t>(s.caret.y + dy);
    }
}

BOOL LockWindowUpdate(HWND hwnd)
{
    PaintState& pa = paint_state();
    // Only one window can hold the lock. Locking the same window again succeeds, and a null handle
    // always releases it.
    if (hwnd && pa.lock_update && pa.lock_update != hwnd)
        return 0;
    pa.lock_update = hwnd;
    return 1;
}

// Inverts every other pixel of the outline, so drawing it twice restores the pixels. For
// 104,104-120,116, the top and bottom rows y=104 and y=115 get x=104,106,…,118. The sides x=104
// and x=119 get y=106,…,114, starting two below the top to skip the corner already done.
void DrawFocusRect(HDC hdc, const RECT* rect)
{
    if (!rect)
        return;
    const RECT& r = *rect;
    for (int x = r.left; x < r.right; x += 2) {
        RECT a { static_cast<int16_t>(x), r.top, static_cast<int16_t>(x + 1), static_cast<int16_t>(r.top + 1) };
        RECT b { static_cast<int16_t>(x), static_cast<int16_t>(r.bottom - 1), static_cast<int16_t>(x + 1), r.bottom };
        InvertRect(hdc, &a);
        InvertRect(hdc, &b);
    }
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        RECT a { r.left, static_cast<int16_t>(y), static_cast<int16_t>(r.left + 1), static_cast<int16_t>(y + 1) };
        RECT b { static_cast<int16_t>(r.right - 1), static_cast<int16_t>(y), r.right, static_cast<int16_t>(y + 1) };
        InvertRect(hdc, &a);
        InvertRect(hdc, &b);
    }
}
