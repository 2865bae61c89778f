// The text model of the edit control: units, lines, words, clipboard conversion and the undo record,
// over a buffer of the control's text bytes (see edit_format.h). Nothing here knows windows or fonts,
// so the control, its tests and the fuzz target share one reading of the bytes.
//
// Every function takes the text's length (used length without the terminating zero) and never reads
// at or past it, whatever the bytes say: a fixed-character marker or an embedded object cut short by
// the end counts only as far as the text goes.
#pragma once

#include <cstdint>
#include <string>

namespace edit {

// A unit is what the caret steps over as one position: a character, a fixed-character pair (2 bytes),
// an embedded object (34 bytes) or a hard line break (10, 13).
uint16_t unit_length(const uint8_t* text, uint16_t pos, uint16_t length);
bool is_break_at(const uint8_t* text, uint16_t pos, uint16_t length);
bool is_soft_break_at(const uint8_t* text, uint16_t pos, uint16_t length);

// One line: its first byte, where its characters end (its break begins) and where the next line
// begins (after the break, or the text's end).
struct Line {
    uint16_t start = 0;
    uint16_t end = 0;
    uint16_t next = 0;
    bool soft = false; // ends with a soft break
    bool last = false; // no line follows
};
Line line_at(const uint8_t* text, uint16_t start, uint16_t length);

// The start of the unit before `pos` on its line, walking from the line's start.
uint16_t previous_unit(const uint8_t* text, uint16_t line_start, uint16_t pos, uint16_t length);

// The line that holds `pos`, walking from a known line start at or before it, with its number counted
// from that start's number.
struct Located {
    Line line;
    uint16_t number = 0;
};
Located locate(const uint8_t* text, uint16_t from_start, uint16_t from_number, uint16_t pos, uint16_t length);

// The number of line breaks in [from, to).
uint16_t count_breaks(const uint8_t* text, uint16_t from, uint16_t to, uint16_t length);

// The word around `pos` for a double-click: back to just after a space (or the line's start or an
// embedded object), forward over letters and digits, then over spaces. At a line's end: the line.
struct Span {
    uint16_t from = 0;
    uint16_t to = 0;
};
Span word_at(const uint8_t* text, uint16_t pos, uint16_t length, const Line& line);

// The text of [from, to) for the clipboard: hard breaks become CR LF, soft breaks vanish, fixed
// characters lose their markers, embedded objects are left out.
std::string clipboard_text(const uint8_t* text, uint16_t from, uint16_t to, uint16_t length);

// Clipboard text made into buffer bytes: CR LF, CR or LF become 10, 13; other control bytes are
// dropped, a tab becomes a space. A single-line field takes the text up to its first break. Bytes the
// code page does not define are dropped and counted in `refused`.
std::string buffer_text(const std::string& clipboard, bool single_line, uint16_t& refused);

} // namespace edit
