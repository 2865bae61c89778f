// One edit control seen through its 70-byte state: the buffer it edits, its lines, caret, selection,
// undo record and the object record it belongs to. A Field is a view made for each message; it owns
// nothing, the state block belongs to the window (freed when it is destroyed).
#pragma once

#include "platform/coding.h"
#include "platform/types.h"
#include "runtime/card_windows/card_events.h"
#include "runtime/designs/design_reader.h"
#include "runtime/edit/edit_format.h"
#include "runtime/edit/text_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace edit {

using namespace coding;

// The event link as the fields read and write it.
namespace link = card_windows::event_link;

// Character widths of a font, measured once per font.
struct FontMetrics {
    int16_t widths[256] {};
    int16_t height = 16;
};
const FontMetrics& metrics_of(HFONT font);
// Drops the widths of a font about to be deleted (its handle may later name another font).
void forget_metrics(HFONT font);

class Field {
public:
    Field(HWND window, uint8_t* state);
    // The field of a window of class "TAVEDIT", when its state exists.
    static std::optional<Field> of(HWND window);

    HWND window() const { return m_window; }
    uint8_t* state() const { return m_state; }
    uint16_t word(size_t offset) const { return get_u16(m_state + offset); }
    void set_word(size_t offset, uint16_t value) const { put_u16(m_state + offset, value); }
    uint32_t far(size_t offset) const { return get_u32(m_state + offset); }
    uint16_t mode() const { return word(format::kMode); }
    bool has_mode(uint16_t bits) const { return mode() & bits; }
    void set_mode(uint16_t bits, bool on) const;

    // ---- The object and its card ----
    std::optional<cards::CardDesign> card() const;
    std::optional<cards::ObjectRecord> object() const;
    uint8_t kind() const;
    uint8_t object_flags() const;
    uint16_t options() const;
    bool is_list() const;
    bool is_number() const;
    bool is_template() const;
    bool is_password() const;
    bool is_multi_line() const { return is_list(); }
    bool is_scrolling_list() const;
    bool editable() const;
    HWND card_window() const;

    // ---- The buffer ----
    uint8_t* text() const;
    uint16_t length() const; // used length without the zero
    uint16_t capacity() const { return word(format::kCapacity); }
    std::string text_string() const;

    // ---- Geometry ----
    const FontMetrics& metrics() const;
    int16_t line_height() const { return metrics().height; }
    int16_t unit_width(uint16_t pos) const;
    int16_t width_of(uint16_t from, uint16_t to) const;
    int16_t available_width() const; // client width less the border's 8 pixels
    int16_t visible_height() const;
    int16_t margin_x() const;
    int16_t margin_y() const;
    int16_t line_x(const Line& line) const; // where a line starts, in client pixels
    int16_t line_y(uint16_t number) const;
    uint16_t visible_lines() const;
    Line first_line() const { return line_at(text(), word(format::kFirstLineOffset), length()); }
    Line caret_line() const { return line_at(text(), word(format::kCaretLineOffset), length()); }
    uint16_t caret() const;
    // The line holding a position, found from the nearest line start the state knows.
    Located locate_pos(uint16_t pos) const;
    // The position under a client point.
    uint16_t position_at(int16_t x, int16_t y) const;

    // ---- Lines and scrolling ----
    void measure_all() const; // counts lines, recomputes offsets, height, scroll bar
    void set_first_line(uint16_t number) const;
    void place_caret(uint16_t pos, bool keep_selection = false) const;
    void scroll_to_caret() const;
    void update_caret() const; // the system caret follows the state
    void update_scroll_bar() const;
    void scroll_lines(int32_t pixels) const;
    // Wrap mode: re-breaks lines from `start` (a line start); false when a soft break did not fit.
    bool rebreak(uint16_t start, uint16_t at_least) const;
    void rebreak_all() const;

    // ---- Changes ----
    // Replaces [from, to) with bytes; false (nothing changed) when the result would not fit.
    bool replace(uint16_t from, uint16_t to, const std::string& bytes) const;
    void delete_selection() const;
    bool has_selection() const { return word(format::kAnchor) != format::kNone; }
    uint16_t selection_from() const;
    uint16_t selection_to() const;
    void set_selection(uint16_t anchor, uint16_t end) const;
    void clear_selection() const;
    void invalidate_from(uint16_t line_number) const;

    // ---- Undo ----
    void record_typing(uint16_t at, uint16_t inserted, const std::string& removed) const;
    void record_removal(uint16_t at, const std::string& removed) const;
    void end_undo_run() const;
    bool undo() const;
    void free_undo() const;

private:
    void shift_positions(uint16_t at, int delta) const;

    HWND m_window;
    uint8_t* m_state;
};

// ---- Building and storing (edit_buffer.cpp) ----
bool build_buffer(Field& field, bool keep_insert_choice);
void free_buffer(Field& field);
// Writes what the field holds back into its variable on losing the focus; false when a number was
// refused (the focus must come back).
bool store_field(Field& field, HWND card_window);

// ---- Input (edit_input.cpp) ----
LRESULT key_down(Field& field, WPARAM key, LPARAM lParam);
void character(Field& field, uint8_t ch);
void type_text(Field& field, const std::string& bytes, bool as_paste);
LRESULT copy(Field& field);
void cut(Field& field);
void paste(Field& field);
void mouse(Field& field, UINT message, int16_t x, int16_t y);
void vertical_scroll(Field& field, WPARAM code, int16_t thumb);
void select_range(Field& field, uint16_t start, uint16_t end);

// ---- Focus (edit_focus.cpp) ----
void gain_focus(Field& field, HWND previous);
void lose_focus(Field& field, HWND next);

// ---- Drawing (edit_paint.cpp) ----
void paint(Field& field);

} // namespace edit
