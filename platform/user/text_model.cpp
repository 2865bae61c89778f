/*
 * Implements the text model by walking bytes one unit at a time from a position the caller gives:
 * unit_length decides each step's size and is_break_at spots line breaks. line_at, locate,
 * previous_unit, count_breaks, word_at and the clipboard conversions are all loops over those two.
 * No index is kept, so every query rescans from its starting point, which must lie on a unit
 * boundary. The undo functions stand apart: record_typing extends or restarts one Undo record, and
 * undo_change turns a record into a replacement plus the inverse record, built with replacement.
 */
#include "platform/user/text_model.h"

#include "platform/gdi/code_page.h"

#include <algorithm>

namespace text {

namespace {

// The walks never wrap the 16-bit sum, because unit_length never returns more than length - pos.
uint16_t after(uint16_t pos, uint16_t count) { return static_cast<uint16_t>(pos + count); }

// In the field form a tab byte is not a space. Tabs pasted into fields arrive as spaces instead.
bool is_space(uint8_t c, const Form& form) { return c == ' ' || (!form.marks && c == '\t'); }

bool is_word_character(uint8_t c, const Form& form)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // Letters of the code page have a case of their own; the sharp s has none but is a letter.
    return !form.ascii_words && c >= 0x80 && (gdi::ansi_upper(c) != gdi::ansi_lower(c) || c == 0xDF);
}

} // namespace

// A first byte breaks only when lone_first is set or the second byte follows it. A second byte
// breaks alone when lone_second is set. For plain "a\nb\rc", the '\n' at 1 breaks but the '\r' at
// 3 does not. The walks step over a pair as one unit, so its second byte is never tested at its
// own position.
bool is_break_at(const uint8_t* text, uint16_t pos, uint16_t length, const Form& form)
{
    if (pos >= length)
        return false;
    uint8_t c = text[pos];
    if (c == form.first)
        return form.lone_first || (pos + 1 < length && text[pos + 1] == form.second);
    return c == form.second && form.lone_second;
}

uint16_t unit_length(const uint8_t* text, uint16_t pos, uint16_t length, const Form& form)
{
    if (pos >= length)
        return 0;
    auto left = static_cast<uint16_t>(length - pos);
    uint8_t c = text[pos];
    // An object or fixed pair cut short by the end counts only the bytes left. For "a\b", the unit
    // at 1 is 1 byte.
    if (form.marks && c == kObjectByte)
        return std::min(kObjectUnit, left);
    if (form.marks && c == kFixedByte)
        return std::min<uint16_t>(2, left);
    // Checking left >= 2 keeps the look at pos + 1 inside the text.
    if (c == form.first && left >= 2 && text[pos + 1] == form.second)
        return 2;
    return 1;
}

Line line_at(const uint8_t* text, uint16_t start, uint16_t length, const Form& form)
{
    Line line;
    line.start = std::min(start, length);
    uint16_t pos = line.start;
    while (pos < length && !is_break_at(text, pos, length, form))
        pos = after(pos, unit_length(text, pos, length, form));
    line.end = std::min(pos, length);
    // No break was found, so this is the last line and next is the text's length.
    if (line.end >= length) {
        line.next = length;
        line.last = true;
        return line;
    }
    line.soft = form.soft_second && text[line.end] == form.second;
    line.next = after(line.end, unit_length(text, line.end, length, form));
    return line;
}

// Returns the last boundary before pos. It returns from itself when pos <= from. For "ab\r\ncd"
// from 0 to 4, at steps 0, 1, 2, 4, so the result is 2.
uint16_t previous_unit(const uint8_t* text, uint16_t from, uint16_t pos, uint16_t length, const Form& form)
{
    uint16_t at = from;
    uint16_t before = from;
    while (at < pos && at < length) {
        before = at;
        at = after(at, unit_length(text, at, length, form));
    }
    return before;
}

Located locate(
    const uint8_t* text, uint16_t from_start, uint16_t from_number, uint16_t pos, uint16_t length, const Form& form)
{
    Located found { line_at(text, from_start, length, form), from_number };
    // A pos equal to a line's next belongs to the following line. A pos at or past the end stays
    // in the last line.
    while (!found.line.last && found.line.next <= pos) {
        found.line = line_at(text, found.line.next, length, form);
        ++found.number;
    }
    return found;
}

// A pair counts as one break. Soft breaks are counted too, since is_break_at reports a lone second
// byte whenever lone_second is set.
uint16_t count_breaks(const uint8_t* text, uint16_t from, uint16_t to, uint16_t length, const Form& form)
{
    uint16_t n = 0;
    uint16_t pos = from;
    to = std::min(to, length);
    while (pos < to) {
        if (is_break_at(text, pos, length, form))
            ++n;
        pos = after(pos, unit_length(text, pos, length, form));
    }
    return n;
}

