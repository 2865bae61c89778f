// The plain "EDIT" control of dialogs: a single line that scrolls sideways as the caret moves (with
// ES_PASSWORD showing a mark per character), a limit on the length, the selection, the clipboard, and
// a multi-line form that wraps its lines and scrolls with its own bar (read-only for viewing text).
// The run time's fields use their own control; this one serves dialogs. Both read their text through
// the shared text model (units, lines, words, clipboard text, the undo record); the text here keeps the
// clipboard's form, lines ending in CR LF.
#include "platform/gdi/code_page.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls_internal.h"
#include "platform/user/controls_scroll.h"
#include "platform/user/text_model.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace controls;

namespace {

// Pixels left clear at each side of the client area, applied by format_rect.
constexpr int kMargin = 2;
// The limit a new control starts with; EM_LIMITTEXT with 0 raises it to kLongestText instead.
constexpr size_t kDefaultLimit = 30000;
// Positions are words, as the selection messages give them.
constexpr size_t kLongestText = 0xFFFF;
// Every call into the text model here passes this form.
constexpr const text::Form& kForm = text::kPlainText;

// A display line; because length leaves out the break, the next line's start may lie beyond start
// + length by the break's bytes, or exactly at it after a wrap.
struct Line {
    size_t start = 0;
    size_t length = 0; // without the line break
};

// Per-window state, looked up by handle in edits(). anchor and caret are byte offsets into text,
// and they are equal when nothing is selected. lines is rebuilt by layout after every change to
// the text or the font.
struct EditState {
    std::string text;
    size_t anchor = 0; // the fixed end of the selection
    size_t caret = 0;  // the moving end
    size_t limit = kDefaultLimit;
    int scroll_x = 0; // pixels scrolled off to the left (single line)
    // Index of the top display line shown; it stays 0 for a single line.
    int first_line = 0;
    // Set by every edit and by undo; cleared by WM_SETTEXT; EM_SETMODIFY sets it directly.
    bool modified = false;
    bool focus = false;
    // True from a button press until its release or a focus loss; only then do mouse moves drag
    // the selection.
    bool tracking = false;
    char password = '*';
    std::optional<text::Undo> undo;
    std::vector<Line> lines;
    // Kept at least 1, so the divisions by it in visible_lines and pos_from_point cannot be by
    // zero.
    int line_height = 1;
};

// A function-local store created on first use; a window's entry is dropped at WM_NCDESTROY.
ControlStore<EditState>& edits()
{
    static ControlStore<EditState> store;
    return store;
}

bool multi_line(HWND hwnd) { return (window_style(hwnd) & ES_MULTILINE) != 0; }
bool read_only(HWND hwnd) { return (window_style(hwnd) & ES_READONLY) != 0; }
// ES_PASSWORD is ignored for a multi-line control.
bool password(HWND hwnd) { return !multi_line(hwnd) && (window_style(hwnd) & ES_PASSWORD); }

const uint8_t* bytes(const EditState& s) { return reinterpret_cast<const uint8_t*>(s.text.data()); }
// The limit is capped at kLongestText, which keeps the text size within 16 bits for the text
// model.
uint16_t length(const EditState& s) { return static_cast<uint16_t>(s.text.size()); }

size_t sel_start(const EditState& s) { return std::min(s.anchor, s.caret); }
size_t sel_end(const EditState& s) { return std::max(s.anchor, s.caret); }

// What the control shows for a stretch of its text: the text itself or the password marks.
std::string shown(HWND hwnd, const EditState& s, size_t from, size_t count)
{
    // One mark per byte, so widths measured on the shown text match what paint draws.
    if (password(hwnd))
        return std::string(count, s.password);
    return s.text.substr(from, count);
}

// The width is the low word of GetTextExtent; empty text gives 0 without calling it.
int text_width(HDC hdc, const std::string& text)
{
    if (text.empty())
        return 0;
    return LOWORD(GetTextExtent(hdc, text.c_str(), static_cast<int16_t>(text.size())));
}

// The client area narrowed by kMargin at both sides; a single line also starts one pixel lower.
// Painting, the caret and hit tests all measure from this rectangle.
RECT format_rect(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    r.left = static_cast<int16_t>(r.left + kMargin);
    r.right = static_cast<int16_t>(r.right - kMargin);
    r.top = static_cast<int16_t>(r.top + (multi_line(hwnd) ? 0 : 1));
    return r;
}

// Breaks the text into lines at its hard breaks (CR LF, or a lone LF) and, without ES_AUTOHSCROLL, at
// word boundaries where a line is wider than the control.
void layout(HWND hwnd, EditState& s)
{
    s.lines.clear();
    // The control's font stays selected only while measuring and is restored before the DC is
    // released.
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    TEXTMETRIC tm {};
    GetTextMetrics(hdc, &tm);
    s.line_height = std::max<int>(1, tm.tmHeight);
    if (!multi_line(hwnd)) {
        // A single line is always one display line, since replace_selection keeps line breaks out
        // of it.
        s.lines.push_back({ 0, s.text.size() });
    } else {
        RECT fr = format_rect(hwnd);
        int width = fr.right - fr.left;
        // Wrapping applies only when neither ES_AUTOHSCROLL nor WS_HSCROLL lets the line run past
        // the right edge.
        bool wrap = !(window_style(hwnd) & (ES_AUTOHSCROLL | WS_HSCROLL));
        // i walks the hard lines: line_at gives the content span of the hard line starting at i,
        // and hard.next is the start of the following one.
        for (uint16_t i = 0;;) {
            text::Line hard = text::line_at(bytes(s), i, length(s), kForm);
            size_t start = hard.start;
            size_t content_end = hard.end;
            while (wrap && start < content_end) {
                size_t fit = start;
                size_t last_space = std::string::npos;
                // fit grows one byte at a time while the prefix from start still fits, noting the
                // last space it passes. Each step measures the whole prefix again.
                while (fit < content_end && text_width(hdc, s.text.substr(start, fit - start + 1)) <= width) {
                    if (s.text[fit] == ' ')
                        last_space = fit;
                    ++fit;
                }
                if (fit >= content_end)
                    break;
                size_t cut
                    = last_space != std::string::npos && last_space > start ? last_space + 1 : std::max(fit, start + 1);
                s.lines.push_back({ start, cut - start });
                start = cut;
            }
            // The rest of the hard line, which may be empty, becomes its final display line, so an
            // empty hard line still counts as a line.
            s.lines.push_back({ start, content_end - start });
            if (hard.last)
                break;
            i = hard.next;
        }
    }
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
}

size_t line_of(const EditState& s, size_t pos)
{
    for (size_t i = s.lines.size(); i-- > 0;)
        if (pos >= s.lines[i].start)
            return i;
    return 0;
}

int visible_lines(HWND hwnd, const EditState& s)
{
    RECT r = format_rect(hwnd);
    // Counts whole rows only, but never fewer than 1.
    return std::max(1, (r.bottom - r.top) / s.line_height);
}

void update_bar(HWND hwnd, EditState& s)
{
    if (!(window_style(hwnd) & WS_VSCROLL))
        return;
    ScrollData& bar = window_bar(hwnd, SB_VERT);
    bar.min = 0;
    // The bar ranges over the possible top lines: 10 lines with 4 visible give a maximum of 6.
    bar.max = static_cast<int16_t>(std::max(0, static_cast<int>(s.lines.size()) - visible_lines(hwnd, s)));
    bar.pos = static_cast<int16_t>(std::min<int>(s.first_line, bar.max));
    paint_window_bars(hwnd);
}

int x_of(HWND hwnd, HDC hdc, const EditState& s, size_t pos)
{
    // The offset is measured from the start of the caret's own display line, using password marks
    // where they apply.
    const Line& l = s.lines[line_of(s, pos)];
    return text_width(hdc, shown(hwnd, s, l.start, pos - l.start));
}

void place_caret(HWND hwnd, EditState& s)
{
    // The caret exists only while the control has the focus; on_set_focus creates it.
    if (!s.focus)
        return;
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    RECT fr = format_rect(hwnd);
    int x = x_of(hwnd, hdc, s, s.caret);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    int line = static_cast<int>(line_of(s, s.caret));
    SetCaretPos(static_cast<int16_t>(fr.left + x - s.scroll_x),
        static_cast<int16_t>(fr.top + (line - s.first_line) * s.line_height));
}

// Scrolls so that the caret shows: sideways by a quarter of the width for a single line, by lines
// for several.
void keep_caret_visible(HWND hwnd, EditState& s)
{
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    RECT fr = format_rect(hwnd);
    int width = fr.right - fr.left;
    int x = x_of(hwnd, hdc, s, s.caret);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    // Horizontal scrolling serves a single line or a multi-line control with ES_AUTOHSCROLL. With
    // width 100, scroll 0 and caret x 130, the new scroll is 130 - 100 + 25 = 55, leaving the
    // caret at 75. Going left to x 20 gives max(0, 20 - 25) = 0.
    if (!multi_line(hwnd) || (window_style(hwnd) & ES_AUTOHSCROLL)) {
        if (x < s.scroll_x)
            s.scroll_x = std::max(0, x - width / 4);
        else if (x > s.scroll_x + width)
            s.scroll_x = x - width + width / 4;
    }
    if (multi_line(hwnd)) {
        int line = static_cast<int>(line_of(s, s.caret));
        int rows = visible_lines(hwnd, s);
        if (line < s.first_line)
            s.first_line = line;
        else if (line >= s.first_line + rows)
            s.first_line = line - rows + 1;
    }
}

void paint(HWND hwnd, HDC hdc)
{
    EditState& s = edits().of(hwnd);
    // The background brush comes from control_colours, which may also set the DC's text colour
    // read below. With no brush, the background is left unpainted.
    HBRUSH bg = control_colours(hwnd, hdc, CTLCOLOR_EDIT);
    RECT client;
    GetClientRect(hwnd, &client);
    if (bg)
        FillRect(hdc, &client, bg);
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    RECT fr = format_rect(hwnd);
    // Clipping only to the left and right margins lets a partly visible last row still draw.
    IntersectClipRect(hdc, fr.left, client.top, fr.right, client.bottom);
    COLORREF text_colour = IsWindowEnabled(hwnd) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    size_t a = sel_start(s), b = sel_end(s);
    // The selection is hidden while the control lacks the focus, unless ES_NOHIDESEL is set.
    bool show_selection = s.focus || (window_style(hwnd) & ES_NOHIDESEL);
    // One extra row covers a partly visible line at the bottom.
    int rows = visible_lines(hwnd, s) + 1;
    for (int i = s.first_line; i < static_cast<int>(s.lines.size()) && i < s.first_line + rows; ++i) {
        const Line& l = s.lines[static_cast<size_t>(i)];
        int y = fr.top + (i - s.first_line) * s.line_height;
        int x = fr.left - s.scroll_x;
        std::string all = shown(hwnd, s, l.start, l.length);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, text_colour);
        TextOut(hdc, static_cast<int16_t>(x), static_cast<int16_t>(y), all.c_str(), static_cast<int16_t>(all.size()));
        // This is the part of the selection inside this line. A break inside the selection has no
        // pixels, so only line content gets highlighted, drawn again over the plain text.
        size_t from = std::max(a, l.start), to = std::min(b, l.start + l.length);
        if (show_selection && from < to) {
            int x0 = x + text_width(hdc, shown(hwnd, s, l.start, from - l.start));
            std::string part = shown(hwnd, s, from, to - from);
            RECT hr { static_cast<int16_t>(x0), static_cast<int16_t>(y),
                static_cast<int16_t>(x0 + text_width(hdc, part)), static_cast<int16_t>(y + s.line_height) };
            fill_colour(hdc, hr, COLOR_HIGHLIGHT);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOut(hdc, static_cast<int16_t>(x0), static_cast<int16_t>(y), part.c_str(),
                static_cast<int16_t>(part.size()));
        }
    }
    SelectObject(hdc, old);
}

