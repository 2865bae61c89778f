// Keys, typed characters, the clipboard, the mouse and scrolling of the edit control.
#include "platform/gdi/code_page.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/edit/field.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace edit {

using namespace coding;

using namespace format;
namespace design = cards::design;

namespace {

// The high bit of the key state is set while Ctrl is held down.
bool ctrl_down() { return GetKeyState(VK_CONTROL) & 0x8000; }

void beep() { MessageBeep(0); }

// Skips fixed-character pairs at `pos` (forward), so the caret never rests on one in a template.
uint16_t past_fixed(const Field& f, uint16_t pos)
{
    // A fixed pair is kFixedByte followed by its character, so unit_length steps over both bytes
    // at once.
    const uint8_t* t = f.text();
    while (pos < f.length() && t[pos] == kFixedByte)
        pos = static_cast<uint16_t>(pos + unit_length(t, pos, f.length()));
    return pos;
}

uint16_t step_right(const Field& f, uint16_t pos)
{
    // One unit is a character, a two-byte pair or a whole embedded object, so the caret never
    // lands inside one.
    pos = static_cast<uint16_t>(pos + unit_length(f.text(), pos, f.length()));
    return f.is_template() ? past_fixed(f, pos) : pos;
}

uint16_t step_left(const Field& f, uint16_t pos)
{
    if (pos == 0)
        return 0;
    const uint8_t* t = f.text();
    Located at = f.locate_pos(pos);
    // At a line start the caret goes to the end of the previous line, crossing a line break in one
    // step.
    if (pos == at.line.start)
        return f.locate_pos(static_cast<uint16_t>(pos - 1)).line.end;
    uint16_t before = previous_unit(t, at.line.start, pos, f.length());
    if (!f.is_template() || t[before] != kFixedByte)
        return before;
    // In a template the caret goes to the last fill position before, and stays when there is none.
    uint16_t found = pos;
    // Example: fixed pairs at 0 and 3, a fill character at 2, caret at 5; before is 3, the scan
    // finds 2 and stops at 3, so the caret goes to 2.
    for (uint16_t p = at.line.start; p < before; p = static_cast<uint16_t>(p + unit_length(t, p, f.length())))
        if (t[p] != kFixedByte)
            found = p;
    return found;
}

// The caret one line up or down, at the same horizontal pixel position as well as possible.
void vertical_move(Field& f, int lines)
{
    int target = f.word(kCaretLine) + lines;
    // A target line outside 0 to the line count minus one leaves the caret where it is.
    if (target < 0 || target >= f.word(kLineCount))
        return;
    Line l = f.caret_line();
    int x = f.line_x(l) + f.width_of(l.start, f.caret());
    uint16_t first = f.word(kFirstLine);
    // When the target leaves the visible lines, the view scrolls by a quarter of them, at least
    // one: with 12 visible lines it scrolls by 3.
    if (target < first || target >= first + f.visible_lines()) {
        int quarter = std::max(f.visible_lines() / 4, 1);
        f.set_first_line(static_cast<uint16_t>(std::max(0, first + (lines < 0 ? -quarter : quarter))));
        InvalidateRect(f.window(), nullptr, 1);
    }
    uint16_t pos = f.position_at(static_cast<int16_t>(x), f.line_y(static_cast<uint16_t>(target)));
    f.place_caret(f.is_template() ? past_fixed(f, pos) : pos);
}

void home_or_end(Field& f, bool home)
{
    // Ctrl+Home and Ctrl+End in a list go to the start or end of the whole text; otherwise the
    // caret's own line is used, and Home skips leading fixed characters in a template.
    if (ctrl_down() && f.is_list()) {
        f.place_caret(home ? 0 : f.length());
        return;
    }
    Line l = f.caret_line();
    f.place_caret(home ? (f.is_template() ? past_fixed(f, l.start) : l.start) : l.end);
}

void page(Field& f, int direction)
{
    int lines = std::max<int>(f.visible_lines() - 1, 1) * direction;
    int target = std::clamp<int>(f.word(kCaretLine) + lines, 0, std::max<int>(f.word(kLineCount), 1) - 1);
    vertical_move(f, target - f.word(kCaretLine));
}

void enter(Field& f, LPARAM lParam)
{
    HWND parent = GetParent(f.window());
    // In a list, Enter types a hard break, bytes 10 and 13.
    if (f.editable() && f.is_list()) {
        type_text(f, "\n\r", false);
        return;
    }
    if (f.editable() && (f.options() & design::kEnterEnds)) {
        // The program reads the variable as soon as editing ends, while the field still has the focus:
        // a number or template typed here is stored first (and a number out of range ends nothing).
        // Focus changes (the range message taking the focus) are ignored while the value is stored.
        uint8_t* l = card_windows::event_link_or_main(f.card_window());
        uint8_t sub_kind = l ? l[link::kSubKind] : 0;
        if (l)
            l[link::kSubKind] = link::kIgnoreFocus;
        bool stored = store_field(f, f.card_window());
        // The saved sub-kind comes back only when storing left kIgnoreFocus in place; a sub-kind
        // set while storing, such as kFieldKeepsFocus, is kept.
        if (l && l[link::kSubKind] == link::kIgnoreFocus)
            l[link::kSubKind] = sub_kind;
        if (!stored) {
            SetFocus(f.window());
            return;
        }
        auto c = f.card();
        auto o = f.object();
        if (c && o && l)
            card_windows::write_event_link(l, link::kObjectChosen, *o, *c, f.window());
        // After the field is recorded as the chosen object, the card window is told that input has
        // ended.
        PostMessage(f.card_window(), card_windows::private_message::kEndInput, 0, 0);
        return;
    }
    // In every other case Enter moves on like Tab.
    SendMessage(parent, WM_KEYDOWN, VK_TAB, lParam);
}

void remove_at_caret(Field& f, bool backwards)
{
    if (!f.editable())
        return;
    if (f.has_selection()) {
        f.delete_selection();
        return;
    }
    uint16_t caret = f.caret();
    if (backwards && caret == 0) {
        beep();
        return;
    }
    uint16_t from = backwards ? step_left(f, caret) : caret;
    // A soft break is no character of the text: the key removes the character beyond it.
    if (is_soft_break_at(f.text(), from, f.length()))
        from = backwards ? step_left(f, from) : static_cast<uint16_t>(from + 1);
    uint16_t to = static_cast<uint16_t>(from + unit_length(f.text(), from, f.length()));
    // Nothing is removed past the end of the text, for an empty unit, or when stepping back did
    // not move, as in a template with no fill position before the caret.
    if (from >= f.length() || from >= to || (backwards && from >= caret))
        return;
    // A fixed character of a template cannot be removed; the caret moves onto it instead.
    if (f.is_template() && f.text()[from] == kFixedByte) {
        f.place_caret(from);
        return;
    }
    // The removed bytes are copied before the replace so the undo record can restore them.
    std::string removed(reinterpret_cast<const char*>(f.text()) + from, to - from);
    if (!f.replace(from, to, {}))
        return;
    f.record_removal(from, removed);
    if (f.has_mode(kWrap))
        f.rebreak(f.locate_pos(from).line.start, 2);
    f.invalidate_from(f.locate_pos(from).number);
    f.place_caret(from);
}

} // namespace

