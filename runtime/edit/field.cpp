/*
 * Gives a field window typed access to its state block, which window word 0 locates by far
 * pointer, along with the layout arithmetic that painting, caret and mouse code share. Positions,
 * scroll offsets, the first visible line, the caret line and the selection are words in that
 * block, read through word() and written through set_word(). Widths come from a per-font table
 * cached in a static map until forget_metrics drops the entry. Lines are found by walking from the
 * nearest known line (the first visible one or the caret's), so measure_all clears those before
 * calling set_first_line, and place_caret records the caret line before it scrolls and moves the
 * system caret.
 */
#include "runtime/edit/field.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/card_windows/card_instance_format.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace edit {

using namespace coding;

using namespace format;
namespace design = cards::design;

namespace {

std::map<HFONT, FontMetrics>& metrics_cache()
{
    // Holds one entry per font handle for the life of the program, until forget_metrics erases it.
    static std::map<HFONT, FontMetrics> cache;
    return cache;
}

} // namespace

void forget_metrics(HFONT font) { metrics_cache().erase(font); }

const FontMetrics& metrics_of(HFONT font)
{
    auto& cache = metrics_cache();
    auto it = cache.find(font);
    if (it != cache.end())
        return it->second;
    // On a miss, the widths of all 256 byte values and the height are measured in a memory DC; a
    // null font measures the DC's default font.
    FontMetrics m;
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    GetCharWidth(dc, 0, 255, m.widths);
    TEXTMETRIC tm {};
    // The height keeps FontMetrics' default when the call fails or reports a height of zero or
    // less.
    if (GetTextMetrics(dc, &tm) && tm.tmHeight > 0)
        m.height = tm.tmHeight;
    if (old)
        SelectObject(dc, old);
    DeleteDC(dc);
    return cache.emplace(font, m).first->second;
}

Field::Field(HWND window, uint8_t* state) : m_window(window), m_state(state) { }

std::optional<Field> Field::of(HWND window)
{
    // Window word 0 holds the state's far pointer. A null pointer or a block smaller than
    // kStateSize gives no field, so callers must check the optional.
    auto far = static_cast<FarPtr>(GetWindowLong(window, 0));
    if (!far || kernel::bytes_after(far) < kStateSize)
        return std::nullopt;
    return Field(window, static_cast<uint8_t*>(kernel::near_of(far)));
}

void Field::set_mode(uint16_t bits, bool on) const
{
    set_word(kMode, static_cast<uint16_t>(on ? (mode() | bits) : (mode() & ~bits)));
}

std::optional<cards::CardDesign> Field::card() const { return cards::CardDesign::of(kernel::near_of(far(kCard))); }

std::optional<cards::ObjectRecord> Field::object() const
{
    // Through the card, so that the record knows its offset in the design (the event link names it).
    auto* o = static_cast<uint8_t*>(kernel::near_of(far(kObject)));
    auto c = card();
    if (c && o >= c->base() && o < c->base() + c->size())
        return c->object_at_offset(static_cast<uint32_t>(o - c->base()));
    // A record outside the card's bytes is read on its own, without an offset in the design.
    return cards::ObjectRecord::at(o);
}

uint8_t Field::kind() const
{
    auto o = object();
    return o ? o->kind() : 0;
}

uint8_t Field::object_flags() const
{
    auto o = object();
    return o ? o->flags() : 0;
}

uint16_t Field::options() const
{
    auto o = object();
    return o ? o->options() : 0;
}

bool Field::is_list() const { return object_flags() & design::kListVariable; }
// Number kinds are taken as the contiguous range of kind codes from kNumber2Billion to kDecimal.
bool Field::is_number() const { return kind() >= design::kNumber2Billion && kind() <= design::kDecimal; }
bool Field::is_password() const { return kind() == design::kText && !is_list() && (options() & design::kPassword); }

bool Field::is_template() const
{
    if (kind() != design::kText || is_list() || is_password() || !(object_flags() & design::kInitialValue))
        return false;
    return has_mode(kOwnBuffer);
}

bool Field::is_scrolling_list() const { return is_list() && (options() & design::kVerticalScroll); }

bool Field::editable() const
{
    auto c = card();
    auto o = object();
    // A field without card, object or text buffer, or with any state bits set in its flags, takes
    // no input.
    if (!c || !o || !far(kBuffer) || (o->flags() & design::kStateMask) != 0)
        return false;
    // The card's instance in the card window may have made its fields inert.
    const auto* instance = static_cast<const uint8_t*>(LC_LOCATE_WINDOW_CARD(c->base(), card_window()));
    namespace inf = card_windows::instance_format;
    return !(instance && (get_u16(instance + inf::kInactivity) & inf::kFieldsInert));
}