void refresh(HWND hwnd)
{
    EditState& s = edits().of(hwnd);
    // Scrolling is settled first, so that the repaint, the bar and the caret all use the new
    // position.
    keep_caret_visible(hwnd, s);
    InvalidateRect(hwnd, nullptr, 1);
    update_bar(hwnd, s);
    place_caret(hwnd, s);
}

void notify(HWND hwnd, uint16_t code) { notify_parent(hwnd, code); }

// Keeps what a change removes for the one level of undo: typed characters extend the run of typing
// they continue, so that one undo takes the whole run back.
void remember_undo(EditState& s, size_t at, size_t removed, size_t inserted, bool typed)
{
    // This views the bytes about to be removed, so it has to run before the text is replaced.
    std::string_view gone(s.text.data() + at, removed);
    auto where = static_cast<uint16_t>(at);
    auto count = static_cast<uint16_t>(inserted);
    // A typed change extends the current record, or starts one when none exists. Any other change
    // replaces the record outright.
    if (typed && s.undo)
        text::record_typing(*s.undo, where, count, gone);
    else if (typed)
        text::record_typing(s.undo.emplace(), where, count, gone);
    else
        s.undo = text::replacement(where, count, gone);
}

// Replaces the selection with text, as far as the limit allows; true when anything changed. `typed`:
// a character typed by the user.
bool replace_selection(HWND hwnd, const std::string& with, bool by_user, bool typed = false)
{
    EditState& s = edits().of(hwnd);
    size_t a = sel_start(s), b = sel_end(s);
    std::string insert = with;
    if (!multi_line(hwnd)) {
        // A single line takes no line breaks: the text stops at the first one.
        size_t cut = insert.find_first_of("\r\n");
        if (cut != std::string::npos)
            insert.resize(cut);
    }
    DWORD style = window_style(hwnd);
    for (char& c : insert) {
        // Each byte is mapped through the code page's case tables; ES_UPPERCASE wins when both
        // styles are set.
        if (style & ES_UPPERCASE)
            c = static_cast<char>(gdi::ansi_upper(static_cast<uint8_t>(c)));
        else if (style & ES_LOWERCASE)
            c = static_cast<char>(gdi::ansi_lower(static_cast<uint8_t>(c)));
    }
    // Room is the limit minus the text left once the selection goes. With limit 10, 8 bytes and 2
    // selected, 4 bytes fit; if the text is already over the limit, nothing fits.
    size_t room = s.limit > s.text.size() - (b - a) ? s.limit - (s.text.size() - (b - a)) : 0;
    bool truncated = insert.size() > room;
    if (truncated) {
        insert.resize(room);
        // A line break is taken whole or not at all.
        if (!insert.empty() && insert.back() == '\r' && with.size() > room && with[room] == '\n')
            insert.pop_back();
    }
    // With nothing to insert and nothing selected there is no change. EN_MAXTEXT is still sent
    // when the user's input was cut away entirely.
    if (insert.empty() && a == b) {
        if (truncated && by_user)
            notify(hwnd, EN_MAXTEXT);
        return false;
    }
    // The undo record is taken while the removed bytes are still in the text.
    remember_undo(s, a, b - a, insert.size(), typed);
    s.text.replace(a, b - a, insert);
    s.anchor = s.caret = a + insert.size();
    s.modified = true;
    layout(hwnd, s);
    // Notifications go only for user input: EN_UPDATE before the repaint, then EN_CHANGE, then
    // EN_MAXTEXT if the input was cut short.
    if (by_user)
        notify(hwnd, EN_UPDATE);
    refresh(hwnd);
    if (by_user) {
        notify(hwnd, EN_CHANGE);
        if (truncated)
            notify(hwnd, EN_MAXTEXT);
    }
    return true;
}

