// What the standard controls share: their per-window records, the font each was given, notifying the
// parent, asking it for colours, and the 3-D drawing of the system's grey controls. Internal to
// platform/user.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

// Registers the standard control classes ("BUTTON", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR",
// "EDIT") as global classes of the system if they are not registered yet. The windowing services call
// it when they start, so the classes are there before any dialog runs; it is safe to call any number
// of times.
void register_standard_controls();

namespace controls {

// The records of one control class, one per window, dropped when the window goes (WM_NCDESTROY).
template<typename T>
class ControlStore {
public:
    T& of(HWND hwnd)
    {
        auto& slot = m_records[hwnd];
        if (!slot)
            slot = std::make_unique<T>();
        return *slot;
    }
    T* find(HWND hwnd)
    {
        auto it = m_records.find(hwnd);
        return it == m_records.end() ? nullptr : it->second.get();
    }
    void forget(HWND hwnd) { m_records.erase(hwnd); }

private:
    std::map<HWND, std::unique_ptr<T>> m_records;
};

inline std::map<HWND, HFONT>& control_fonts()
{
    static std::map<HWND, HFONT> fonts;
    return fonts;
}

// The font a control draws with: the one its dialog or program gave it, else the system font.
inline HFONT control_font(HWND hwnd)
{
    auto it = control_fonts().find(hwnd);
    if (it != control_fonts().end() && it->second)
        return it->second;
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// The height of a line of text in the control's font, as the list box's rows and the combo box's
// field are measured.
inline int control_text_height(HWND hwnd)
{
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, control_font(hwnd));
    TEXTMETRIC tm {};
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return tm.tmHeight;
}

// Handles WM_SETFONT and WM_GETFONT for every control; true when the message was one of them.
inline bool font_message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_SETFONT) {
        control_fonts()[hwnd] = static_cast<HFONT>(wParam);
        if (LOWORD(static_cast<uint32_t>(lParam)))
            InvalidateRect(hwnd, nullptr, 1);
        result = 0;
        return true;
    }
    if (message == WM_GETFONT) {
        auto it = control_fonts().find(hwnd);
        result = it == control_fonts().end() ? 0 : it->second;
        return true;
    }
    if (message == WM_NCDESTROY)
        control_fonts().erase(hwnd);
    return false;
}

inline WPARAM control_id(HWND hwnd) { return static_cast<WPARAM>(GetDlgCtrlID(hwnd)); }

// Tells the parent what happened: WM_COMMAND with the identifier, the window and the code.
inline void notify_parent(HWND hwnd, uint16_t code)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, WM_COMMAND, control_id(hwnd), static_cast<LPARAM>(MAKELONG(hwnd, code)));
}

// Asks the parent for the brush and colours to draw with (WM_CTLCOLOR); the answer sets the DC's text
// and background colours.
inline HBRUSH control_colours(HWND hwnd, HDC hdc, uint16_t kind)
{
    HWND parent = GetParent(hwnd);
    LRESULT brush = 0;
    if (parent)
        brush = SendMessage(parent, WM_CTLCOLOR, hdc, static_cast<LPARAM>(MAKELONG(hwnd, kind)));
    else
        brush = DefWindowProc(hwnd, WM_CTLCOLOR, hdc, static_cast<LPARAM>(MAKELONG(hwnd, kind)));
    return static_cast<HBRUSH>(brush);
}

inline void fill_colour(HDC hdc, const RECT& r, int16_t colour_index)
{
    HBRUSH b = CreateSolidBrush(GetSysColor(colour_index));
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

inline void line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF colour)
{
    HPEN pen = CreatePen(static_cast<int16_t>(PS_SOLID), 1, colour);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveTo(hdc, static_cast<int16_t>(x0), static_cast<int16_t>(y0));
    LineTo(hdc, static_cast<int16_t>(x1), static_cast<int16_t>(y1));
    SelectObject(hdc, old);
    DeleteObject(pen);
}

inline void frame_colour(HDC hdc, const RECT& r, COLORREF colour)
{
    HBRUSH b = CreateSolidBrush(colour);
    FrameRect(hdc, &r, b);
    DeleteObject(b);
}

// The raised grey face of a push button, arrow box or thumb inside r (no outer black line): a white
// edge at the top and left, a shadow at the bottom and right, `depth` pixels deep. Pressed, the face
// shows one line of shadow at the top and left only.
inline void draw_face(HDC hdc, RECT r, bool pressed, int depth = 2)
{
    fill_colour(hdc, r, COLOR_BTNFACE);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    if (pressed) {
        line(hdc, r.left, r.top, r.right, r.top, shadow);
        line(hdc, r.left, r.top, r.left, r.bottom, shadow);
        return;
    }
    for (int i = 0; i < depth; ++i) {
        line(hdc, r.left, r.top + i, r.right - 1 - i, r.top + i, light);
        line(hdc, r.left + i, r.top, r.left + i, r.bottom - 1 - i, light);
        line(hdc, r.left + i, r.bottom - 1 - i, r.right, r.bottom - 1 - i, shadow);
        line(hdc, r.right - 1 - i, r.top + i, r.right - 1 - i, r.bottom, shadow);
    }
}

