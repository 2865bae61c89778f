// Message boxes, built as dialogs: the icon at the left, the text beside it (wrapped to a width that
// suits the screen), the buttons centred in a row below, the default one as the type asks.
#include "platform/user/message_box.h"

#include "platform/user/controls_internal.h"
#include "platform/user/dialog_internal.h"

#include "platform/user/window_manager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace dialog;

namespace {

struct ButtonChoice {
    int16_t id;
    const char* text;
};

std::vector<ButtonChoice> buttons_of(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return { { IDOK, "OK" }, { IDCANCEL, "Cancel" } };
    case MB_ABORTRETRYIGNORE: return { { IDABORT, "&Abort" }, { IDRETRY, "&Retry" }, { IDIGNORE, "&Ignore" } };
    case MB_YESNOCANCEL: return { { IDYES, "&Yes" }, { IDNO, "&No" }, { IDCANCEL, "Cancel" } };
    case MB_YESNO: return { { IDYES, "&Yes" }, { IDNO, "&No" } };
    case MB_RETRYCANCEL: return { { IDRETRY, "&Retry" }, { IDCANCEL, "Cancel" } };
    default: return { { IDOK, "OK" } };
    }
}

uint16_t icon_id(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return 0;
    }
}

BOOL message_box_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // The box sits in the middle of the screen.
        user::centre_on_screen(hwnd);
        SetProp(hwnd, "MsgBoxOnly", static_cast<HANDLE>(LOWORD(static_cast<uint32_t>(lParam))));
        SetProp(hwnd, "MsgBoxCancel", static_cast<HANDLE>(HIWORD(static_cast<uint32_t>(lParam))));
        return 1;
    }
    case WM_COMMAND: {
        int16_t id = static_cast<int16_t>(wParam);
        if (id == IDCANCEL && !GetProp(hwnd, "MsgBoxCancel")) {
            // Escape or closing a box without Cancel: a box with a single OK takes it as OK; the
            // others wait for an answer.
            int16_t only = static_cast<int16_t>(GetProp(hwnd, "MsgBoxOnly"));
            if (only == 0)
                return 1;
            id = only;
        }
        if (id >= IDOK && id <= IDNO) {
            RemoveProp(hwnd, "MsgBoxOnly");
            RemoveProp(hwnd, "MsgBoxCancel");
            EndDialog(hwnd, id);
        }
        return 1;
    }
    default: return 0;
    }
}

// Where nobody looks at the screen (the headless backend), the box's text also goes to stderr, so a
// scripted run or a start without a display says what the user would have read.
void tell_the_log(const char* caption, const char* text)
{
    if (!user::current_backend().has_viewer())
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

} // namespace

int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    register_standard_controls();
    tell_the_log(caption ? caption : "Error", text ? text : "");
    std::vector<ButtonChoice> buttons = buttons_of(type);
    uint16_t icon = icon_id(type);
    const char* shown_text = text ? text : "";

    // Measure in the dialog font, then lay out in its dialog units.
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_ABSALIGN;
    t.caption = caption ? caption : "Error";
    t.point_size = 8;
    t.font = "MS Sans Serif";
    HDC screen = GetDC(0);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    HFONT font
        = CreateFont(static_cast<int16_t>(-(8 * dpi + 36) / 72), 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, t.font.c_str());
    int16_t bx = 0, by = 0;
    font_base_units(font, bx, by);
    HGDIOBJ old = SelectObject(screen, font);
    RECT measure { 0, 0, static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN) * 5 / 8), 0 };
    DrawText(screen, shown_text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(screen, old);
    ReleaseDC(0, screen);
    DeleteObject(font);

    auto dlu_x = [&](int px) { return static_cast<int16_t>((px * 4 + bx - 1) / bx); };
    auto dlu_y = [&](int py) { return static_cast<int16_t>((py * 8 + by - 1) / by); };
    constexpr int16_t kMargin = 8;
    constexpr int16_t kButtonWidth = 40;
    constexpr int16_t kButtonHeight = 14;
    constexpr int16_t kButtonGap = 6;
    int16_t icon_w = icon ? dlu_x(GetSystemMetrics(SM_CXICON)) : 0;
    int16_t icon_h = icon ? dlu_y(GetSystemMetrics(SM_CYICON)) : 0;
    int16_t text_w = static_cast<int16_t>(dlu_x(measure.right - measure.left) + 2);
    int16_t text_h = dlu_y(measure.bottom - measure.top);
    int16_t text_x = static_cast<int16_t>(kMargin + (icon ? icon_w + kMargin : 0));
    int16_t body_h = std::max(text_h, icon_h);
    int16_t row_w = static_cast<int16_t>(buttons.size() * kButtonWidth + (buttons.size() - 1) * kButtonGap);
    int16_t width = static_cast<int16_t>(std::max<int>(text_x + text_w + kMargin, row_w + 2 * kMargin));
    int16_t buttons_y = static_cast<int16_t>(kMargin + body_h + kMargin);
    t.cx = width;
    t.cy = static_cast<int16_t>(buttons_y + kButtonHeight + kMargin);
    if (icon) {
        DialogItem i;
        i.class_name = "STATIC";
        i.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        i.text_ordinal = icon;
        i.x = kMargin;
        i.y = kMargin;
        i.id = 0xFFFF;
        t.items.push_back(i);
    }
    DialogItem label;
    label.class_name = "STATIC";
    label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP;
    label.text = shown_text;
    label.x = text_x;
    label.y = static_cast<int16_t>(kMargin + (body_h - text_h) / 2);
    label.cx = text_w;
    label.cy = text_h;
    label.id = 0xFFFF;
    t.items.push_back(label);
    size_t default_index = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
    int16_t x = static_cast<int16_t>((width - row_w) / 2);
    bool has_cancel = false;
    for (size_t k = 0; k < buttons.size(); ++k) {
        DialogItem b;
        b.class_name = "BUTTON";
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (k == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)
            | (k == 0 ? WS_GROUP : 0);
        b.text = buttons[k].text;
        b.id = static_cast<uint16_t>(buttons[k].id);
        b.x = x;
        b.y = buttons_y;
        b.cx = kButtonWidth;
        b.cy = kButtonHeight;
        t.items.push_back(b);
        x = static_cast<int16_t>(x + kButtonWidth + kButtonGap);
        if (buttons[k].id == IDCANCEL)
            has_cancel = true;
    }
    int16_t only = buttons.size() == 1 ? buttons[0].id : 0;

    // The box sounds as its icon does; a box without an icon gives the standard beep.
    MessageBeep(type & MB_ICONMASK);
    HWND dlg = create_dialog(GetWindowInstance(owner), t, owner, message_box_proc,
        static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(only), has_cancel ? 1 : 0)), true);
    if (!dlg)
        return 0;
    if (HWND def = GetDlgItem(dlg, buttons[default_index].id)) {
        SendMessage(dlg, DM_SETDEFID, static_cast<WPARAM>(buttons[default_index].id), 0);
        if (!(type & MB_NOFOCUS))
            focus_item(dlg, def);
    }
    int16_t result = run_modal(dlg, owner);
    return result < 0 ? 0 : result;
}