HWND Field::card_window() const { return card_windows::card_window_of(m_window); }

uint8_t* Field::text() const { return static_cast<uint8_t*>(kernel::near_of(far(kBuffer))); }

uint16_t Field::length() const
{
    // kUsed counts the terminator, so a used count of 7 means 6 characters, and 0 means empty.
    uint16_t used = word(kUsed);
    return used ? static_cast<uint16_t>(used - 1) : 0;
}

std::string Field::text_string() const
{
    const uint8_t* t = text();
    return t ? std::string(reinterpret_cast<const char*>(t), length()) : std::string();
}

const FontMetrics& Field::metrics() const { return metrics_of(static_cast<HFONT>(word(kFont))); }

// Gives the width of the unit starting at pos. Line breaks are zero wide, an object is as wide as
// a line is high, and a fixed unit measures the character after its marker. A position past the
// end gives 0.
int16_t Field::unit_width(uint16_t pos) const
{
    const uint8_t* t = text();
    uint16_t n = length();
    if (pos >= n)
        return 0;
    switch (t[pos]) {
    case kLineFeed:
    case kReturn: return 0;
    case kObjectByte: return line_height();
    case kFixedByte: return pos + 1 < n ? metrics().widths[t[pos + 1]] : 0;
    default: return metrics().widths[t[pos]];
    }
}

int16_t Field::width_of(uint16_t from, uint16_t to) const
{
    int w = 0;
    const uint8_t* t = text();
    uint16_t n = length();
    // The sum steps by units, so a range ending inside a two-byte unit still counts the whole
    // unit. It is capped at 32000 to fit int16_t.
    for (uint16_t p = from; p < to && p < n; p = static_cast<uint16_t>(p + unit_length(t, p, n)))
        w += unit_width(p);
    return static_cast<int16_t>(std::min(w, 32000));
}

namespace {

bool has_border(HWND w) { return static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)) & WS_BORDER; }

} // namespace

// The 4- and 2-pixel margins apply only to bordered windows; paint shrinks its clip by the same
// amounts.
int16_t Field::margin_x() const { return has_border(m_window) ? 4 : 0; }
int16_t Field::margin_y() const { return has_border(m_window) ? 2 : 0; }

int16_t Field::available_width() const
{
    RECT r;
    GetClientRect(m_window, &r);
    // The 8 is both side margins together. The result is at least 1, so quarter steps and right
    // alignment always work with a positive width.
    int w = r.right - r.left - (has_border(m_window) ? 8 : 0);
    return static_cast<int16_t>(std::max(w, 1));
}

int16_t Field::visible_height() const
{
    RECT r;
    GetClientRect(m_window, &r);
    return static_cast<int16_t>(std::max(r.bottom - r.top - 2 * margin_y(), 1));
}

uint16_t Field::visible_lines() const
{
    // At least one line even when the window is shorter than a line: a visible height of 10 with
    // 16-pixel lines gives 1.
    return static_cast<uint16_t>(std::max(1, visible_height() / std::max<int16_t>(line_height(), 1)));
}

int16_t Field::line_x(const Line& line) const
{
    int x = static_cast<int16_t>(word(kOriginX));
    if (has_mode(kRightAligned))
        x += available_width() - width_of(line.start, line.end);
    return static_cast<int16_t>(x);
}

int16_t Field::line_y(uint16_t number) const
{
    // kOriginY is stored unsigned but read as signed, because it goes negative once the field
    // scrolls down.
    return static_cast<int16_t>(static_cast<int16_t>(word(kOriginY)) + number * line_height());
}

uint16_t Field::caret() const
{
    // The caret is its line's offset plus its column, cut to the text length.
    return std::min<uint16_t>(static_cast<uint16_t>(word(kCaretLineOffset) + word(kCaretColumn)), length());
}

Located Field::locate_pos(uint16_t pos) const
{
    uint16_t start = 0, number = 0;
    // The walk starts from the furthest known line not after pos: the first visible line, then the
    // caret line if it lies between that and pos, or else the start of the text. Offsets past the
    // length are ignored.
    if (word(kFirstLineOffset) <= pos && word(kFirstLineOffset) <= length())
        start = word(kFirstLineOffset), number = word(kFirstLine);
    if (word(kCaretLineOffset) <= pos && word(kCaretLineOffset) >= start && word(kCaretLineOffset) <= length())
        start = word(kCaretLineOffset), number = word(kCaretLine);
    return locate(text(), start, number, pos, length());
}