void set_selection(HWND hwnd, size_t anchor, size_t caret)
{
    EditState& s = edits().of(hwnd);
    // Both ends are clamped to the text, so callers may pass any offset.
    s.anchor = std::min(anchor, s.text.size());
    s.caret = std::min(caret, s.text.size());
    refresh(hwnd);
}

void copy_selection(HWND hwnd)
{
    EditState& s = edits().of(hwnd);
    // Password text is never copied, and an empty selection leaves the clipboard as it was.
    if (password(hwnd) || sel_start(s) == sel_end(s))
        return;
    std::string part = text::clipboard_text(
        bytes(s), static_cast<uint16_t>(sel_start(s)), static_cast<uint16_t>(sel_end(s)), length(s), kForm);
    // One extra byte holds the terminator copied with the text.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(part.size() + 1));
    if (!h)
        return;
    std::memcpy(GlobalLock(h), part.c_str(), part.size() + 1);
    GlobalUnlock(h);
    // If the clipboard cannot be opened, the block is freed here; once handed to SetClipboardData,
    // the clipboard owns it.
    if (!OpenClipboard(hwnd)) {
        GlobalFree(h);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
}

void paste(HWND hwnd)
{
    if (read_only(hwnd) || !OpenClipboard(hwnd))
        return;
    std::string clipboard;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        // strnlen is bounded by the block's size, so clipboard text with no terminator cannot be
        // read past its end.
        if (p)
            clipboard.assign(p, strnlen(p, GlobalSize(h)));
        GlobalUnlock(h);
    }
    CloseClipboard();
    // Control bytes other than line breaks (and tabs) stay out; a byte the code page lacks beeps.
    uint16_t refused = 0;
    std::string taken = text::from_clipboard(clipboard, !multi_line(hwnd), refused, kForm);
    if (refused)
        MessageBeep(0);
    // The paste counts as user input, so it notifies and may send EN_MAXTEXT, but it is not
    // recorded as typing.
    if (!taken.empty())
        replace_selection(hwnd, taken, true);
}

