// The dialog manager: dialogs built from templates in dialog units of their font, the standard dialog
// class and its default handling (DefDlgProc), modal loops, ending dialogs and the default button.
#include "platform/kernel/global_memory.h"
#include "platform/user/controls_internal.h"
#include "platform/user/dialog_internal.h"

#include <algorithm>
#include <strings.h>

using namespace dialog;

namespace {

// Holds each dialog's state by window handle. create_dialog makes the entry after the window
// exists, and WM_NCDESTROY drops it, so is_dialog_class holds only between those points.
controls::ControlStore<DialogState>& dialogs()
{
    static controls::ControlStore<DialogState> store;
    return store;
}

// The weight passed to CreateFont for a template's font, so dialog text is bold.
constexpr int16_t kBoldWeight = 700;

// d may be null, for a window without dialog state or after the state is forgotten. Each case
// checks for that, and whatever is not answered here goes on to DefWindowProc.
LRESULT default_dialog_handling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* d = dialog_state(hwnd);
    switch (message) {
    case WM_ERASEBKGND: {
        HDC hdc = static_cast<HDC>(wParam);
        // The brush comes from the dialog's own WM_CTLCOLOR with CTLCOLOR_DLG, so its procedure
        // can choose it. With a null brush nothing is painted, yet 1 is still returned.
        auto brush = static_cast<HBRUSH>(
            SendMessage(hwnd, WM_CTLCOLOR, hdc, static_cast<LPARAM>(MAKELONG(hwnd, CTLCOLOR_DLG))));
        RECT r;
        GetClientRect(hwnd, &r);
        if (brush)
            FillRect(hdc, &r, brush);
        return 1;
    }
    case WM_CLOSE: {
        // Closing a dialog by its system menu or Alt+F4 is its Cancel.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        // Without a Cancel button the command is still posted, with a null control; a disabled
        // Cancel button blocks it. Posting makes it arrive through the message loop after the
        // current handling.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessage(hwnd, WM_COMMAND, IDCANCEL, static_cast<LPARAM>(MAKELONG(cancel, BN_CLICKED)));
        return 0;
    }
    case WM_SETFOCUS: {
        // Focus returns to the child that had it when the dialog was deactivated or hidden, if
        // that window still exists; otherwise it goes to the first tab stop.
        HWND target = d && d->saved_focus && IsWindow(d->saved_focus) ? d->saved_focus : GetNextDlgTabItem(hwnd, 0, 0);
        if (target)
            focus_item(hwnd, target);
        return 0;
    }
    case WM_ACTIVATE:
        // On deactivation the focused child is remembered. Activation falls through to
        // DefWindowProc, which focuses the dialog window and so brings WM_SETFOCUS here.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (d && focus && IsChild(hwnd, focus))
                d->saved_focus = focus;
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        // Hiding the dialog also remembers the focused child.
        if (!wParam && d) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus))
                d->saved_focus = focus;
        }
        break;
    case DM_GETDEFID:
        // The id goes in the low word and DC_HASDEFID in the high word; 0 means no default is set.
        if (d && d->has_default)
            return static_cast<LRESULT>(MAKELONG(d->default_id, DC_HASDEFID));
        return 0;
    case DM_SETDEFID:
        if (d) {
            // The buttons are restyled against the current focus, so a focused push button stays
            // the default one until the focus leaves it.
            d->default_id = wParam;
            d->has_default = true;
            update_default_button(hwnd, GetFocus());
        }
        return 1;
    case WM_NEXTDLGCTL: {
        // When the low word of lParam is nonzero, wParam is the control itself. Otherwise a
        // nonzero wParam steps back from the focus and 0 steps forward.
        HWND target = LOWORD(static_cast<uint32_t>(lParam)) ? static_cast<HWND>(wParam)
                                                            : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        if (target)
            focus_item(hwnd, target);
        return 0;
    }
    case WM_SETFONT:
        if (d)
            d->font = static_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT: return d ? d->font : 0;
    case WM_NCDESTROY:
        if (d && d->own_font)
            DeleteObject(d->font);
        // After this, dialog_state returns null for the handle, and the handlers above skip their
        // state work.
        dialogs().forget(hwnd);
        break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The class name is read into 16 bytes and compared without case; then the type bits must be a
// push or default push button.
bool push_button(HWND hwnd)
{
    char cls[16] {};
    GetClassName(hwnd, cls, sizeof cls);
    if (strcasecmp(cls, "BUTTON") != 0)
        return false;
    DWORD kind = controls::window_style(hwnd) & BS_TYPEMASK;
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

} // namespace

