// The classes of the system's standard controls and of dialogs, registered once per start of the
// windowing services as global classes that every module can use.
#include "platform/user/controls_internal.h"
#include "platform/user/dialog.h"

namespace controls {
WNDPROC button_window_proc();
WNDPROC static_window_proc();
WNDPROC listbox_window_proc();
WNDPROC combobox_window_proc();
WNDPROC combo_list_window_proc();
WNDPROC scrollbar_window_proc();
WNDPROC edit_window_proc();
} // namespace controls

namespace {

// Registers one global window class unless a class of that name already exists, so calling again
// for the same name keeps the first registration. A negative background means no class brush.
// Otherwise it is a system color index passed as index + 1, e.g. COLOR_WINDOW becomes COLOR_WINDOW
// + 1.
void register_one(const char* name, WNDPROC proc, UINT style, int16_t extra, int16_t background, uint16_t cursor)
{
    WNDCLASS existing {};
    if (GetClassInfo(0, name, &existing))
        return;
    WNDCLASS wc {};
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hCursor = LoadCursor(0, cursor);
    wc.hbrBackground = background >= 0 ? static_cast<HBRUSH>(background + 1) : 0;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

} // namespace

void register_standard_controls()
{
    using namespace controls;
    register_one("BUTTON", button_window_proc(), CS_DBLCLKS, 0, -1, IDC_ARROW);
    register_one("STATIC", static_window_proc(), 0, 0, -1, IDC_ARROW);
    register_one("LISTBOX", listbox_window_proc(), CS_DBLCLKS, 0, COLOR_WINDOW, IDC_ARROW);
    register_one("COMBOBOX", combobox_window_proc(), CS_DBLCLKS, 0, -1, IDC_ARROW);
    register_one("ComboLBox", combo_list_window_proc(), CS_DBLCLKS | CS_SAVEBITS, 0, COLOR_WINDOW, IDC_ARROW);
    register_one("SCROLLBAR", scrollbar_window_proc(), CS_DBLCLKS, 0, -1, IDC_ARROW);
    // The edit control is the only class here with the I-beam cursor.
    register_one("EDIT", edit_window_proc(), CS_DBLCLKS, 0, -1, IDC_IBEAM);
    // Dialogs use DefDlgProc directly and reserve DLGWINDOWEXTRA bytes of window data for it.
    register_one(kDialogClassName, DefDlgProc, CS_SAVEBITS, DLGWINDOWEXTRA, -1, IDC_ARROW);
}