LRESULT key_down(Field& f, WPARAM key, LPARAM lParam)
{
    HWND parent = GetParent(f.window());
    bool ctrl = ctrl_down();
    switch (key) {
    case VK_BACK: remove_at_caret(f, true); return 0;
    case VK_DELETE: remove_at_caret(f, false); return 0;
    case VK_TAB: SendMessage(parent, WM_KEYDOWN, VK_TAB, lParam); return 0;
    case VK_RETURN: enter(f, lParam); return 0;
    // With Ctrl, Page Up and Page Down go to the parent as characters; without it, they page only
    // in a scrolling list.
    case VK_PRIOR:
    case VK_NEXT:
        if (ctrl)
            SendMessage(parent, WM_CHAR, key, lParam);
        else if (f.is_scrolling_list())
            page(f, key == VK_PRIOR ? -1 : 1);
        return 0;
    case VK_HOME:
    case VK_END: home_or_end(f, key == VK_HOME); return 0;
    case VK_LEFT: f.place_caret(step_left(f, f.caret())); return 0;
    case VK_RIGHT: {
        uint16_t pos = step_right(f, f.caret());
        f.place_caret(pos);
        auto o = f.object();
        // In a template, Right at the end of the text moves on to the next field once the used
        // length has reached the object's declared length.
        if (f.is_template() && pos >= f.length() && o && f.word(kUsed) >= o->declared_length())
            PostMessage(parent, WM_KEYDOWN, VK_TAB, 1);
        return 0;
    }
    case VK_UP: vertical_move(f, -1); return 0;
    case VK_DOWN: vertical_move(f, 1); return 0;
    case VK_INSERT:
        // Templates keep their insert mode; in other fields Insert toggles between inserting and
        // overwriting.
        if (!f.is_template())
            f.set_mode(kInsert, !f.has_mode(kInsert));
        return 0;
    default: break;
    }
    if (ctrl && (key == 'C' || key == 'X' || key == 'V' || key == 'Z' || key == 'P')) {
        // Ctrl+C, X, V, Z and P become the control's own messages, P inserting an embedded object;
        // any other key goes to the parent.
        UINT message = key == 'C' ? WM_COPY
            : key == 'X'          ? WM_CUT
            : key == 'V'          ? WM_PASTE
            : key == 'Z'          ? WM_UNDO
                                  : kInsertObject;
        SendMessage(f.window(), message, 0, 0);
        return 0;
    }
    SendMessage(parent, WM_KEYDOWN, key, lParam);
    return 0;
}