namespace dialog {

DialogState* dialog_state(HWND hwnd) { return dialogs().find(hwnd); }

bool is_dialog_class(HWND hwnd) { return dialogs().find(hwnd) != nullptr; }

// A null font measures the system font. base_y is the font height, and both units are kept at
// least 1.
void font_base_units(HFONT font, int16_t& base_x, int16_t& base_y)
{
    HDC hdc = GetDC(0);
    HGDIOBJ old = SelectObject(hdc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm {};
    GetTextMetrics(hdc, &tm);
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    DWORD extent = GetTextExtent(hdc, kAlphabet, 52);
    // The average width of the letters, rounded: the width of both alphabets over 26, halved.
    base_x = static_cast<int16_t>((LOWORD(extent) / 26 + 1) / 2);
    base_y = tm.tmHeight;
    SelectObject(hdc, old);
    ReleaseDC(0, hdc);
    if (base_x <= 0)
        base_x = 1;
    if (base_y <= 0)
        base_y = 1;
}

// At most one push button ends up styled as default: the focused push button, or else the one
// whose id matches default_id. Buttons are restyled only when their style differs.
void update_default_button(HWND dialog, HWND focus)
{
    DialogState* d = dialog_state(dialog);
    bool focus_is_push = focus && IsChild(dialog, focus) && push_button(focus);
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!push_button(h))
            continue;
        bool is_default = focus_is_push
            ? h == focus
            : (d && d->has_default && static_cast<uint16_t>(GetDlgCtrlID(h)) == d->default_id);
        DWORD kind = controls::window_style(h) & BS_TYPEMASK;
        DWORD wanted = is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if (kind != wanted)
            SendMessage(h, BM_SETSTYLE, static_cast<WPARAM>(wanted), 1);
    }
}

// Controls that report DLGC_HASSETSEL get all their text selected before taking the focus, then
// the default button follows the new focus.
void focus_item(HWND dialog, HWND item)
{
    if (!item)
        return;
    LRESULT code = SendMessage(item, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_HASSETSEL)
        SendMessage(item, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(0, 0x7FFF)));
    SetFocus(item);
    update_default_button(dialog, item);
}