size_t pos_from_point(HWND hwnd, EditState& s, int x, int y)
{
    RECT fr = format_rect(hwnd);
    // The row comes from y relative to the format rectangle, offset by the top line, then clamped
    // to existing lines.
    int line = s.first_line + (y - fr.top) / s.line_height;
    line = std::clamp(line, 0, static_cast<int>(s.lines.size()) - 1);
    const Line& l = s.lines[static_cast<size_t>(line)];
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    int target = x - fr.left + s.scroll_x;
    size_t best = l.start;
    // Prefixes of the line are measured until one is wider than the target; the result is the
    // nearer of the two boundaries around that point. With prev 10 and w 18, a target of 13 gives
    // the left boundary (6 < 8) and 15 the right. A point past the line's end gives its end.
    for (size_t i = 0; i <= l.length; ++i) {
        int w = text_width(hdc, shown(hwnd, s, l.start, i));
        if (w > target) {
            int prev = i == 0 ? 0 : text_width(hdc, shown(hwnd, s, l.start, i - 1));
            best = l.start + ((target - prev) * 2 < (w - prev) ? i - (i ? 1 : 0) : i);
            break;
        }
        best = l.start + i;
    }
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return best;
}

// The position one unit before `pos` (a line break is one unit), from the start of its display line
// or, at that start, of the line before.
size_t step_back(const EditState& s, size_t pos)
{
    size_t line = line_of(s, pos);
    // Starting from the line's start gives previous_unit a known boundary; at a line's own start,
    // the line before is used so the step can cross the break.
    size_t from = s.lines[line].start;
    if (pos == from && line > 0)
        from = s.lines[line - 1].start;
    return text::previous_unit(bytes(s), static_cast<uint16_t>(from), static_cast<uint16_t>(pos), length(s), kForm);
}

size_t step_on(const EditState& s, size_t pos)
{
    return pos + text::unit_length(bytes(s), static_cast<uint16_t>(pos), length(s), kForm);
}

