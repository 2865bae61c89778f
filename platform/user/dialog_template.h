// Dialog templates: the record a dialog is built from, read from and written to the binary layout of
// dialog_template_format.h, and compiled from the readable dialog source that modules keep beside
// their code (see compile_dialog_source).
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dialog {

struct DialogItem {
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    uint16_t id = 0;
    DWORD style = 0;
    std::string class_name; // "BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX" or another
    std::string text;
    std::optional<uint16_t> text_ordinal; // an icon named by number instead of a text
    std::vector<uint8_t> data;            // creation data
};

struct DialogTemplate {
    DWORD style = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    std::string menu;
    std::optional<uint16_t> menu_ordinal;
    std::string class_name; // empty: the standard dialog class
    std::string caption;
    uint16_t point_size = 0; // with DS_SETFONT
    std::string font;
    std::vector<DialogItem> items;
};

// Reads a template; nullopt when the bytes end early or the item count does not fit.
std::optional<DialogTemplate> parse_dialog_template(std::span<const uint8_t> bytes);
// Writes a template in the binary layout. The standard classes are written as their one-byte codes.
std::vector<uint8_t> encode_dialog_template(const DialogTemplate& t);

// One dialog of a dialog source, with its resource number.
struct CompiledDialog {
    uint16_t id = 0;
    DialogTemplate dialog;
};

struct DialogSourceResult {
    std::vector<CompiledDialog> dialogs;
    std::string error; // empty on success; otherwise "line N: what is wrong"
};

// Compiles dialog source text:
//
//   DIALOG 103 0, 0, 103, 63
//   STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//   CAPTION "Enter the Password"
//   FONT 8, "MS Sans Serif"
//   BEGIN
//       DEFPUSHBUTTON "OK", 1, 13, 40, 35, 14
//       EDITTEXT 1000, 18, 12, 65, 14, ES_PASSWORD | ES_AUTOHSCROLL
//   END
//
// Item statements: PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX, AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON,
// GROUPBOX, LTEXT, CTEXT, RTEXT ("text", id, x, y, cx, cy [, style]); ICON (name, id, x, y); EDITTEXT,
// LISTBOX, COMBOBOX, SCROLLBAR (id, x, y, cx, cy [, style]); CONTROL ("text", id, class, style, x, y,
// cx, cy). Styles are names of the system's style constants or numbers joined by "|"; "NOT name"
// removes a style the statement sets by default. Comments start with "//" or ";".
DialogSourceResult compile_dialog_source(const std::string& source);

} // namespace dialog
