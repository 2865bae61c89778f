/*
 * Reads the fields' byte form of text, in which lines end at a kLineFeed or kReturn byte and a
 * line ending in kReturn is a soft break. Positions advance by units from unit_length, so the
 * other functions step only on unit starts. line_at finds one line, and locate and count_breaks
 * walk from a known line start. clipboard_text and buffer_text convert between buffer bytes and
 * clipboard text in each direction. No walk reads at or past `length`, and a unit cut short by
 * `length` is clipped to it.
 */
#include "runtime/edit/text_model.h"

#include "platform/gdi/code_page.h"
#include "runtime/edit/edit_format.h"

#include <algorithm>

namespace edit {

using namespace format;

bool is_break_at(const uint8_t* text, uint16_t pos, uint16_t length)
{
    return pos < length && (text[pos] == kLineFeed || text[pos] == kReturn);
}

bool is_soft_break_at(const uint8_t* text, uint16_t pos, uint16_t length)
{
    return pos < length && text[pos] == kReturn;
}

uint16_t unit_length(const uint8_t* text, uint16_t pos, uint16_t length)
{
    if (pos >= length)
        return 0;
    uint16_t left = static_cast<uint16_t>(length - pos);
    switch (text[pos]) {
    // An object unit is kObjectUnit bytes, clipped to what is left; a fixed byte takes the byte
    // after it.
    case kObjectByte: return std::min<uint16_t>(kObjectUnit, left);
    case kFixedByte: return std::min<uint16_t>(2, left);
    // A kLineFeed followed by kReturn is one 2-byte unit, so a hard break counts as a single
    // break.
    case kLineFeed: return (left >= 2 && text[pos + 1] == kReturn) ? 2 : 1;
    default: return 1;
    }
}

Line line_at(const uint8_t* text, uint16_t start, uint16_t length)
{
    Line line;
    line.start = std::min(start, length);
    uint16_t pos = line.start;
    while (pos < length && !is_break_at(text, pos, length))
        pos = static_cast<uint16_t>(pos + unit_length(text, pos, length));
    line.end = std::min(pos, length);
    if (line.end >= length) {
        // Nothing follows the last line, so `next` equals `length` and `soft` keeps its default.
        line.next = length;
        line.last = true;
        return line;
    }
    line.soft = text[line.end] == kReturn;
    // `next` skips the whole break unit: 2 bytes after a kLineFeed kReturn pair, 1 after a lone
    // kReturn.
    line.next = static_cast<uint16_t>(line.end + unit_length(text, line.end, length));
    return line;
}

uint16_t previous_unit(const uint8_t* text, uint16_t line_start, uint16_t pos, uint16_t length)
{
    // Units cannot be read backwards, so the walk goes forward from the line start and keeps the
    // start of the unit it stepped over last; with pos at line_start the result is line_start.
    uint16_t at = line_start;
    uint16_t before = line_start;
    while (at < pos && at < length) {
        before = at;
        at = static_cast<uint16_t>(at + unit_length(text, at, length));
    }
    return before;
}

Located locate(const uint8_t* text, uint16_t from_start, uint16_t from_number, uint16_t pos, uint16_t length)
{
    Located found { line_at(text, from_start, length), from_number };
    // A line stays found while its `next` is past pos, so pos at a line's end (on its break)
    // belongs to that line.
    while (!found.line.last && found.line.next <= pos) {
        found.line = line_at(text, found.line.next, length);
        ++found.number;
    }
    return found;
}

uint16_t count_breaks(const uint8_t* text, uint16_t from, uint16_t to, uint16_t length)
{
    uint16_t n = 0;
    uint16_t pos = from;
    to = std::min(to, length);
    while (pos < to) {
        if (is_break_at(text, pos, length))
            ++n;
        pos = static_cast<uint16_t>(pos + unit_length(text, pos, length));
    }
    return n;
}

namespace {

bool is_word_character(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

} // namespace

Span word_at(const uint8_t* text, uint16_t pos, uint16_t length, const Line& line)
{
    // At or past the line's end the whole line is the word.
    if (pos >= line.end)
        return { line.start, line.end };
    uint16_t from = line.start;
    for (uint16_t at = line.start; at < pos;) {
        uint16_t unit = unit_length(text, at, length);
        // The word starts after the last space or object before pos.
        if (text[at] == ' ' || text[at] == kObjectByte)
            from = static_cast<uint16_t>(at + unit);
        at = static_cast<uint16_t>(at + unit);
    }
    uint16_t to = pos;
    while (to < line.end && text[to] != kFixedByte && is_word_character(text[to]))
        ++to;
    while (to < line.end && text[to] == ' ')
        ++to;
    // At least one unit is taken, so a click on punctuation still selects something.
    return { from, std::max(to, static_cast<uint16_t>(pos + unit_length(text, pos, length))) };
}

std::string clipboard_text(const uint8_t* text, uint16_t from, uint16_t to, uint16_t length)
{
    std::string out;
    to = std::min(to, length);
    uint16_t pos = from;
    while (pos < to) {
        uint16_t unit = unit_length(text, pos, length);
        uint8_t c = text[pos];
        // Hard breaks become CR LF, a fixed unit gives its second byte, and soft breaks and
        // objects are dropped.
        if (c == kLineFeed)
            out += "\r\n";
        else if (c == kFixedByte && unit == 2)
            out.push_back(static_cast<char>(text[pos + 1]));
        else if (c != kReturn && c != kObjectByte && c != kFixedByte)
            out.push_back(static_cast<char>(c));
        pos = static_cast<uint16_t>(pos + unit);
    }
    return out;
}

std::string buffer_text(const std::string& clipboard, bool single_line, uint16_t& refused)
{
    std::string out;
    for (size_t i = 0; i < clipboard.size(); ++i) {
        auto c = static_cast<uint8_t>(clipboard[i]);
        if (c == '\r' || c == '\n') {
            // A single-line field keeps only the text before the first CR or LF.
            if (single_line)
                break;
            // CR LF, a lone CR and a lone LF each become one kLineFeed kReturn pair.
            if (c == '\r' && i + 1 < clipboard.size() && clipboard[i + 1] == '\n')
                ++i;
            out.push_back(static_cast<char>(kLineFeed));
            out.push_back(static_cast<char>(kReturn));
        } else if (c == '\t') {
            out.push_back(' ');
        } else if (c >= 32 && gdi::ansi_defined(c)) {
            out.push_back(static_cast<char>(c));
        } else if (c >= 32 && refused < 0xFFFF) {
            ++refused;
        }
    }
    return out;
}

} // namespace edit