// Up, Down, Page Up and Page Down in a multi-line text: a read-only text scrolls, else the caret goes
// to the row the key names, as near as it can to its column.
bool vertical_key(HWND hwnd, EditState& s, WPARAM vk, size_t& caret)
{
    if (!multi_line(hwnd))
        return false;
    int count = static_cast<int>(s.lines.size());
    int rows = visible_lines(hwnd, s);
    if (read_only(hwnd)) {
        // A read-only text only moves its view, among count - rows + 1 possible top lines, and
        // returns false so the caret stays put.
        s.first_line = std::max(0, row_for_key(vk, s.first_line, std::max(1, count - rows + 1), rows));
        InvalidateRect(hwnd, nullptr, 1);
        update_bar(hwnd, s);
        return false;
    }
    size_t line = line_of(s, caret);
    int to = row_for_key(vk, static_cast<int>(line), count, rows);
    // A negative row from row_for_key leaves the caret where it was.
    if (to < 0)
        return false;
    const Line& l = s.lines[static_cast<size_t>(to)];
    // The column is kept as a byte offset into the line, clamped to the target line's length, not
    // as a pixel position.
    caret = l.start + std::min(caret - s.lines[line].start, l.length);
    return true;
}

void key_down(HWND hwnd, WPARAM vk)
{
    EditState& s = edits().of(hwnd);
    // The high bit of GetKeyState marks a key held down.
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // Keys move a copy of the caret; the final set_selection keeps the anchor when Shift is held,
    // so the selection extends.
    size_t caret = s.caret;
    size_t line = line_of(s, caret);
    switch (vk) {
    case VK_LEFT:
        // Without Shift, an arrow first collapses a selection to the edge it points at.
        if (!shift && s.anchor != s.caret)
            caret = sel_start(s);
        else if (caret > 0)
            caret = step_back(s, caret);
        break;
    case VK_RIGHT:
        if (!shift && s.anchor != s.caret)
            caret = sel_end(s);
        else if (caret < s.text.size())
            caret = step_on(s, caret);
        break;
    // Ctrl goes to the ends of the whole text; otherwise to the ends of the display line.
    case VK_HOME: caret = ctrl ? 0 : s.lines[line].start; break;
    case VK_END: caret = ctrl ? s.text.size() : s.lines[line].start + s.lines[line].length; break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        if (!vertical_key(hwnd, s, vk, caret))
            return;
        break;
    case VK_DELETE:
        if (read_only(hwnd))
            return;
        // Shift+Delete cuts: copies, then removes the selection.
        if (shift) {
            copy_selection(hwnd);
            replace_selection(hwnd, "", true);
            return;
        }
        // With no selection, the next unit is selected first, so the replacement deletes it; a
        // line break goes as one unit.
        if (s.anchor == s.caret && s.caret < s.text.size())
            s.caret = step_on(s, s.caret);
        replace_selection(hwnd, "", true);
        return;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes, following the keyboard clipboard shortcuts.
        if (ctrl)
            copy_selection(hwnd);
        else if (shift)
            paste(hwnd);
        return;
    default: return;
    }
    set_selection(hwnd, shift ? s.anchor : caret, caret);
}

void char_typed(HWND hwnd, WPARAM ch)
{
    EditState& s = edits().of(hwnd);
    switch (ch) {
    case 3: copy_selection(hwnd); return; // Ctrl+C
    case 22: paste(hwnd); return;         // Ctrl+V
    case 24:                              // Ctrl+X
        if (!read_only(hwnd)) {
            copy_selection(hwnd);
            replace_selection(hwnd, "", true);
        }
        return;
    // Ctrl+Z goes through EM_UNDO, so it takes the same path as a program's undo request.
    case 26: SendMessage(hwnd, EM_UNDO, 0, 0); return; // Ctrl+Z
    default: break;
    }
    if (read_only(hwnd))
        return;
    if (ch == VK_BACK) {
        // Backspace selects the previous unit and removes it. This is not typing, so it ends up
        // with its own undo record.
        if (s.anchor == s.caret && s.caret > 0)
            s.anchor = step_back(s, s.caret);
        replace_selection(hwnd, "", true);
        return;
    }
    // Enter adds a break only in a multi-line control; in a single line it is ignored here.
    if (ch == '\r') {
        if (multi_line(hwnd))
            replace_selection(hwnd, "\r\n", true, true);
        return;
    }
    if (ch == '\t' && multi_line(hwnd)) {
        replace_selection(hwnd, "\t", true, true);
        return;
    }
    // Other control characters are dropped, including Tab in a single line.
    if (ch < ' ')
        return;
    replace_selection(hwnd, std::string(1, static_cast<char>(ch)), true, true);
}

// A new font changes the line height, so the lines and the caret are laid out again.
void on_font_set(HWND hwnd)
{
    EditState& s = edits().of(hwnd);
    layout(hwnd, s);
    refresh(hwnd);
    // The caret is recreated so that its height matches the new line height.
    if (s.focus) {
        DestroyCaret();
        CreateCaret(hwnd, 0, 1, static_cast<int16_t>(s.line_height));
        ShowCaret(hwnd);
        place_caret(hwnd, s);
    }
}