// A black outline whose corner pixels are left out, as the system's push buttons have.
inline void rounded_outline(HDC hdc, const RECT& r, int thickness)
{
    COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    for (int i = 0; i < thickness; ++i) {
        int l = r.left + i, t = r.top + i, rt = r.right - 1 - i, b = r.bottom - 1 - i;
        line(hdc, l + 1, t, rt, t, black);
        line(hdc, l + 1, b, rt, b, black);
        line(hdc, l, t + 1, l, b, black);
        line(hdc, rt, t + 1, rt, b, black);
    }
}

inline void focus_rect(HDC hdc, const RECT& r) { DrawFocusRect(hdc, &r); }

// A small solid triangle pointing up, down, left or right, centred in r (the arrows of scroll bars and
// the drop-down button of combo boxes).
enum class Arrow : uint8_t { Up, Down, Left, Right };
inline void draw_arrow(HDC hdc, const RECT& r, Arrow direction, COLORREF colour)
{
    int cx = (r.left + r.right) / 2;
    int cy = (r.top + r.bottom) / 2;
    int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    for (int i = 0; i < size; ++i) {
        switch (direction) {
        case Arrow::Up: line(hdc, cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i, colour); break;
        case Arrow::Down: line(hdc, cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i, colour); break;
        case Arrow::Left: line(hdc, cx - size / 2 + i, cy - i, cx - size / 2 + i, cy + i + 1, colour); break;
        case Arrow::Right: line(hdc, cx + size / 2 - i, cy - i, cx + size / 2 - i, cy + i + 1, colour); break;
        }
    }
}

inline std::string window_text(HWND hwnd)
{
    int16_t n = GetWindowTextLength(hwnd);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowText(hwnd, s.data(), static_cast<int16_t>(n + 1));
    s.resize(std::strlen(s.c_str()));
    return s;
}

// Reads a zero-terminated text passed by far pointer, no further than its segment goes.
inline std::string text_of(LPARAM far_text)
{
    const char* p = kernel::near_as<const char>(static_cast<FarPtr>(far_text));
    if (!p)
        return {};
    return std::string(p, strnlen(p, kernel::bytes_after(static_cast<FarPtr>(far_text))));
}

// Copies a text into a buffer passed by far pointer; the number of characters copied, or -1 when the
// buffer is not in registered memory.
inline LRESULT copy_out(const std::string& text, LPARAM far_buffer, size_t capacity)
{
    char* out = kernel::near_as<char>(static_cast<FarPtr>(far_buffer));
    if (!out)
        return -1;
    size_t room = std::min<size_t>(capacity, kernel::bytes_after(static_cast<FarPtr>(far_buffer)));
    if (room == 0)
        return -1;
    size_t n = std::min(text.size(), room - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

inline DWORD window_style(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// The row a navigation key selects among `count` rows of which `page` show at once: Up and Down one row,
// Page Up and Page Down a page less one (at least one), Home and End the first and the last row; -1 for
// any other key. With no row yet (`current` < 0) the keys that go back start at the first row. The list
// box's selection and a multi-line field's caret move alike.
inline int row_for_key(WPARAM vk, int current, int count, int page)
{
    if (count <= 0)
        return -1;
    int step = std::max(1, page - 1);
    int next = 0;
    switch (vk) {
    case VK_UP: next = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: next = current + 1; break;
    case VK_PRIOR: next = current < 0 ? 0 : current - step; break;
    case VK_NEXT: next = current + step; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = count - 1; break;
    default: return -1;
    }
    return std::clamp(next, 0, count - 1);
}

// Sends a message whose long parameter points to a record, with the record in a registered segment for
// the time of the call.
// When `back` is given, the record as the receiver left it is copied there.
inline LRESULT send_with_record(
    HWND hwnd, UINT message, WPARAM wParam, const void* record, size_t size, void* back = nullptr)
{
    user::MessageBlock block(size);
    std::memcpy(block.data(), record, size);
    LRESULT r = SendMessage(hwnd, message, wParam, block.far());
    if (back)
        std::memcpy(back, block.data(), size);
    return r;
}

} // namespace controls

namespace controls {

// The drop-down list of a combo box is a list box whose mouse choices go back to its combo box.
// Makes a list box the drop-down list of `combo`.
void attach_combo_list(HWND list, HWND combo);
// The combo box hears that its list was clicked: `chosen` when the button was released on an item.
void combo_list_clicked(HWND combo, bool chosen);

} // namespace controls