Span word_at(const uint8_t* text, uint16_t pos, uint16_t length, const Line& line, const Form& form)
{
    // At or past the line's end, the span is the whole line.
    if (pos >= line.end)
        return { line.start, line.end };
    uint16_t from = line.start;
    for (uint16_t at = line.start; at < pos;) {
        uint16_t unit = unit_length(text, at, length, form);
        // from ends just after the last space or embedded object before pos.
        if (is_space(text[at], form) || (form.marks && text[at] == kObjectByte))
            from = after(at, unit);
        at = after(at, unit);
    }
    uint16_t to = pos;
    // Steps byte by byte and stops at a fixed-character marker or an object byte, neither being a
    // word character.
    while (to < line.end && !(form.marks && text[to] == kFixedByte) && is_word_character(text[to], form))
        ++to;
    while (to < line.end && is_space(text[to], form))
        ++to;
    // The max keeps at least the unit at pos selected when pos is on a non-word, non-space byte.
    return { from, std::max(to, after(pos, unit_length(text, pos, length, form))) };
}

std::string clipboard_text(const uint8_t* text, uint16_t from, uint16_t to, uint16_t length, const Form& form)
{
    std::string out;
    to = std::min(to, length);
    uint16_t pos = from;
    while (pos < to) {
        uint16_t unit = unit_length(text, pos, length, form);
        uint8_t c = text[pos];
        if (is_break_at(text, pos, length, form)) {
            // Soft breaks are dropped. Hard breaks, paired or lone, become CR LF, so a plain lone
            // LF comes out as CR LF.
            if (!(form.soft_second && c == form.second))
                out += "\r\n";
        } else if (form.marks && c == kFixedByte) {
            if (unit == 2)
                out.push_back(static_cast<char>(text[pos + 1]));
        } else if (!(form.marks && c == kObjectByte)) {
            out.push_back(static_cast<char>(c));
        }
        pos = after(pos, unit);
    }
    return out;
}

// refused is added to, not reset, and stops at 0xFFFF. Other control bytes below 32 are dropped
// without being counted.
std::string from_clipboard(std::string_view clipboard, bool single_line, uint16_t& refused, const Form& form)
{
    std::string out;
    for (size_t i = 0; i < clipboard.size(); ++i) {
        auto c = static_cast<uint8_t>(clipboard[i]);
        if (c == '\r' || c == '\n') {
            if (single_line)
                break;
            // CR LF yields one break, not two.
            if (c == '\r' && i + 1 < clipboard.size() && clipboard[i + 1] == '\n')
                ++i;
            out.push_back(static_cast<char>(form.first));
            out.push_back(static_cast<char>(form.second));
        } else if (c == '\t') {
            out.push_back(form.marks ? ' ' : '\t');
        } else if (c >= 32 && gdi::ansi_defined(c)) {
            out.push_back(static_cast<char>(c));
        } else if (c >= 32 && refused < 0xFFFF) {
            ++refused;
        }
    }
    return out;
}

bool record_typing(Undo& undo, uint16_t at, uint16_t inserted, std::string_view removed)
{
    bool running = undo.running && undo.kind == kTyping && undo.inserted_to == at;
    if (running && removed.empty()) {
        undo.inserted_to = after(at, inserted);
        return true;
    }
    // Overwriting one character after another saves each in turn behind the others.
    if (running && removed.size() == 1 && undo.place + undo.saved.size() == at && undo.saved.size() < 0xFFFF) {
        undo.saved += removed;
        undo.inserted_to = after(at, inserted);
        return true;
    }
    // This is a restart, so false is returned. The new record begins a run at at.
    undo = replacement(at, inserted, removed);
    undo.running = true;
    undo.kind = kTyping;
    return false;
}

Undo replacement(uint16_t at, uint16_t inserted, std::string_view removed)
{
    Undo undo;
    undo.kind = kReplaced;
    undo.place = at;
    undo.inserted_from = at;
    undo.inserted_to = after(at, inserted);
    // Saved text is capped at 0xFFFF bytes to keep sizes within a word.
    undo.saved = std::string(removed.substr(0, 0xFFFF));
    return undo;
}

UndoChange undo_change(const Undo& undo, const uint8_t* text, uint16_t length)
{
    UndoChange change;
    change.from = std::min(undo.inserted_from, length);
    // Clamping keeps a stale range inside the current text. A record for 40..45 on a 5-byte text
    // gives from = to = 5.
    change.to = std::clamp(undo.inserted_to, change.from, length);
    change.bytes = undo.saved;
    std::string_view inserted(reinterpret_cast<const char*>(text) + change.from, change.to - change.from);
    // The redo record saves the bytes now in the range and inserts as many as are put back, so
    // undo_change(redo) reverses this change. It is kReplaced and not running.
    change.redo = replacement(change.from, static_cast<uint16_t>(change.bytes.size()), inserted);
    return change;
}

} // namespace text