LRESULT on_nc_create(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // DefWindowProc runs first; then the window name from CREATESTRUCT becomes the initial text,
    // cut to the limit.
    LRESULT r = DefWindowProc(hwnd, WM_NCCREATE, wParam, lParam);
    EditState& s = edits().of(hwnd);
    if (auto* cs = kernel::near_as<CREATESTRUCT>(static_cast<FarPtr>(lParam)); cs && cs->lpszName)
        s.text = text_of(static_cast<LPARAM>(cs->lpszName)).substr(0, s.limit);
    return r;
}

LRESULT on_layout(HWND hwnd, bool created)
{
    EditState& s = edits().of(hwnd);
    layout(hwnd, s);
    // At creation only the bar is set; a resize also scrolls, repaints and moves the caret.
    if (created)
        update_bar(hwnd, s);
    else
        refresh(hwnd);
    return 0;
}

LRESULT on_paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    paint(hwnd, hdc);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT dialog_code(HWND hwnd)
{
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // DLGC_WANTALLKEYS goes only to an editable multi-line control, so it receives Enter and Tab.
    // A single line leaves Enter to the dialog's default button.
    if (multi_line(hwnd) && !read_only(hwnd))
        code |= DLGC_WANTALLKEYS;
    return code;
}

LRESULT on_set_focus(HWND hwnd)
{
    EditState& s = edits().of(hwnd);
    s.focus = true;
    // The caret is one pixel wide and one line tall. It is placed before it is shown.
    CreateCaret(hwnd, 0, 1, static_cast<int16_t>(s.line_height));
    place_caret(hwnd, s);
    ShowCaret(hwnd);
    InvalidateRect(hwnd, nullptr, 1);
    notify(hwnd, EN_SETFOCUS);
    return 0;
}

LRESULT on_kill_focus(HWND hwnd)
{
    EditState& s = edits().of(hwnd);
    s.focus = false;
    s.tracking = false;
    // The open typing run is closed, so typing after the focus returns starts a new undo record.
    if (s.undo)
        s.undo->running = false;
    HideCaret(hwnd);
    DestroyCaret();
    InvalidateRect(hwnd, nullptr, 1);
    notify(hwnd, EN_KILLFOCUS);
    return 0;
}

LRESULT on_set_text(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // DefWindowProc also stores the window text; after that the control resets selection,
    // scrolling, the modified flag and undo. EN_CHANGE is sent here even though the text comes
    // from a program.
    DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
    EditState& s = edits().of(hwnd);
    s.text = text_of(lParam);
    if (s.text.size() > s.limit)
        s.text.resize(s.limit);
    s.anchor = s.caret = 0;
    s.scroll_x = 0;
    s.first_line = 0;
    s.modified = false;
    s.undo.reset();
    layout(hwnd, s);
    refresh(hwnd);
    notify(hwnd, EN_CHANGE);
    return 1;
}

LRESULT on_button_down(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    EditState& s = edits().of(hwnd);
    // The focus is taken first so that the caret exists when the selection places it.
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    POINT pt = point_of(lParam);
    size_t pos = pos_from_point(hwnd, s, pt.x, pt.y);
    if (message == WM_LBUTTONDBLCLK) {
        // A double-click selects the word under the mouse, with the spaces after it.
        const Line& l = s.lines[line_of(s, pos)];
        text::Line bounds { static_cast<uint16_t>(l.start), static_cast<uint16_t>(l.start + l.length) };
        text::Span word = text::word_at(bytes(s), static_cast<uint16_t>(pos), length(s), bounds, kForm);
        set_selection(hwnd, word.from, word.to);
        return 0;
    }
    bool shift = (wParam & MK_SHIFT) != 0;
    set_selection(hwnd, shift ? s.anchor : pos, pos);
    // Capture keeps mouse moves coming while dragging outside the control.
    s.tracking = true;
    SetCapture(hwnd);
    return 0;
}

LRESULT on_mouse_move(HWND hwnd, LPARAM lParam)
{
    EditState& s = edits().of(hwnd);
    if (!s.tracking)
        return 0;
    POINT pt = point_of(lParam);
    size_t pos = pos_from_point(hwnd, s, pt.x, pt.y);
    // The anchor stays where the press put it; only the caret follows the mouse.
    if (pos != s.caret)
        set_selection(hwnd, s.anchor, pos);
    return 0;
}

LRESULT on_button_up(HWND hwnd)
{
    EditState& s = edits().of(hwnd);
    s.tracking = false;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return 0;
}