// Registers the controls, makes the font and base units, sizes the frame around the template's
// client size, creates the window hidden, adds the items, sends WM_INITDIALOG, then shows the
// dialog when asked.
HWND create_dialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param, bool modal)
{
    register_standard_controls();
    HFONT font = 0;
    bool own_font = false;
    if ((t.style & DS_SETFONT) && !t.font.empty()) {
        HDC screen = GetDC(0);
        int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(0, screen);
        // Converts points to pixels with rounding, negated for character height. For example, 8
        // points at 96 dpi gives (768+36)/72 = 11, so the height is -11.
        int height = -(t.point_size * dpi + 36) / 72;
        font = CreateFont(static_cast<int16_t>(height), 0, 0, 0, kBoldWeight, 0, 0, 0, 0, 0, 0, 0, 0, t.font.c_str());
        own_font = font != 0;
    }
    int16_t bx = 0, by = 0;
    font_base_units(font, bx, by);
    // A dialog unit is a quarter of base_x across and an eighth of base_y down; with base_x 6, 100
    // units become 150 pixels.
    auto px = [&](int v) { return static_cast<int16_t>(v * bx / 4); };
    auto py = [&](int v) { return static_cast<int16_t>(v * by / 8); };

    // WS_VISIBLE is removed so nothing shows while the items are built; the dialog is shown
    // further down only when modal or when the template asks for it.
    DWORD style = t.style & ~WS_VISIBLE;
    DWORD ex_style = (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    RECT r { 0, 0, px(t.cx), py(t.cy) };
    AdjustWindowRect(&r, style, 0);
    int16_t x = px(t.x);
    int16_t y = py(t.y);
    if (!(style & WS_CHILD) && !(style & DS_ABSALIGN) && owner) {
        // Dialog positions count from the owner's client area unless the template asks for the screen.
        POINT origin { 0, 0 };
        ClientToScreen(owner, &origin);
        x = static_cast<int16_t>(x + origin.x);
        y = static_cast<int16_t>(y + origin.y);
    }
    // AdjustWindowRect makes r.left and r.top the frame's negative offsets, so adding them puts
    // the client area's origin at the template position.
    x = static_cast<int16_t>(x + r.left);
    y = static_cast<int16_t>(y + r.top);
    const char* cls = t.class_name.empty() ? kDialogClassName : t.class_name.c_str();
    HWND dlg = CreateWindowEx(ex_style, cls, t.caption.c_str(), style, x, y, static_cast<int16_t>(r.right - r.left),
        static_cast<int16_t>(r.bottom - r.top), owner, 0, instance, nullptr);
    if (!dlg) {
        if (own_font)
            DeleteObject(font);
        return 0;
    }
    // The frame depends on the extended style too: the client area is made exactly the template's.
    RECT client;
    GetClientRect(dlg, &client);
    RECT outer;
    GetWindowRect(dlg, &outer);
    int16_t fix_w = static_cast<int16_t>(px(t.cx) - client.right);
    int16_t fix_h = static_cast<int16_t>(py(t.cy) - client.bottom);
    if (fix_w || fix_h)
        SetWindowPos(dlg, 0, 0, 0, static_cast<int16_t>(outer.right - outer.left + fix_w),
            static_cast<int16_t>(outer.bottom - outer.top + fix_h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The state is made only after the window exists, so messages sent during CreateWindowEx find
    // no state.
    DialogState& d = dialogs().of(dlg);
    d.modal = modal;
    d.font = font;
    d.own_font = own_font;
    d.base_x = bx;
    d.base_y = by;
    if (font)
        SendMessage(dlg, WM_SETFONT, font, 0);
    for (const DialogItem& item : t.items) {
        std::string text = item.text;
        // A text given as an ordinal becomes "#" and its number, so ordinal 5 gives "#5".
        if (item.text_ordinal)
            text = "#" + std::to_string(*item.text_ordinal);
        HWND h = CreateWindowEx(0, item.class_name.c_str(), text.c_str(), item.style | WS_CHILD, px(item.x), py(item.y),
            px(item.cx), py(item.cy), dlg, static_cast<HMENU>(item.id), instance, nullptr);
        if (!h) {
            // One item that fails destroys the whole dialog, and its font with it through
            // WM_NCDESTROY, since the state already owns the font.
            DestroyWindow(dlg);
            return 0;
        }
        if (font)
            SendMessage(h, WM_SETFONT, font, 0);
        // The first BS_DEFPUSHBUTTON in template order sets the default id; later ones do not
        // change it.
        if (!d.has_default && push_button(h) && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            d.has_default = true;
            d.default_id = item.id;
        }
    }
    // The procedure is set only now, so the messages sent while the items were made reached only
    // the default handling.
    dialogs().of(dlg).proc = proc;
    HWND first = GetNextDlgTabItem(dlg, 0, 0);
    // A nonzero answer means the focus should go to the first tab item. A zero answer keeps
    // whatever focus the procedure set, if it is inside the dialog.
    if (SendMessage(dlg, WM_INITDIALOG, first, param)) {
        if (DialogState* ds = dialog_state(dlg))
            ds->saved_focus = first;
    } else if (DialogState* ds = dialog_state(dlg)) {
        HWND focus = GetFocus();
        ds->saved_focus = focus && IsChild(dlg, focus) ? focus : 0;
    }
    if (!IsWindow(dlg))
        return 0;
    // A modeless dialog without WS_VISIBLE stays hidden, and its caller shows it.
    if (modal || (t.style & WS_VISIBLE)) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        if (DialogState* ds = dialog_state(dlg); ds && ds->saved_focus)
            focus_item(dlg, ds->saved_focus);
        UpdateWindow(dlg);
    }
    return dlg;
}

int16_t run_modal(HWND dlg, HWND owner)
{
    // The owner is disabled for the loop and enabled again only if it was enabled before.
    bool owner_was_enabled = owner && IsWindowEnabled(owner);
    if (owner_was_enabled)
        EnableWindow(owner, 0);
    MSG msg {};
    for (;;) {
        DialogState* d = dialog_state(dlg);
        // Checked before every GetMessage; EndDialog posts WM_NULL so a waiting GetMessage returns
        // and the check runs again.
        if (!d || d->ended)
            break;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The program is asked to quit: the dialog gives up and the request stays for the main loop.
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            if (DialogState* ds = dialog_state(dlg); ds && !ds->ended)
                ds->result = -1;
            break;
        }
        // A message filter gets the first look and can swallow the message.
        if (CallMsgFilter(&msg, MSGF_DIALOGBOX))
            continue;
        if (!IsDialogMessage(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    DialogState* d = dialog_state(dlg);
    // The result is -1 when the state is gone. The owner is enabled again before the dialog is
    // destroyed, then activated if it still exists and is visible.
    int16_t result = d ? d->result : -1;
    if (owner_was_enabled)
        EnableWindow(owner, 1);
    if (IsWindow(dlg))
        DestroyWindow(dlg);
    if (owner && IsWindow(owner) && IsWindowVisible(owner))
        SetActiveWindow(owner);
    return result;
}

} // namespace dialog

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* d = dialog_state(hwnd);
    if (d && d->proc) {
        // A nonzero return means handled. For the listed messages that value is itself the result;
        // for every other message the result is read from DWL_MSGRESULT. A zero return goes on to
        // the default handling.
        if (BOOL handled = d->proc(hwnd, message, wParam, lParam)) {
            switch (message) {
            case WM_CTLCOLOR:
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            case WM_QUERYDRAGICON:
            case WM_INITDIALOG: return handled;
            default: return GetWindowLong(hwnd, DWL_MSGRESULT);
            }
        }
        // The procedure may have ended or destroyed the dialog.
        if (!IsWindow(hwnd))
            return 0;
    }
    return default_dialog_handling(hwnd, message, wParam, lParam);
}

// Only marks the end and stores the result; run_modal destroys the window. An unknown handle is
// ignored.
void EndDialog(HWND dialog, int16_t result)
{
    DialogState* d = dialog_state(dialog);
    if (!d)
        return;
    d->ended = true;
    d->result = result;
    // The loop wakes for the end even when no input follows.
    PostMessage(dialog, WM_NULL, 0, 0);
}

namespace {

// A modal dialog from its template: created, run until it ends, destroyed; -1 without a template or
// when the dialog could not be made.
int16_t dialog_box(HINSTANCE instance, const std::optional<DialogTemplate>& t, HWND owner, DLGPROC proc, LPARAM param)
{
    if (!t)
        return -1;
    HWND dlg = create_dialog(instance, *t, owner, proc, param, true);
    if (!dlg)
        return -1;
    return run_modal(dlg, owner);
}

} // namespace

int16_t DialogBox(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC proc)
{
    return DialogBoxParam(instance, template_id, owner, proc, 0);
}

int16_t DialogBoxParam(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC proc, LPARAM param)
{
    return dialog_box(instance, load_dialog_resource(instance, template_id), owner, proc, param);
}

int16_t DialogBoxIndirect(HINSTANCE instance, HGLOBAL template_block, HWND owner, DLGPROC proc)
{
    return DialogBoxIndirectParam(instance, template_block, owner, proc, 0);
}

int16_t DialogBoxIndirectParam(HINSTANCE instance, HGLOBAL template_block, HWND owner, DLGPROC proc, LPARAM param)
{
    // The whole global block bounds the parse, and the block is unlocked once the template has
    // been parsed into its own object.
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(template_block));
    if (!bytes)
        return -1;
    std::optional<DialogTemplate> t
        = parse_dialog_template(std::span<const uint8_t>(bytes, GlobalSize(template_block)));
    GlobalUnlock(template_block);
    return dialog_box(instance, t, owner, proc, param);
}

HWND CreateDialog(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC proc)
{
    return CreateDialogParam(instance, template_id, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC proc, LPARAM param)
{
    std::optional<DialogTemplate> t = load_dialog_resource(instance, template_id);
    return t ? create_dialog(instance, *t, owner, proc, param, false) : 0;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const void* template_bytes, HWND owner, DLGPROC proc, LPARAM param)
{
    if (!template_bytes)
        return 0;
    // The template carries no length: it is read no further than the segment that holds it.
    uint32_t size = kernel::bytes_after(kernel::far_of(template_bytes));
    if (size == 0)
        return 0;
    std::optional<DialogTemplate> t
        = parse_dialog_template(std::span<const uint8_t>(static_cast<const uint8_t*>(template_bytes), size));
    return t ? create_dialog(instance, *t, owner, proc, param, false) : 0;
}

// The system font's base units, with x in the low word and y in the high word.
DWORD GetDialogBaseUnits()
{
    int16_t bx = 0, by = 0;
    font_base_units(0, bx, by);
    return MAKELONG(static_cast<uint16_t>(bx), static_cast<uint16_t>(by));
}

// Converts dialog units to pixels in place, using the dialog's stored base units or the system
// font's for any other window. With base units 6 and 12, a corner at (10, 10) becomes (15, 15).
void MapDialogRect(HWND dialog, RECT* rect)
{
    if (!rect)
        return;
    int16_t bx = 0, by = 0;
    if (DialogState* d = dialog_state(dialog)) {
        bx = d->base_x;
        by = d->base_y;
    } else {
        font_base_units(0, bx, by);
    }
    rect->left = static_cast<int16_t>(rect->left * bx / 4);
    rect->right = static_cast<int16_t>(rect->right * bx / 4);
    rect->top = static_cast<int16_t>(rect->top * by / 8);
    rect->bottom = static_cast<int16_t>(rect->bottom * by / 8);
}

// Centres the window on the screen by its outer size; for a 640-wide screen and a 300-wide window,
// x is 170.
void user::centre_on_screen(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    int w = r.right - r.left;
    int h = r.bottom - r.top;
    SetWindowPos(window, 0, static_cast<int16_t>((GetSystemMetrics(SM_CXSCREEN) - w) / 2),
        static_cast<int16_t>((GetSystemMetrics(SM_CYSCREEN) - h) / 2), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