uint16_t Field::position_at(int16_t x, int16_t y) const
{
    int row = (y - static_cast<int16_t>(word(kOriginY))) / std::max<int16_t>(line_height(), 1);
    // The row from y is clamped to the existing lines. The walk starts at the first visible line
    // when the row is at or below it, and at the top otherwise.
    row = std::clamp<int>(row, 0, std::max<int>(word(kLineCount), 1) - 1);
    uint16_t first = word(kFirstLine);
    Line line = row >= first ? first_line() : line_at(text(), 0, length());
    for (int n = row >= first ? first : 0; n < row && !line.last; ++n)
        line = line_at(text(), line.next, length());
    int cx = line_x(line);
    uint16_t pos = line.start;
    while (pos < line.end) {
        int w = unit_width(pos);
        // The position moves past a unit only once x reaches its middle: with a 10-pixel character
        // at 0, x 4 stays before it and x 5 goes after it.
        if (x < cx + w / 2)
            break;
        cx += w;
        pos = static_cast<uint16_t>(pos + unit_length(text(), pos, length()));
    }
    return pos;
}

void Field::set_first_line(uint16_t number) const
{
    uint16_t count = std::max<uint16_t>(word(kLineCount), 1);
    // The number is clamped to the last line, then the walk starts from the nearest known line,
    // first visible or caret line, that is not past the target.
    number = std::min<uint16_t>(number, static_cast<uint16_t>(count - 1));
    Line line = line_at(text(), 0, length());
    uint16_t n = 0;
    if (number >= word(kFirstLine) && word(kFirstLineOffset) <= length())
        line = first_line(), n = word(kFirstLine);
    if (number >= word(kCaretLine) && word(kCaretLine) >= n && word(kCaretLineOffset) <= length())
        line = caret_line(), n = word(kCaretLine);
    while (n < number && !line.last)
        line = line_at(text(), line.next, length()), ++n;
    set_word(kFirstLine, n);
    set_word(kFirstLineOffset, line.start);
    auto pixel = static_cast<uint16_t>(n * line_height());
    set_word(kFirstLinePixel, pixel);
    set_word(kScrollY, pixel);
    set_word(kOriginY, static_cast<uint16_t>(margin_y() - pixel));
}

void Field::place_caret(uint16_t pos, bool keep_selection) const
{
    pos = std::min(pos, length());
    Located at = locate_pos(pos);
    // The caret line words must be set before scroll_to_caret, which reads them. Scrolling then
    // sets the origins that update_caret uses.
    set_word(kCaretLine, at.number);
    set_word(kCaretLineOffset, at.line.start);
    set_word(kCaretColumn, static_cast<uint16_t>(pos - at.line.start));
    set_word(kCaretLinePixel, static_cast<uint16_t>(at.number * line_height()));
    if (!keep_selection)
        clear_selection();
    scroll_to_caret();
    update_caret();
}

void Field::scroll_to_caret() const
{
    bool scrolled = false;
    uint16_t line = word(kCaretLine);
    uint16_t first = word(kFirstLine);
    if (is_multi_line()) {
        // Vertically, a caret above the view makes it the first line, and one below makes it the
        // last visible line.
        if (line < first) {
            set_first_line(line);
            scrolled = true;
        } else if (line >= first + visible_lines()) {
            set_first_line(static_cast<uint16_t>(line - visible_lines() + 1));
            scrolled = true;
        }
    }
    Line l = caret_line();
    int x = width_of(l.start, caret()) + (has_mode(kRightAligned) ? available_width() - width_of(l.start, l.end) : 0);
    int scroll = static_cast<int16_t>(word(kScrollX));
    int quarter = std::max(available_width() / 4, 1);
    // Horizontal scrolling moves in quarter-width steps. With width 100 and the caret at 130 from
    // scroll 0, scroll goes to 25 and then 50, and stops because 130 < 150.
    while (x < scroll && scroll > 0)
        scroll = std::max(scroll - quarter, 0), scrolled = true;
    while (x >= scroll + available_width())
        scroll += quarter, scrolled = true;
    // Wrapped lines always fit; a line is wider only for the moment before it is broken again.
    if (has_mode(kWrap))
        scrolled = scrolled || scroll != 0, scroll = 0;
    set_word(kScrollX, static_cast<uint16_t>(scroll));
    // The drawing origin is the left margin minus the horizontal scroll.
    set_word(kOriginX, static_cast<uint16_t>(margin_x() - scroll));
    if (scrolled) {
        InvalidateRect(m_window, nullptr, 1);
        update_scroll_bar();
    }
}

void Field::update_caret() const
{
    // Only the focused field owns the system caret, so the others leave it alone.
    if (GetFocus() != m_window)
        return;
    Line l = caret_line();
    int x = line_x(l) + width_of(l.start, caret());
    SetCaretPos(static_cast<int16_t>(x), line_y(word(kCaretLine)));
}

