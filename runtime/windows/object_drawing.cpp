// DRAWCARDOBJECT: the owner-drawn object controls, pictures, right-aligned number rows and picture
// buttons.
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/library_state.h"

#include <string>

namespace windows {

using namespace cards;

namespace {

bool whole_item(const DRAWITEMSTRUCT& d) { return d.itemAction & ODA_DRAWENTIRE; }
bool selection_change(const DRAWITEMSTRUCT& d) { return d.itemAction & ODA_SELECT; }
bool selected(const DRAWITEMSTRUCT& d) { return d.itemState & ODS_SELECTED; }

// FIXME: pictures are drawn with DISPLAY_IMAGE from the card's cardfile once the picture routines are
// in the run time; until then a picture object shows its frame.
void draw_picture_frame(HDC dc, const RECT& r) { FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))); }

void draw_picture(const LocatedControl& at, const DRAWITEMSTRUCT& d)
{
    if (whole_item(d))
        draw_picture_frame(d.hDC, d.rcItem);
    bool normal = (at.object.flags() & design::kStateMask) == 0;
    if (normal && (selection_change(d) || (whole_item(d) && selected(d))))
        InvertRect(d.hDC, &d.rcItem);
}

std::string row_text(HWND control, bool combo, UINT item)
{
    LRESULT length = SendMessage(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, item, 0);
    if (length < 0)
        return {};
    auto* block = static_cast<char*>(TAVALLOC(static_cast<uint32_t>(length + 1)));
    if (!block)
        return {};
    SendMessage(control, combo ? CB_GETLBTEXT : LB_GETTEXT, item, static_cast<LPARAM>(kernel::far_of(block)));
    std::string text(block, static_cast<size_t>(length));
    TAVDEALLOC(block);
    return text;
}

void draw_number_row(const LocatedControl& at, const DRAWITEMSTRUCT& d)
{
    if (d.itemID == 0xFFFF)
        return;
    HDC dc = d.hDC;
    int16_t saved = SaveDC(dc);
    RECT r = d.rcItem;
    if (selected(d)) {
        // FIXME: the focus rectangle comes with the platform's DrawFocusRect.
        HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(dc, &r, highlight);
        DeleteObject(highlight);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkMode(dc, TRANSPARENT);
    } else {
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    std::string text = row_text(d.hwndItem, at.object.options() & design::kDropDown, d.itemID);
    SIZE size {};
    GetTextExtentPoint(dc, text.c_str(), static_cast<int16_t>(text.size()), &size);
    TextOut(dc, static_cast<int16_t>(r.right - size.cx - 1), r.top, text.c_str(), static_cast<int16_t>(text.size()));
    RestoreDC(dc, saved);
}

void draw_border(HDC dc, const RECT& r, bool sunk)
{
    HPEN light = CreatePen(PS_SOLID, 1, sunk ? 0x808080 : 0xFFFFFF);
    HPEN dark = CreatePen(PS_SOLID, 1, sunk ? 0xFFFFFF : 0x808080);
    HGDIOBJ old = SelectObject(dc, light);
    MoveTo(dc, r.left, static_cast<int16_t>(r.bottom - 1));
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right, r.top);
    SelectObject(dc, dark);
    MoveTo(dc, static_cast<int16_t>(r.right - 1), r.top);
    LineTo(dc, static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1));
    LineTo(dc, r.left, static_cast<int16_t>(r.bottom - 1));
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

void draw_picture_button(const LocatedControl& at, const DRAWITEMSTRUCT& d)
{
    uint16_t options = at.object.options();
    bool raised = options & design::kEnterEnds;
    if (!(options & design::kShownAsList)) {
        // An invisible button draws nothing, but shows that it is pressed.
        if (selection_change(d))
            InvertRect(d.hDC, &d.rcItem);
        return;
    }
    if (whole_item(d)) {
        // FIXME: DRAW_BUTTON_BORDER and DISPLAY_IMAGE draw the button's face with its picture once the
        // picture routines are in the run time; until then its border and the picture's frame.
        RECT inner = d.rcItem;
        if (raised) {
            draw_border(d.hDC, d.rcItem, false);
            inner = { static_cast<int16_t>(inner.left + 3), static_cast<int16_t>(inner.top + 3),
                static_cast<int16_t>(inner.right - 3), static_cast<int16_t>(inner.bottom - 3) };
        }
        draw_picture_frame(d.hDC, inner);
    } else if (selection_change(d)) {
        if (raised)
            draw_border(d.hDC, d.rcItem, selected(d));
        else
            InvertRect(d.hDC, &d.rcItem);
    }
}

} // namespace

} // namespace windows

extern "C" void DRAWCARDOBJECT(HWND card_window, uint16_t id, const DRAWITEMSTRUCT* item)
{
    using namespace windows;
    library();
    auto at = locate_identifier(card_window, id);
    if (!at || !item)
        return;
    uint8_t kind = at->object.kind();
    if (kind == design::kPicture)
        draw_picture(*at, *item);
    else if (kind >= design::kNumber2Billion && kind <= design::kDecimal)
        draw_number_row(*at, *item);
    else if (kind == design::kCardLink || kind == design::kPushButton)
        draw_picture_button(*at, *item);
}
