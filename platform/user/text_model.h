// The text model that every edit control shares: the units the caret steps over, lines, the word a
// double-click selects, conversion to and from the clipboard's text, and the one-level undo record.
// It reads bytes of the ANSI code page; nothing here knows windows or fonts. The dialogs' plain "EDIT"
// keeps its text as the clipboard does (lines end in CR LF); the run time's fields keep theirs in their
// own form (lines end in 10, 13, a lone 13 is a soft break of wrap mode, 8 c is a fixed template
// character, 4 and 33 more bytes an embedded object). A Form tells the functions which.
//
// Every function takes the text's length and never reads at or past it, whatever the bytes say: a
// marker or an embedded object cut short by the end counts only as far as the text goes. Texts of
// either kind hold at most 0xFFFF bytes, so positions are words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

struct Form {
    uint8_t first = '\r'; // a hard line break is the pair first, second
    uint8_t second = '\n';
    bool lone_first = false;  // a lone first byte breaks a line too
    bool lone_second = true;  // a lone second byte breaks a line
    bool soft_second = false; // ... as a soft break: no line break of the text itself (wrap mode)
    bool marks = false;       // fixed-character pairs and embedded objects
    bool ascii_words = false; // words are A-Z, a-z, 0-9 only; else every letter of the code page
};

// The dialogs' plain text: CR LF, or a lone LF, ends a line.
inline constexpr Form kPlainText {};
// The run time's fields: 10, 13 a hard break, a lone 10 a break, a lone 13 a soft break.
inline constexpr Form kFieldText { .first = 10,
    .second = 13,
    .lone_first = true,
    .lone_second = true,
    .soft_second = true,
    .marks = true,
    .ascii_words = true };

inline constexpr uint8_t kObjectByte = 4;
inline constexpr uint8_t kFixedByte = 8;
inline constexpr uint16_t kObjectUnit = 34;

// A unit is what the caret steps over as one position: a character, a line break pair, and in fields
// a fixed-character pair (2 bytes) or an embedded object (34 bytes).
uint16_t unit_length(const uint8_t* text, uint16_t pos, uint16_t length, const Form& form);
bool is_break_at(const uint8_t* text, uint16_t pos, uint16_t length, const Form& form);

// One line: its first byte, where its characters end (its break begins) and where the next line
// begins (after the break, or the text's end).
struct Line {
    uint16_t start = 0;
    uint16_t end = 0;
    uint16_t next = 0;
    bool soft = false; // ends with a soft break
    bool last = false; // no line follows
};
Line line_at(const uint8_t* text, uint16_t start, uint16_t length, const Form& form);

// The start of the unit before `pos`, walking from a unit boundary at or before it (a line's start).
uint16_t previous_unit(const uint8_t* text, uint16_t from, uint16_t pos, uint16_t length, const Form& form);

// The line that holds `pos`, walking from a known line start at or before it, with its number counted
// from that start's number.
struct Located {
    Line line;
    uint16_t number = 0;
};
Located locate(
    const uint8_t* text, uint16_t from_start, uint16_t from_number, uint16_t pos, uint16_t length, const Form& form);

// The number of line breaks in [from, to).
uint16_t count_breaks(const uint8_t* text, uint16_t from, uint16_t to, uint16_t length, const Form& form);

// The word around `pos` for a double-click: back to just after a space (or the line's start or an
// embedded object), forward over letters and digits, then over spaces. At a line's end: the line.
struct Span {
    uint16_t from = 0;
    uint16_t to = 0;
};
Span word_at(const uint8_t* text, uint16_t pos, uint16_t length, const Line& line, const Form& form);

// The text of [from, to) for the clipboard: line breaks become CR LF, soft breaks vanish, fixed
// characters lose their markers, embedded objects are left out.
std::string clipboard_text(const uint8_t* text, uint16_t from, uint16_t to, uint16_t length, const Form& form);

// Clipboard text made into the form's bytes: CR LF, CR or LF become the form's line break; other
// control bytes are dropped; a tab is kept where the form has no tab marks, else it becomes a space. A
// single-line text takes the text up to its first break. Bytes the code page does not define are
// dropped and counted in `refused`.
std::string from_clipboard(std::string_view clipboard, bool single_line, uint16_t& refused, const Form& form);

// ---- Undo ----
// One level of undo: where the change happened, the text it removed (saved) and the range of what it
// inserted. Undoing removes the inserted range, puts the saved text back and yields the record that
// undoes the undo, so a second undo restores the change.
struct Undo {
    bool running = false; // a run of typing continues (ended by losing the focus)
    uint8_t kind = 0;     // kTyping or kReplaced
    uint16_t place = 0;   // where the saved text belongs
    uint16_t inserted_from = 0;
    uint16_t inserted_to = 0;
    std::string saved;
};
inline constexpr uint8_t kTyping = 1;
inline constexpr uint8_t kReplaced = 2;

// Typing: `inserted` bytes typed at `at` in place of `removed`. A running typing record that this
// continues (typing on where the last character went, overwriting one character after another) is
// extended and true returned; otherwise the record is started anew and false returned.
bool record_typing(Undo& undo, uint16_t at, uint16_t inserted, std::string_view removed);
// Any other change: `removed` taken out at `at` and `inserted` bytes put in its place.
Undo replacement(uint16_t at, uint16_t inserted, std::string_view removed);

// What undoing the record does to a text of `length`: replace [from, to) with `bytes`; `redo` is the
// record that undoes this undo.
struct UndoChange {
    uint16_t from = 0;
    uint16_t to = 0;
    std::string bytes;
    Undo redo;
};
UndoChange undo_change(const Undo& undo, const uint8_t* text, uint16_t length);

} // namespace text
