// The focus protocol: a field records itself in the event link when it gains the focus, runs its
// object's event bindings, writes its value back when it loses the focus, and holds the focus while
// its number lies outside its range (event link sub-kind 11).
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/edit/field.h"
#include "runtime/tavlib.h"

#include <cstring>

namespace edit {

using namespace coding;

using namespace format;

namespace {

HWND holding_field(const Field& f, const uint8_t* l)
{
    // The control handle stored in the event link names the holding field directly; when that word
    // is zero and the field has a card, the handle is looked up from the link's card and object
    // words instead, and zero comes back when neither gives one.
    auto h = static_cast<HWND>(get_u16(l + link::kControl));
    if (!h) {
        auto c = f.card();
        if (c)
            h = GETCARDOBJECTHANDLE(
                f.card_window(), kernel::near_of(get_u32(l + link::kCard)), get_u16(l + link::kObject));
    }
    return h;
}

void show_caret_and_selection(const Field& f)
{
    // The caret is one pixel wide and one line high; this field's selection is unhidden and
    // repainted, and every other TAVEDIT sibling under the same parent gets its selection hidden.
    CreateCaret(f.window(), 0, 1, f.line_height());
    f.update_caret();
    ShowCaret(f.window());
    f.set_mode(kSelectionHidden, false);
    if (f.has_selection())
        InvalidateRect(f.window(), nullptr, 1);
    // Only one field of the card shows a selection: the one with the focus.
    for (HWND s = GetWindow(GetParent(f.window()), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) {
        if (s == f.window())
            continue;
        // GetClassName truncates to fit the 16 bytes, and the zero initialisation keeps the
        // compared name terminated.
        char name[16] {};
        GetClassName(s, name, sizeof name);
        if (std::strcmp(name, "TAVEDIT") != 0)
            continue;
        if (auto other = Field::of(s)) {
            other->set_mode(kSelectionHidden, true);
            InvalidateRect(s, nullptr, 1);
        }
    }
}

} // namespace

void gain_focus(Field& f, HWND previous)
{
    // A field that can be neither edited nor scrolled keeps no focus and hands it back to the
    // window that had it, when that window still exists.
    if (!f.editable() && !f.is_scrolling_list()) {
        if (previous && IsWindow(previous))
            SetFocus(previous);
        return;
    }
    HWND card_window = f.card_window();
    uint8_t* l = card_windows::event_link_or_main(card_window);
    auto c = f.card();
    auto o = f.object();
    // Without an event link, card or object there are no bindings to run, so the field only shows
    // its caret.
    if (!l || !c || !o) {
        show_caret_and_selection(f);
        return;
    }
    if (l[link::kSubKind] == link::kIgnoreFocus) {
        show_caret_and_selection(f);
        return;
    }
    // A field holding the focus until its number is valid turns every other field away.
    if (l[link::kSubKind] == link::kFieldKeepsFocus) {
        HWND holding = holding_field(f, l);
        if (holding == f.window() || !holding || !IsWindow(holding))
            show_caret_and_selection(f);
        else
            SETCARDOBJECTFOCUS(holding);
        return;
    }
    // The field is recorded as the chosen object, and the sub-kind stays kIgnoreFocus while the
    // got-focus bindings run, so focus messages they cause only show a caret or return early; if a
    // binding sets kFieldKeepsFocus, the focus goes to the holding field instead.
    card_windows::write_event_link(l, link::kObjectChosen, *o, *c, f.window());
    l[link::kSubKind] = link::kIgnoreFocus;
    card_windows::run_object_events(card_windows::kGotFocus, card_window, f.far(kCardfile), *o, *c);
    if (l[link::kSubKind] == link::kFieldKeepsFocus) {
        SETCARDOBJECTFOCUS(holding_field(f, l));
        return;
    }
    // A binding may have moved the focus elsewhere, so it is taken back before the sub-kind
    // returns to kObjectChosen.
    if (GetFocus() != f.window())
        SetFocus(f.window());
    l[link::kSubKind] = link::kObjectChosen;
    show_caret_and_selection(f);
}

void lose_focus(Field& f, HWND next)
{
    // Every focus loss drops the caret and closes the typing run for undo; storing and bindings
    // happen only when a window receives the focus.
    DestroyCaret();
    f.end_undo_run();
    if (!next)
        return;
    HWND card_window = f.card_window();
    uint8_t* l = card_windows::event_link_or_main(card_window);
    auto c = f.card();
    auto o = f.object();
    if (l) {
        uint8_t sub = l[link::kSubKind];
        // While a field holds the focus for its number, only that field stores and runs bindings;
        // every other field, and any loss during kIgnoreFocus, returns here.
        bool holder = sub == link::kFieldKeepsFocus && holding_field(f, l) == f.window();
        if (sub == link::kIgnoreFocus || (sub == link::kFieldKeepsFocus && !holder))
            return;
        if (c && o)
            card_windows::write_event_link(l, link::kObjectChosen, *o, *c, f.window());
        l[link::kSubKind] = link::kIgnoreFocus;
    }
    f.set_mode(kObjectsLoaded, false);
    // When the value cannot be stored, such as a number outside its range, the field takes the
    // focus back and no bindings run.
    if (!store_field(f, card_window)) {
        SetFocus(f.window());
        return;
    }
    bool changed = f.has_mode(kChanged);
    if (f.editable() && c && o)
        card_windows::run_object_events(changed ? card_windows::kChanged : 0, card_window, f.far(kCardfile), *o, *c);
    f.set_mode(kChanged, false);
    if (!l)
        return;
    // If nothing changed the sub-kind during storing and bindings, the focus passes on to the next
    // window; if kFieldKeepsFocus was set, it goes to the holding field.
    if (l[link::kSubKind] == link::kIgnoreFocus) {
        if (GetFocus() != next && IsWindow(next))
            SetFocus(next);
        l[link::kSubKind] = link::kObjectChosen;
    } else if (l[link::kSubKind] == link::kFieldKeepsFocus) {
        SETCARDOBJECTFOCUS(holding_field(f, l));
    }
}

} // namespace edit
