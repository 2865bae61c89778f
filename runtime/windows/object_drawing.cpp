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
#include "runtime/windows/picture_drawing.h"

#include <span>
#include <string>

namespace windows {

using namespace cards;

namespace {

// Read the draw request: ODA_DRAWENTIRE asks for a full paint, ODA_SELECT for a selection change
// only, and ODS_SELECTED tells if the item is selected now.
bool whole_item(const DRAWITEMSTRUCT& d) { return d.itemAction & ODA_DRAWENTIRE; }
bool selection_change(const DRAWITEMSTRUCT& d) { return d.itemAction & ODA_SELECT; }
bool selected(const DRAWITEMSTRUCT& d) { return d.itemState & ODS_SELECTED; }

// The item rectangle, its width and height taken as right - left + 1 and bottom - top + 1.
RECT item_area(const RECT& r)
{
    return { r.left, r.top, static_cast<int16_t>(r.right + 1), static_cast<int16_t>(r.bottom + 1) };
}

void draw_picture_object(const LocatedControl& at, const DRAWITEMSTRUCT& d)
{
    if (whole_item(d)) {
        std::span<uint8_t> value = at.card.variable(at.object);
        // The picture number is the variable's first 4 bytes, or 0 when it is shorter;
        // kInitialValue selects a transparent drawing.
        uint32_t number = value.size() >= 4 ? get_u32(value.data()) : 0;
        auto style = (at.object.flags() & design::kInitialValue) ? PictureStyle::Transparent : PictureStyle::Plain;
        // Without a picture nothing is drawn: the erased background shows, and a click lets the user
        // choose one (PROCESSCARDOBJECT).
        draw_cardfile_picture(at.card_window, d.hDC, at.instance, number, item_area(d.rcItem), style);
    }
    // Only objects in state 0 show a selection, inverted on a change or after a full paint while
    // selected, so a repaint keeps the selected look.
    bool normal = (at.object.flags() & design::kStateMask) == 0;
    if (normal && (selection_change(d) || (whole_item(d) && selected(d))))
        InvertRect(d.hDC, &d.rcItem);
}

std::string row_text(HWND control, bool combo, UINT item)
{
    // A negative length from the control gives an empty text; otherwise a block with room for the
    // closing zero receives the row and only length characters are kept.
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
    // SaveDC and RestoreDC undo the colour and mode changes made for a selected row.
    int16_t saved = SaveDC(dc);
    RECT r = d.rcItem;
    if (selected(d)) {
        // The focus rectangle comes first, and the highlight is painted over it, as the row has always
        // been drawn.
        DrawFocusRect(dc, &r);
        HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(dc, &r, highlight);
        DeleteObject(highlight);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkMode(dc, TRANSPARENT);
    } else {
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The control is a combo box when the object is a drop-down, so the matching messages fetch
    // the row.
    std::string text = row_text(d.hwndItem, at.object.options() & design::kDropDown, d.itemID);
    SIZE size {};
    GetTextExtentPoint(dc, text.c_str(), static_cast<int16_t>(text.size()), &size);
    // The text ends one pixel left of the row's right edge.
    TextOut(dc, static_cast<int16_t>(r.right - size.cx - 1), r.top, text.c_str(), static_cast<int16_t>(text.size()));
    RestoreDC(dc, saved);
}

// A disabled picture button: every other pixel of its face turned white.
void grey_out(HDC dc, const RECT& r)
{
    static const uint8_t kChecker[16] = { 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0 };
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
    HBRUSH brush = CreatePatternBrush(pattern);
    HGDIOBJ old = SelectObject(dc, brush);
    // Pattern OR target: dark pixels of the face under the white pattern bits become white, the
    // rest stay as they were.
    constexpr DWORD kPatternOrTarget = 0x00FA0089;
    PatBlt(dc, r.left, r.top, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top),
        kPatternOrTarget);
    // The old brush is selected back before the brush and then its bitmap are deleted.
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(pattern);
}

void draw_picture_button(const LocatedControl& at, const DRAWITEMSTRUCT& d)
{
    uint16_t options = at.object.options();
    // kEnterEnds gives the button a raised border that sinks when pressed; without it a press just
    // inverts the face.
    bool raised = options & design::kEnterEnds;
    if (!(options & design::kShownAsList)) {
        // An invisible button draws nothing, but shows that it is pressed.
        if (selection_change(d))
            InvertRect(d.hDC, &d.rcItem);
        return;
    }
    RECT area = item_area(d.rcItem);
    auto width = static_cast<uint16_t>(area.right - area.left), height = static_cast<uint16_t>(area.bottom - area.top);
    // Width is packed in the high 16 bits and height in the low 16, the form the border functions
    // take; position below is packed the same way from left and top.
    uint32_t size = (static_cast<uint32_t>(width) << 16) | height;
    if (whole_item(d)) {
        RECT inner = area;
        if (raised) {
            DRAW_BUTTON_BORDER(d.hDC, area.left, area.top, size);
            // The picture is drawn 3 pixels inside a raised border, and greyed in the same inner
            // area when the state is 3.
            inner = { static_cast<int16_t>(area.left + 3), static_cast<int16_t>(area.top + 3),
                static_cast<int16_t>(area.right - 3), static_cast<int16_t>(area.bottom - 3) };
        }
        auto entry = at.card.display_entry_at(at.object.extra_offset());
        // The picture is drawn only when the display entry reaches past the stored image data.
        if (entry && entry->length() >= design::display::kImage + design::display::kImageSize)
            draw_picture(at.card_window, d.hDC, at.instance, entry->bytes() + design::display::kImage,
                get_u32(entry->bytes() + design::display::kPictureNumber), inner, PictureStyle::Plain);
        if ((at.object.flags() & design::kStateMask) == 3)
            grey_out(d.hDC, inner);
    } else if (selection_change(d)) {
        uint32_t position
            = (static_cast<uint32_t>(static_cast<uint16_t>(area.left)) << 16) | static_cast<uint16_t>(area.top);
        if (!raised)
            InvertRect(d.hDC, &d.rcItem);
        else if (selected(d))
            DEPRESS_BUTTON(d.hDC, position, size);
        else
            UNPRESS_BUTTON(d.hDC, position, size);
    }
}

} // namespace

} // namespace windows

extern "C" void DRAWCARDOBJECT(HWND card_window, uint16_t id, const DRAWITEMSTRUCT* item)
{
    using namespace windows;
    library();
    // The control id leads to its object, card and instance; an unknown id or a null item draws
    // nothing.
    auto at = locate_identifier(card_window, id);
    if (!at || !item)
        return;
    uint8_t kind = at->object.kind();
    if (kind == design::kPicture)
        draw_picture_object(*at, *item);
    else if (kind >= design::kNumber2Billion && kind <= design::kDecimal)
        draw_number_row(*at, *item);
    else if (kind == design::kCardLink || kind == design::kPushButton)
        draw_picture_button(*at, *item);
}