namespace {

bool number_character(uint8_t ch) { return (ch >= '0' && ch <= '9') || std::strchr(",.-+e", ch); }

// Whether the field takes the character; refused ones beep.
bool accepts(const Field& f, uint8_t ch)
{
    // A space is refused outside text fields and in text fields whose object has kFlag08; digits
    // and number characters pass every field, other defined characters only text fields without
    // kNumbersOnly.
    if (ch == ' ' && (f.kind() != design::kText || (f.object_flags() & design::kFlag08)))
        return false;
    if (!gdi::ansi_defined(ch))
        return false;
    if (ch == ' ' || number_character(ch))
        return true;
    return f.kind() == design::kText && !(f.options() & design::kNumbersOnly);
}

// Snapshot of the text and state, to take a change back when wrap mode cannot fit it.
struct Snapshot {
    std::vector<uint8_t> text;
    uint8_t state[kStateSize];
    // Only the used bytes of the text are kept, together with the whole 70-byte state.
    explicit Snapshot(const Field& f) : text(f.text(), f.text() + f.word(kUsed))
    {
        std::memcpy(state, f.state(), kStateSize);
    }
    void restore(const Field& f) const
    {
        std::memcpy(f.text(), text.data(), text.size());
        uint32_t undo = f.far(kUndo);
        // The state comes back whole except its undo pointer, which keeps the value the state
        // holds now.
        std::memcpy(f.state(), state, kStateSize);
        put_u32(f.state() + kUndo, undo);
    }
};

// Puts bytes at the caret (replacing the unit under it in overwrite mode); false when they did not fit.
bool put_at_caret(Field& f, const std::string& bytes, bool overwrite)
{
    uint16_t at = f.caret();
    // In a template the bytes go to the first fill position at or after the caret.
    if (f.is_template())
        at = past_fixed(f, at);
    uint16_t to = at;
    // Overwriting replaces the unit under the caret, but at a line break the bytes are inserted
    // and the break stays.
    if (overwrite && at < f.length() && !is_break_at(f.text(), at, f.length()))
        to = static_cast<uint16_t>(at + unit_length(f.text(), at, f.length()));
    std::string removed(reinterpret_cast<const char*>(f.text()) + at, to - at);
    bool wrap = f.has_mode(kWrap);
    std::optional<Snapshot> before;
    if (wrap)
        before.emplace(f);
    if (!f.replace(at, to, bytes))
        return false;
    if (wrap) {
        Located line = f.locate_pos(at);
        // A space or a line feed can let text join the previous line, so rebreaking then starts at
        // that line's start when there is one.
        bool pull = bytes == " " || bytes.find('\n') != std::string::npos;
        uint16_t start = line.line.start;
        if (pull && line.number > 0)
            start = f.locate_pos(static_cast<uint16_t>(line.line.start - 1)).line.start;
        // The caret is placed before rebreaking, and the wrapped case reads it back afterwards to
        // get its new position.
        f.place_caret(static_cast<uint16_t>(at + bytes.size()), false);
        // If the lines cannot hold the text, the snapshot takes the whole change back and nothing
        // is recorded for undo.
        if (!f.rebreak(start, 2)) {
            before->restore(f);
            return false;
        }
    }
    f.record_typing(at, static_cast<uint16_t>(bytes.size()), removed);
    // Repainting starts one line above the change, since rebreaking may have altered it.
    f.invalidate_from(static_cast<uint16_t>(std::max(0, f.locate_pos(at).number - 1)));
    uint16_t caret = wrap ? f.caret() : static_cast<uint16_t>(at + bytes.size());
    f.place_caret(f.is_template() ? past_fixed(f, caret) : caret);
    return true;
}

} // namespace

