// What the dialog manager's files share. Internal to platform/user.
#pragma once

#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"

#include <optional>

namespace dialog {

struct DialogState {
    DLGPROC proc = nullptr;
    bool modal = false;
    bool ended = false;
    int16_t result = 0;
    uint16_t default_id = IDOK;
    bool has_default = false;
    HFONT font = 0;
    bool own_font = false;
    HWND saved_focus = 0;
    int16_t base_x = 0; // dialog base units of the dialog's font
    int16_t base_y = 0;
};

DialogState* dialog_state(HWND dialog);

// A dialog resource of a module, read from its template; nullopt when there is none.
std::optional<DialogTemplate> load_dialog_resource(HINSTANCE instance, UINT id);

// Builds a dialog from a template: the window hidden, its items, WM_INITDIALOG, then shown when the
// template asks (or `show` is set, as for modal dialogs). 0 on failure.
HWND create_dialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param, bool modal);
// Runs the modal loop of a dialog made by create_dialog and destroys it at the end.
int16_t run_modal(HWND dialog, HWND owner);

// Moves the focus to an item the way the keyboard does: an edit item gets all its text selected, and
// push buttons take over the default look while they have the focus.
void focus_item(HWND dialog, HWND item);
// The default push button look follows the focus: the focused push button, or else the dialog's
// default button.
void update_default_button(HWND dialog, HWND focus);

// The base units of a font: average character width and height in pixels.
void font_base_units(HFONT font, int16_t& base_x, int16_t& base_y);

bool is_dialog_class(HWND hwnd);

} // namespace dialog