LRESULT on_vscroll(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    EditState& s = edits().of(hwnd);
    int rows = visible_lines(hwnd, s);
    // last is the top line that still fills the view, and a page step keeps one line of overlap.
    // With 20 lines and 5 rows, last is 15 and a page moves 4.
    int last = std::max(0, static_cast<int>(s.lines.size()) - rows);
    int first = s.first_line;
    switch (wParam) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= std::max(1, rows - 1); break;
    case SB_PAGEDOWN: first += std::max(1, rows - 1); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: first = low_int(lParam); break;
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = last; break;
    default: return 0;
    }
    first = std::clamp(first, 0, last);
    // Nothing happens when the position does not change; EN_VSCROLL goes only after a real move.
    if (first != s.first_line) {
        s.first_line = first;
        InvalidateRect(hwnd, nullptr, 1);
        update_bar(hwnd, s);
        place_caret(hwnd, s);
        notify(hwnd, EN_VSCROLL);
    }
    return 0;
}

// Cut (keep a copy) or clear the selection, unless the text is read-only.
LRESULT remove_selection(HWND hwnd, bool keep_copy)
{
    if (read_only(hwnd))
        return 0;
    if (keep_copy)
        copy_selection(hwnd);
    // Changes made for a message are not user input, so no notifications are sent.
    replace_selection(hwnd, "", false);
    return 0;
}

LRESULT undo(HWND hwnd)
{
    EditState& s = edits().of(hwnd);
    if (!s.undo)
        return 0;
    text::UndoChange change = text::undo_change(*s.undo, bytes(s), length(s));
    // The undo change is applied to the text, and the caret lands after the bytes it put back.
    s.text.replace(change.from, change.to - change.from, change.bytes);
    // What the undo took out is kept, so that undoing again restores the change.
    s.undo = change.redo;
    s.anchor = s.caret = change.from + change.bytes.size();
    s.modified = true;
    layout(hwnd, s);
    refresh(hwnd);
    notify(hwnd, EN_CHANGE);
    return 1;
}

LRESULT get_sel(HWND hwnd)
{
    EditState& s = edits().of(hwnd);
    // The start is packed in the low word and the end in the high word, whichever way the
    // selection runs.
    return static_cast<LRESULT>(MAKELONG(static_cast<uint16_t>(sel_start(s)), static_cast<uint16_t>(sel_end(s))));
}

LRESULT set_sel(HWND hwnd, LPARAM lParam)
{
    EditState& s = edits().of(hwnd);
    int16_t a = low_int(lParam);
    int16_t b = high_int(lParam);
    // A start of -1 drops the selection and leaves the caret where it is.
    if (a == -1) {
        // No selection: the caret stays where it is.
        set_selection(hwnd, s.caret, s.caret);
        return 1;
    }
    // A negative end means the end of the text, so a low word of 2 with a high word of -1 selects
    // from 2 to the end. The caret goes to the end, even when that lies before the start.
    size_t end = b < 0 ? s.text.size() : static_cast<size_t>(b);
    set_selection(hwnd, static_cast<size_t>(a), end);
    return 1;
}

LRESULT line_index(HWND hwnd, WPARAM wParam)
{
    EditState& s = edits().of(hwnd);
    int line = static_cast<int16_t>(wParam);
    // -1 names the caret's line; an out-of-range number gives -1.
    if (line == -1)
        line = static_cast<int>(line_of(s, s.caret));
    if (line < 0 || line >= static_cast<int>(s.lines.size()))
        return -1;
    return static_cast<LRESULT>(s.lines[static_cast<size_t>(line)].start);
}

// The line that holds a position (wParam; -1 names the caret when the length is asked and the
// selection's start when the line's number is): its length or its number.
LRESULT line_at(HWND hwnd, WPARAM wParam, bool length)
{
    EditState& s = edits().of(hwnd);
    int pos = static_cast<int16_t>(wParam);
    size_t here = length ? s.caret : sel_start(s);
    // A position past the text is clamped to its end.
    size_t at = pos < 0 ? here : std::min<size_t>(static_cast<size_t>(pos), s.text.size());
    return length ? static_cast<LRESULT>(s.lines[line_of(s, at)].length) : static_cast<LRESULT>(line_of(s, at));
}

// The buffer's first word gives its size; the line is not zero-terminated.
LRESULT get_line(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    EditState& s = edits().of(hwnd);
    int line = static_cast<int16_t>(wParam);
    auto* out = kernel::near_as<uint8_t>(static_cast<FarPtr>(lParam));
    uint32_t room = kernel::bytes_after(static_cast<FarPtr>(lParam));
    if (!out || room < 2 || line < 0 || line >= static_cast<int>(s.lines.size()))
        return 0;
    // The size word is little-endian and is capped by the bytes that follow the pointer. The line
    // is then copied over the size word itself.
    size_t size = std::min<size_t>(static_cast<size_t>(out[0] | (out[1] << 8)), room);
    const Line& l = s.lines[static_cast<size_t>(line)];
    size_t n = std::min(l.length, size);
    std::memcpy(out, s.text.data() + l.start, n);
    return static_cast<LRESULT>(n);
}