void character(Field& f, uint8_t ch)
{
    // Control characters below 32 never reach the text; a typed character replaces the selection,
    // then is inserted or overwrites as kInsert says.
    if (!f.editable() || ch < 32)
        return;
    if (!accepts(f, ch)) {
        beep();
        return;
    }
    f.delete_selection();
    put_at_caret(f, std::string(1, static_cast<char>(ch)), !f.has_mode(kInsert));
}

void type_text(Field& f, const std::string& bytes, bool as_paste)
{
    if (!f.editable())
        return;
    f.delete_selection();
    if (!as_paste) {
        put_at_caret(f, bytes, false);
        return;
    }
    if (f.is_template()) {
        // A template paste overwrites one fill position per character and stops at the end of the
        // text or at the first character that does not fit.
        for (char c : bytes) {
            uint16_t at = past_fixed(f, f.caret());
            if (at >= f.length() || !put_at_caret(f, std::string(1, c), true))
                break;
        }
        return;
    }
    // A paste takes what fits: the capacity first, then in wrap mode as much as the lines can hold.
    size_t room = f.capacity() - std::min<size_t>(f.word(kUsed), f.capacity());
    std::string part = bytes.substr(0, room);
    // A cut that ends between 10 and 13 drops the lone line feed, so half a hard break is never
    // inserted.
    if (part.size() >= 2 && part.size() < bytes.size() && part.back() == '\n')
        part.pop_back();
    // What still does not fit is halved until it does or nothing is left: 10, 5, 2, 1, 0 bytes.
    while (!part.empty() && !put_at_caret(f, part, false)) {
        part.resize(part.size() / 2);
        if (!part.empty() && part.back() == '\n')
            part.pop_back();
    }
}

// ---- Clipboard ----

LRESULT copy(Field& f)
{
    if (!f.has_selection() || !f.text())
        return 0;
    // The selection is converted to clipboard text and copied with its terminating zero; 1 comes
    // back only when it reached the clipboard.
    std::string text = clipboard_text(f.text(), f.selection_from(), f.selection_to(), f.length());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    if (!h)
        return 0;
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    // If the clipboard cannot be opened, the block is freed, since nobody else owns it.
    if (!OpenClipboard(f.window())) {
        GlobalFree(h);
        return 0;
    }
    EmptyClipboard();
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
    return 1;
}

void cut(Field& f)
{
    // The selection is removed only after the copy succeeded.
    if (f.editable() && copy(f) == 1)
        f.delete_selection();
}

void paste(Field& f)
{
    if (!f.editable() || !IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(f.window()))
        return;
    std::string text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        // The text is read up to its zero byte or the end of the block, whichever comes first.
        if (p)
            text.assign(p, strnlen(p, GlobalSize(h)));
        GlobalUnlock(h);
    }
    CloseClipboard();
    uint16_t refused = 0;
    // The converted text is filtered through the field's rules, keeping line feeds and returns,
    // with a single beep when any byte is refused.
    std::string bytes = buffer_text(text, !f.is_list(), refused);
    std::string taken;
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<uint8_t>(bytes[i]);
        if (c == kLineFeed || c == kReturn || accepts(f, c))
            taken.push_back(bytes[i]);
        else
            ++refused;
    }
    if (refused)
        beep();
    type_text(f, taken, true);
}

// ---- Mouse and scrolling ----

