// Changes of a field's text: replacing a range, soft breaks of wrap mode, and the undo record.
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/edit/field.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace edit {

using namespace coding;

using namespace format;

namespace {

// A password field keeps its characters in the variable and one "*" each in the buffer; every change
// of the buffer is made to the variable too.
void mirror_password(const Field& f, uint16_t from, uint16_t to, const std::string& bytes)
{
    auto o = f.object();
    auto* v = static_cast<char*>(kernel::near_of(f.far(kVariable)));
    if (!o || !v || o->declared_length() == 0)
        return;
    uint32_t room = std::min<uint32_t>(o->declared_length(), kernel::bytes_after(f.far(kVariable)));
    if (room == 0)
        return;
    std::string s(v, strnlen(v, room));
    from = std::min<uint16_t>(from, static_cast<uint16_t>(s.size()));
    to = std::clamp<uint16_t>(to, from, static_cast<uint16_t>(s.size()));
    s.replace(from, to - from, bytes);
    s.resize(std::min<size_t>(s.size(), room - 1));
    std::memcpy(v, s.data(), s.size());
    v[s.size()] = 0;
}

void shift(uint8_t* p, uint16_t at, int delta)
{
    uint16_t v = get_u16(p);
    if (v == kNone)
        return;
    if (delta > 0 && v >= at)
        put_u16(p, static_cast<uint16_t>(v + delta));
    else if (delta < 0 && v > at)
        put_u16(p, static_cast<uint16_t>(v + delta));
}

} // namespace

bool Field::replace(uint16_t from, uint16_t to, const std::string& bytes) const
{
    uint8_t* t = text();
    uint16_t n = length();
    if (!t)
        return false;
    from = std::min(from, n);
    to = std::clamp(to, from, n);
    size_t used = word(kUsed) ? word(kUsed) : 1;
    size_t new_used = used - (to - from) + bytes.size();
    if (new_used > capacity())
        return false;
    Located at = locate_pos(from);
    uint16_t span_end = line_at(t, locate_pos(to).line.start, n).next;
    uint16_t before = count_breaks(t, at.line.start, span_end, n);
    std::memmove(t + from + bytes.size(), t + to, used - to);
    if (is_password()) {
        mirror_password(*this, from, to, bytes);
        std::memset(t + from, '*', bytes.size());
    } else {
        std::memcpy(t + from, bytes.data(), bytes.size());
    }
    t[new_used - 1] = 0;
    set_word(kUsed, static_cast<uint16_t>(new_used));
    auto new_n = static_cast<uint16_t>(new_used - 1);
    // The same stretch as before the change: up to the end of the line that held `to`, moved by the change.
    auto new_end = static_cast<uint16_t>(
        std::min<long>(static_cast<long>(span_end) + static_cast<long>(new_used) - static_cast<long>(used), new_n));
    uint16_t after = count_breaks(t, at.line.start, new_end, new_n);
    set_word(kLineCount, static_cast<uint16_t>(std::max(1, word(kLineCount) + after - before)));
    set_word(kTextHeight, static_cast<uint16_t>(std::min(word(kLineCount) * line_height(), 0xFFFF)));
    set_word(kCaretLine, at.number);
    set_word(kCaretLineOffset, at.line.start);
    set_word(kCaretColumn, static_cast<uint16_t>(from - at.line.start));
    set_word(kCaretLinePixel, static_cast<uint16_t>(at.number * line_height()));
    if (word(kFirstLineOffset) > from) {
        set_word(kFirstLine, at.number);
        set_word(kFirstLineOffset, at.line.start);
        set_first_line(at.number);
    }
    set_mode(kChanged, true);
    if (after != before)
        update_scroll_bar();
    return true;
}

void Field::delete_selection() const
{
    if (!has_selection())
        return;
    uint16_t from = selection_from(), to = selection_to();
    std::string removed(reinterpret_cast<const char*>(text()) + from, to - from);
    clear_selection();
    if (from < to && replace(from, to, {})) {
        record_removal(from, removed);
        if (has_mode(kWrap))
            rebreak(locate_pos(from).line.start, 1);
        invalidate_from(locate_pos(from).number);
    }
    place_caret(from);
}

void Field::shift_positions(uint16_t at, int delta) const
{
    shift(m_state + kAnchor, at, delta);
    shift(m_state + kSelectionEnd, at, delta);
    auto* u = static_cast<uint8_t*>(kernel::near_of(far(kUndo)));
    if (u && kernel::bytes_after(far(kUndo)) >= undo::kSaved) {
        shift(u + undo::kPlace, at, delta);
        shift(u + undo::kInsertedStart, at, delta);
        shift(u + undo::kInsertedEnd, at, delta);
    }
}

namespace {

// Where a line too wide for `room` is broken: after the last space (or before an embedded object) that
// fits; else after the last unit that fits, or after the first unit when none does.
uint16_t break_point(const Field& f, const Line& line, int room)
{
    const uint8_t* t = f.text();
    uint16_t n = f.length();
    int acc = 0;
    uint16_t fit = line.start, candidate = line.start;
    for (uint16_t p = line.start; p < line.end;) {
        uint16_t len = unit_length(t, p, n);
        int w = f.unit_width(p);
        if (acc + w > room)
            break;
        if (t[p] == kObjectByte && p > line.start)
            candidate = p;
        acc += w;
        p = static_cast<uint16_t>(p + len);
        fit = p;
        if (t[p - len] == ' ')
            candidate = p;
    }
    if (candidate > line.start && candidate < line.end)
        return candidate;
    if (fit > line.start)
        return fit;
    return static_cast<uint16_t>(line.start + unit_length(t, line.start, n));
}

// How much of the next line can move up into `room`: the end of the whole line when it all fits (0 is
// returned as "nothing"), else the place after the last space or around the last object that fits.
struct PullUp {
    bool whole = false;
    uint16_t until = 0;
};
PullUp pull_up(const Field& f, const Line& next, int room)
{
    const uint8_t* t = f.text();
    uint16_t n = f.length();
    int acc = 0;
    PullUp r { false, next.start };
    uint16_t p = next.start;
    while (p < next.end) {
        uint16_t len = unit_length(t, p, n);
        int w = f.unit_width(p);
        if (acc + w > room)
            return r;
        if (t[p] == kObjectByte && p > next.start)
            r.until = p;
        acc += w;
        p = static_cast<uint16_t>(p + len);
        if (t[p - len] == ' ' || t[p - len] == kObjectByte)
            r.until = p;
    }
    r.whole = true;
    r.until = p;
    return r;
}

} // namespace

namespace {

// The walk of one re-breaking: positions it keeps at the same character while soft breaks come and go.
struct Walk {
    const Field& f;
    uint16_t caret;
    uint16_t first_offset;
    uint16_t first_number;

    bool insert_soft(uint16_t at)
    {
        uint8_t* t = f.text();
        uint16_t used = f.word(kUsed);
        if (!t || used >= f.capacity())
            return false;
        std::memmove(t + at + 1, t + at, used - at);
        t[at] = kReturn;
        f.set_word(kUsed, static_cast<uint16_t>(used + 1));
        f.set_word(kLineCount, static_cast<uint16_t>(f.word(kLineCount) + 1));
        if (caret >= at)
            ++caret;
        if (first_offset > at)
            ++first_offset, ++first_number;
        return true;
    }

    void remove_soft(uint16_t at, uint16_t line_start, uint16_t line_number)
    {
        uint8_t* t = f.text();
        uint16_t used = f.word(kUsed);
        std::memmove(t + at, t + at + 1, used - at - 1);
        f.set_word(kUsed, static_cast<uint16_t>(used - 1));
        f.set_word(kLineCount, static_cast<uint16_t>(std::max(f.word(kLineCount) - 1, 1)));
        if (caret > at)
            --caret;
        if (first_offset == at + 1) {
            first_offset = line_start;
            first_number = line_number;
        } else if (first_offset > at) {
            --first_offset, --first_number;
        }
    }
};

} // namespace

bool Field::rebreak(uint16_t start, uint16_t at_least) const
{
    if (!text())
        return true;
    Located from = locate_pos(start);
    Walk walk { *this, caret(), word(kFirstLineOffset), word(kFirstLine) };
    int room = available_width();
    uint16_t pos = from.line.start, number = from.number;
    for (uint32_t checked = 0;; ++checked) {
        const uint8_t* t = text();
        Line line = line_at(t, pos, length());
        bool changed = false;
        int w = width_of(line.start, line.end);
        if (w > room) {
            uint16_t at = break_point(*this, line, room);
            if (at < line.end) {
                if (!walk.insert_soft(at))
                    return false;
                shift_positions(at, 1);
                changed = true;
            }
        } else if (line.soft) {
            Line next = line_at(t, line.next, length());
            PullUp up = pull_up(*this, next, room - w);
            if (up.whole || up.until > next.start) {
                walk.remove_soft(line.end, line.start, number);
                shift_positions(line.end, -1);
                if (!up.whole) {
                    walk.insert_soft(static_cast<uint16_t>(up.until - 1));
                    shift_positions(static_cast<uint16_t>(up.until - 1), 1);
                }
                changed = true;
                // A line that took all of the next one may take some of the line after it as well.
                if (up.whole)
                    continue;
            }
        }
        line = line_at(text(), pos, length());
        if (line.last || (!changed && checked >= at_least))
            break;
        pos = line.next;
        ++number;
    }
    set_word(kTextHeight, static_cast<uint16_t>(std::min(word(kLineCount) * line_height(), 0xFFFF)));
    set_word(kFirstLine, walk.first_number);
    set_word(kFirstLineOffset, walk.first_offset);
    Located c = walk.caret >= from.line.start ? locate(text(), from.line.start, from.number, walk.caret, length())
                                              : locate(text(), 0, 0, walk.caret, length());
    set_word(kCaretLine, c.number);
    set_word(kCaretLineOffset, c.line.start);
    set_word(kCaretColumn, static_cast<uint16_t>(walk.caret - c.line.start));
    set_word(kCaretLinePixel, static_cast<uint16_t>(c.number * line_height()));
    set_first_line(walk.first_number);
    update_scroll_bar();
    return true;
}

void Field::rebreak_all() const
{
    if (!has_mode(kWrap))
        return;
    rebreak(0, 0xFFFF);
    measure_all();
}

// ---- Undo ----
// The record lives in its own block in the layout programs see (edit_format.h); the shared text model
// decides what a change makes of it.

namespace {

std::optional<text::Undo> load_undo(const Field& f)
{
    FarPtr far = f.far(kUndo);
    if (!far || kernel::bytes_after(far) < undo::kSaved)
        return std::nullopt;
    const auto* u = static_cast<const uint8_t*>(kernel::near_of(far));
    text::Undo r;
    r.running = u[undo::kRunning] != 0;
    r.kind = u[undo::kKind];
    r.place = get_u16(u + undo::kPlace);
    r.inserted_from = get_u16(u + undo::kInsertedStart);
    r.inserted_to = get_u16(u + undo::kInsertedEnd);
    uint32_t room
        = std::min<uint32_t>(get_u16(u + undo::kRoom), static_cast<uint32_t>(kernel::bytes_after(far) - undo::kSaved));
    r.saved.assign(
        reinterpret_cast<const char*>(u + undo::kSaved), std::min<uint32_t>(get_u16(u + undo::kSavedLength), room));
    return r;
}

// Writes the record into its block, growing it (with room to spare for a run of typing) when the saved
// text no longer fits; without memory the change cannot be undone and the record goes.
void store_undo(const Field& f, const text::Undo& r)
{
    auto* u = static_cast<uint8_t*>(kernel::near_of(f.far(kUndo)));
    uint32_t room = u ? kernel::bytes_after(f.far(kUndo)) : 0;
    if (room < undo::kSaved + r.saved.size()) {
        size_t want = std::min<size_t>(undo::kSaved + std::max<size_t>(r.saved.size() + 64, 16), 0xFFFF);
        if (want < undo::kSaved + r.saved.size()) {
            f.free_undo();
            return;
        }
        u = static_cast<uint8_t*>(
            u ? TAVREALLOC(u, static_cast<uint32_t>(want)) : TAVALLOC(static_cast<uint32_t>(want)));
        if (!u || TAVMEMSIZE(u) < want) {
            put_u32(f.state() + kUndo, u ? kernel::far_of(u) : 0);
            f.free_undo();
            return;
        }
        put_u32(f.state() + kUndo, kernel::far_of(u));
        room = static_cast<uint32_t>(want);
    }
    u[undo::kRunning] = r.running ? 1 : 0;
    u[undo::kKind] = r.kind;
    put_u16(
        u + undo::kRoom, static_cast<uint16_t>(std::min<uint32_t>(room - static_cast<uint32_t>(undo::kSaved), 0xFFFF)));
    put_u16(u + undo::kPlace, r.place);
    put_u16(u + undo::kSavedLength, static_cast<uint16_t>(r.saved.size()));
    put_u16(u + undo::kInsertedStart, r.inserted_from);
    put_u16(u + undo::kInsertedEnd, r.inserted_to);
    std::memcpy(u + undo::kSaved, r.saved.data(), r.saved.size());
}

} // namespace

void Field::record_typing(uint16_t at, uint16_t inserted, const std::string& removed) const
{
    if (is_password())
        return;
    text::Undo r = load_undo(*this).value_or(text::Undo {});
    text::record_typing(r, at, inserted, removed);
    store_undo(*this, r);
}

void Field::record_removal(uint16_t at, const std::string& removed) const
{
    if (is_password())
        return;
    store_undo(*this, text::replacement(at, 0, removed));
}

void Field::end_undo_run() const
{
    if (auto* u = static_cast<uint8_t*>(kernel::near_of(far(kUndo)));
        u && kernel::bytes_after(far(kUndo)) >= undo::kSaved)
        u[undo::kRunning] = 0;
}

bool Field::undo() const
{
    auto r = load_undo(*this);
    if (!r)
        return false;
    text::UndoChange change = text::undo_change(*r, text(), length());
    clear_selection();
    if (!replace(change.from, change.to, change.bytes))
        return false;
    // The record now holds what the undo removed, so that a second undo restores the change.
    store_undo(*this, change.redo);
    rebreak_all();
    place_caret(static_cast<uint16_t>(change.from + change.bytes.size()));
    InvalidateRect(m_window, nullptr, 1);
    return true;
}

void Field::free_undo() const
{
    if (void* u = kernel::near_of(far(kUndo)))
        TAVDEALLOC(u);
    put_u32(m_state + kUndo, 0);
}

} // namespace edit
