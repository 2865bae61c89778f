// Reaching a dialog's items by identifier: their texts and numbers, check and radio buttons, and
// messages sent to them.
#include "platform/user/controls_internal.h"
#include "platform/user/dialog.h"

#include <cctype>
#include <cstdio>
#include <string>

// A missing item is skipped without any effect.
void SetDlgItemText(HWND dialog, int16_t id, const char* text)
{
    if (HWND h = GetDlgItem(dialog, id))
        SetWindowText(h, text);
}

int16_t GetDlgItemText(HWND dialog, int16_t id, char* out, int16_t size)
{
    // With no such item, a usable buffer is emptied and 0 is returned, so callers never read stale
    // text.
    HWND h = GetDlgItem(dialog, id);
    if (!h) {
        if (out && size > 0)
            out[0] = 0;
        return 0;
    }
    return GetWindowText(h, out, size);
}

void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL is_signed)
{
    // Eight bytes hold the longest signed text, "-32768", with its terminator.
    char text[8];
    // Signed values use only the low 16 bits as an int16_t, so 65535 is written as "-1".
    if (is_signed)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int16_t>(value)));
    else
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL is_signed)
{
    // Cleared first, so every early return below reports failure.
    if (translated)
        *translated = 0;
    HWND h = GetDlgItem(dialog, id);
    if (!h)
        return 0;
    std::string text = controls::window_text(h);
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    // A minus sign counts only for signed reads; unsigned text with one fails for lack of digits.
    if (is_signed && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    size_t digits_start = i;
    long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        // Stops as soon as the running value passes 65535, before long arithmetic can grow
        // further.
        if (value > 65535)
            return 0;
        ++i;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    // At least one digit is needed, and only spaces may follow it: " 12 " passes, "12a" and ""
    // fail.
    if (i == digits_start || i != text.size())
        return 0;
    if (negative)
        value = -value;
    if (is_signed ? (value < -32768 || value > 32767) : value > 65535)
        return 0;
    if (translated)
        *translated = 1;
    // A negative result comes back as the UINT of that value, so "-5" reads back as the UINT of
    // -5.
    return static_cast<UINT>(value);
}

void CheckDlgButton(HWND dialog, int16_t id, UINT check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }

UINT IsDlgButtonChecked(HWND dialog, int16_t id)
{
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

void CheckRadioButton(HWND dialog, int16_t first_id, int16_t last_id, int16_t check_id)
{
    // Both ends are inclusive; every identifier in the range is set, and only check_id is checked.
    for (int id = first_id; id <= last_id; ++id)
        CheckDlgButton(dialog, static_cast<int16_t>(id), id == check_id ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND h = GetDlgItem(dialog, id);
    return h ? SendMessage(h, message, wParam, lParam) : 0;
}