void Field::update_scroll_bar() const
{
    // Showing or hiding the bar re-breaks the lines, which brings the bar up to date again: once.
    static bool updating = false;
    if (updating || !is_scrolling_list() || !(object_flags() & design::kFramed))
        return;
    struct Guard {
        Guard() { updating = true; }
        ~Guard() { updating = false; }
    } guard;
    // The range is how far the text height exceeds the visible height; a positive range shows the
    // bar.
    int range = static_cast<int16_t>(word(kTextHeight)) - visible_height();
    int16_t before = available_width();
    bool show = range > 0;
    bool shown = static_cast<DWORD>(GetWindowLong(m_window, GWL_STYLE)) & WS_VSCROLL;
    if (show != shown)
        ShowScrollBar(m_window, SB_VERT, show);
    SetScrollRange(m_window, SB_VERT, 0, static_cast<int16_t>(std::max(range, 0)), 0);
    SetScrollPos(m_window, SB_VERT, show ? static_cast<int16_t>(word(kFirstLinePixel)) : 0, 1);
    // Showing or hiding the bar changes the client width. Wrapped text is then broken again, and
    // the range and position are set again from the new height.
    if (available_width() != before && has_mode(kWrap)) {
        rebreak_all();
        range = static_cast<int16_t>(word(kTextHeight)) - visible_height();
        SetScrollRange(m_window, SB_VERT, 0, static_cast<int16_t>(std::max(range, 0)), 0);
        SetScrollPos(m_window, SB_VERT, range > 0 ? static_cast<int16_t>(word(kFirstLinePixel)) : 0, 1);
        InvalidateRect(m_window, nullptr, 1);
    }
}

void Field::measure_all() const
{
    uint16_t caret_pos = caret();
    // n breaks give n + 1 lines, and the text height is capped at 0xFFFF.
    uint16_t lines = static_cast<uint16_t>(count_breaks(text(), 0, length(), length()) + 1);
    set_word(kLineCount, lines);
    set_word(kTextHeight, static_cast<uint16_t>(std::min(lines * line_height(), 0xFFFF)));
    uint16_t first = word(kFirstLine);
    // The cached first and caret lines are cleared to 0, so set_first_line and locate_pos walk
    // from the top instead of from offsets that may no longer match the text.
    set_word(kFirstLine, 0);
    set_word(kFirstLineOffset, 0);
    set_word(kCaretLine, 0);
    set_word(kCaretLineOffset, 0);
    set_first_line(first);
    // The caret position read before the reset is located again in the new lines.
    Located at = locate_pos(caret_pos);
    set_word(kCaretLine, at.number);
    set_word(kCaretLineOffset, at.line.start);
    set_word(kCaretColumn, static_cast<uint16_t>(caret_pos - at.line.start));
    set_word(kCaretLinePixel, static_cast<uint16_t>(at.number * line_height()));
    set_word(kOriginX, static_cast<uint16_t>(margin_x() - static_cast<int16_t>(word(kScrollX))));
    update_scroll_bar();
}

void Field::invalidate_from(uint16_t line_number) const
{
    RECT r;
    GetClientRect(m_window, &r);
    int y = line_y(line_number);
    // Italic overhang, or a line above the first visible one, repaints from the top of the client
    // area.
    if (has_mode(kItalicOverhang) || line_number < word(kFirstLine))
        y = 0;
    r.top = static_cast<int16_t>(std::clamp<int>(y, 0, r.bottom));
    InvalidateRect(m_window, &r, 1);
}

// The selection runs from the smaller of anchor and end to the larger, cut to the length,
// whichever way it was made.
uint16_t Field::selection_from() const { return std::min(word(kAnchor), word(kSelectionEnd)); }
uint16_t Field::selection_to() const
{
    return std::min<uint16_t>(std::max(word(kAnchor), word(kSelectionEnd)), length());
}

void Field::set_selection(uint16_t anchor, uint16_t end) const
{
    // Repaints when a selection was showing or a non-empty one is set, so setting an empty
    // selection over an empty one costs no repaint.
    if (has_selection() || anchor != end)
        InvalidateRect(m_window, nullptr, 1);
    set_word(kAnchor, anchor);
    set_word(kSelectionEnd, end);
}

void Field::clear_selection() const
{
    if (has_selection())
        InvalidateRect(m_window, nullptr, 1);
    // Both ends become kNone, so has_selection reports nothing afterwards.
    set_word(kAnchor, kNone);
    set_word(kSelectionEnd, kNone);
}

} // namespace edit