void mouse(Field& f, UINT message, int16_t x, int16_t y)
{
    // Releasing the button ends a drag even in a field that cannot be edited.
    if (message == WM_LBUTTONUP) {
        if (GetCapture() == f.window())
            ReleaseCapture();
        return;
    }
    if (!f.editable())
        return;
    if (message == WM_LBUTTONDOWN) {
        if (GetFocus() != f.window())
            SetFocus(f.window());
        // A click clears the selection, puts the caret under the pointer and captures the mouse so
        // later moves extend a selection.
        f.set_mode(kObjectsLoaded, false);
        f.clear_selection();
        f.place_caret(f.position_at(x, y));
        SetCapture(f.window());
        return;
    }
    if (message == WM_LBUTTONDBLCLK) {
        uint16_t pos = f.position_at(x, y);
        Located at = f.locate_pos(pos);
        // A double click selects the word under the pointer, within its line, with the caret at
        // its end.
        Span word = word_at(f.text(), pos, f.length(), at.line);
        f.place_caret(word.to);
        f.set_selection(word.from, word.to);
        return;
    }
    if (message == WM_MOUSEMOVE && GetCapture() == f.window()) {
        RECT r;
        GetClientRect(f.window(), &r);
        // Dragging above or below a multi-line field scrolls it one line per move message.
        if (f.is_multi_line() && (y < r.top || y >= r.bottom)) {
            int first = f.word(kFirstLine) + (y < r.top ? -1 : 1);
            f.set_first_line(static_cast<uint16_t>(std::max(first, 0)));
            InvalidateRect(f.window(), nullptr, 1);
        }
        // The selection runs from its anchor, or from the caret when there is none, to the
        // pointer; an empty one is cleared.
        uint16_t anchor = f.has_selection() ? f.word(kAnchor) : f.caret();
        uint16_t pos = f.position_at(x, y);
        f.place_caret(pos, true);
        f.set_selection(anchor, pos);
        if (anchor == pos)
            f.clear_selection();
    }
}

void vertical_scroll(Field& f, WPARAM code, int16_t thumb)
{
    if (!f.is_scrolling_list())
        return;
    int lh = std::max<int16_t>(f.line_height(), 1);
    // The offset works in pixels: a page is three quarters of the visible height, and the thumb
    // gives a pixel position directly.
    int pixel = f.word(kFirstLinePixel);
    switch (code) {
    case SB_LINEUP: pixel -= lh; break;
    case SB_LINEDOWN: pixel += lh; break;
    case SB_PAGEUP: pixel -= f.visible_height() * 3 / 4; break;
    case SB_PAGEDOWN: pixel += f.visible_height() * 3 / 4; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pixel = thumb; break;
    default: return;
    }
    int most = std::max(0, f.word(kLineCount) - f.visible_lines());
    f.set_first_line(static_cast<uint16_t>(std::clamp(pixel / lh, 0, most)));
    InvalidateRect(f.window(), nullptr, 1);
    f.update_scroll_bar();
    uint16_t line = f.word(kCaretLine), first = f.word(kFirstLine);
    // A caret scrolled out of view moves to the nearest visible line, keeping its horizontal
    // position.
    if (line < first || line >= first + f.visible_lines()) {
        Line l = f.caret_line();
        int x = f.line_x(l) + f.width_of(l.start, f.caret());
        uint16_t target = line < first ? first : static_cast<uint16_t>(first + f.visible_lines() - 1);
        f.place_caret(f.position_at(static_cast<int16_t>(x), f.line_y(target)), true);
    }
}

void select_range(Field& f, uint16_t start, uint16_t end)
{
    // A start of kNone clears the selection, and an end of kNone means the end of the text.
    if (start == kNone) {
        f.clear_selection();
        return;
    }
    uint16_t n = f.length();
    if (end == kNone)
        end = n;
    if (end < start)
        end = start;
    // A start at or past the end of the text selects nothing.
    if (start >= n) {
        f.clear_selection();
        return;
    }
    // An empty range is widened to the one unit at its start, and the caret goes to the range's
    // end.
    if (start == end)
        end = static_cast<uint16_t>(start + unit_length(f.text(), start, n));
    end = std::min(end, n);
    f.place_caret(end, true);
    f.set_selection(start, end);
}

} // namespace edit