LRESULT line_scroll(HWND hwnd, LPARAM lParam)
{
    EditState& s = edits().of(hwnd);
    // The low word is a signed count of lines to scroll. Scrolling this way leaves the caret in
    // place and sends no EN_VSCROLL.
    int lines = low_int(lParam);
    int last = std::max(0, static_cast<int>(s.lines.size()) - visible_lines(hwnd, s));
    s.first_line = std::clamp(s.first_line + lines, 0, last);
    InvalidateRect(hwnd, nullptr, 1);
    update_bar(hwnd, s);
    return 1;
}

LRESULT set_password_char(HWND hwnd, WPARAM wParam)
{
    // 0 puts back the default '*'.
    edits().of(hwnd).password = static_cast<char>(wParam ? wParam : '*');
    InvalidateRect(hwnd, nullptr, 1);
    return 1;
}

LRESULT set_read_only(HWND hwnd, WPARAM wParam)
{
    DWORD style = window_style(hwnd);
    // Only the style bit changes; typing, pasting and the dialog code read it each time.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LPARAM>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
    return 1;
}

LRESULT get_rect(HWND hwnd, LPARAM lParam)
{
    auto* out = kernel::near_as<RECT>(static_cast<FarPtr>(lParam));
    if (out)
        *out = format_rect(hwnd);
    return 0;
}

// Messages the scroll bar or the font handling take before the control's own.
bool taken_first(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    // The scroll bar gets mouse messages first. Font messages are answered by font_message, then
    // the lines are laid out again for the new font.
    if (window_bar_mouse(hwnd, message, wParam, lParam))
        return true;
    if (font_message(hwnd, message, wParam, lParam, result)) {
        if (message == WM_SETFONT)
            on_font_set(hwnd);
        return true;
    }
    return false;
}

LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result = 0; taken_first(hwnd, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_NCCREATE: return on_nc_create(hwnd, wParam, lParam);
    case WM_CREATE: return on_layout(hwnd, true);
    case WM_NCDESTROY: edits().forget(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE: return on_layout(hwnd, false);
    // paint fills the whole client area itself, so the separate erase is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return on_paint(hwnd);
    case WM_GETDLGCODE: return dialog_code(hwnd);
    case WM_SETFOCUS: return on_set_focus(hwnd);
    case WM_KILLFOCUS: return on_kill_focus(hwnd);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, 1); return 0;
    case WM_SETTEXT: return on_set_text(hwnd, wParam, lParam);
    // copy_out may return a negative count, which is reported as 0.
    case WM_GETTEXT: return std::max<LRESULT>(0, copy_out(edits().of(hwnd).text, lParam, wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(edits().of(hwnd).text.size());
    case WM_KEYDOWN: key_down(hwnd, wParam); return 0;
    case WM_CHAR: char_typed(hwnd, wParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return on_button_down(hwnd, message, wParam, lParam);
    case WM_MOUSEMOVE: return on_mouse_move(hwnd, lParam);
    case WM_LBUTTONUP: return on_button_up(hwnd);
    case WM_VSCROLL: return on_vscroll(hwnd, wParam, lParam);
    case WM_CUT: return remove_selection(hwnd, true);
    case WM_COPY: copy_selection(hwnd); return 0;
    case WM_PASTE: paste(hwnd); return 0;
    case WM_CLEAR: return remove_selection(hwnd, false);
    case WM_UNDO:
    case EM_UNDO: return undo(hwnd);
    case EM_CANUNDO: return edits().of(hwnd).undo ? 1 : 0;
    case EM_EMPTYUNDOBUFFER: edits().of(hwnd).undo.reset(); return 0;
    case EM_GETSEL: return get_sel(hwnd);
    case EM_SETSEL: return set_sel(hwnd, lParam);
    case EM_REPLACESEL: replace_selection(hwnd, text_of(lParam), false); return 0;
    case EM_LIMITTEXT:
        // Limits above kLongestText, and 0, both become kLongestText; text already longer than a
        // new limit is kept.
        edits().of(hwnd).limit = wParam ? std::min<size_t>(wParam, kLongestText) : kLongestText;
        return 0;
    case EM_GETMODIFY: return edits().of(hwnd).modified ? 1 : 0;
    case EM_SETMODIFY: edits().of(hwnd).modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(edits().of(hwnd).lines.size());
    case EM_LINEINDEX: return line_index(hwnd, wParam);
    case EM_LINELENGTH: return line_at(hwnd, wParam, true);
    case EM_LINEFROMCHAR: return line_at(hwnd, wParam, false);
    case EM_GETLINE: return get_line(hwnd, wParam, lParam);
    case EM_GETFIRSTVISIBLELINE: return edits().of(hwnd).first_line;
    case EM_LINESCROLL: return line_scroll(hwnd, lParam);
    case EM_SETPASSWORDCHAR: return set_password_char(hwnd, wParam);
    case EM_GETPASSWORDCHAR: return static_cast<uint8_t>(edits().of(hwnd).password);
    case EM_SETREADONLY: return set_read_only(hwnd, wParam);
    case EM_GETRECT: return get_rect(hwnd, lParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace controls {
// Gives out the window procedure, for registering the "EDIT" class.
WNDPROC edit_window_proc() { return edit_proc; }
} // namespace controls
