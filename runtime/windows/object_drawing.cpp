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

#include <array>
#include <string>

namespace windows {

using namespace cards;

namespace {

bool whole_item(const DRAWITEMSTRUCT& d) { return d.itemAction & ODA_DRAWENTIRE; }
bool selection_change(const DRAWITEMSTRUCT& d) { return d.itemAction & ODA_SELECT; }
bool selected(const DRAWITEMSTRUCT& d) { return d.itemState & ODS_SELECTED; }

void draw_picture_frame(HDC dc, const RECT& r) { FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))); }

// Draws picture `number` of the instance's cardfile in the rectangle: false when there is none.
bool draw_stored_picture(const LocatedControl& at, uint32_t number, HDC dc, const RECT& r, bool transparent)
{
    void* handle = at.instance.has_cardfile() ? cardfile_pointer(at.instance.cardfile()) : nullptr;
    std::array<uint8_t, 30> block {};
    if (number == 0 || !handle || !GET_CARDFILE_PCID(handle, number, block.data()))
        return false;
    auto width = static_cast<int16_t>(r.right - r.left), height = static_cast<int16_t>(r.bottom - r.top);
    (transparent ? DISPLAY_TRANSPARENT_IMAGE : DISPLAY_IMAGE)(0, dc, block.data(), r.left, r.top, width, height);
    return true;
}

void draw_picture(const LocatedControl& at, const DRAWITEMSTRUCT& d)
{
    if (whole_item(d)) {
        std::span<uint8_t> value = at.card.variable(at.object);
        uint32_t number = value.size() >= 4 ? get_u32(value.data()) : 0;
        draw_stored_picture(at, number, d.hDC, d.rcItem, at.object.flags() & design::kInitialValue);
    }
    bool normal = (at.object.flags() & design::kStateMask) == 0;
    if (normal && (selection_change(d) || (whole_item(d) && selected(d))))
        InvertRect(d.hDC, &d.rcItem);
}

// A picture button's face: the picture its entry describes, from the cardfile when it lives there.
void draw_button_picture(const LocatedControl& at, HDC dc, const RECT& r)
{
    auto entry = at.card.display_entry_at(at.object.extra_offset());
    if (!entry || entry->length() < design::display::kImage + design::display::kImageSize)
        return;
    const uint8_t* image = entry->bytes() + design::display::kImage;
    bool in_cardfile = image[2] == 2 && get_u16(image + 0x1A) == 0xFFFF;
    if (in_cardfile) {
        if (!draw_stored_picture(at, get_u32(entry->bytes() + design::display::kPictureNumber), dc, r, false))
            draw_picture_frame(dc, r);
        return;
    }
    // The image description without its length word is a picture source descriptor.
    DISPLAY_IMAGE(0, dc, image + 2, r.left, r.top, static_cast<int16_t>(r.right - r.left),
        static_cast<int16_t>(r.bottom - r.top));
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

// A disabled picture button: every other pixel of its face turned white.
void grey_out(HDC dc, const RECT& r)
{
    static const uint8_t kChecker[16] = { 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0 };
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
    HBRUSH brush = CreatePatternBrush(pattern);
    HGDIOBJ old = SelectObject(dc, brush);
    constexpr DWORD kPatternOrTarget = 0x00FA0089;
    PatBlt(dc, r.left, r.top, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top),
        kPatternOrTarget);
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(pattern);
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
        RECT inner = d.rcItem;
        if (raised) {
            auto size = static_cast<uint32_t>(
                ((d.rcItem.right - d.rcItem.left) << 16) | static_cast<uint16_t>(d.rcItem.bottom - d.rcItem.top));
            DRAW_BUTTON_BORDER(d.hDC, d.rcItem.left, d.rcItem.top, size);
            inner = { static_cast<int16_t>(inner.left + 3), static_cast<int16_t>(inner.top + 3),
                static_cast<int16_t>(inner.right - 3), static_cast<int16_t>(inner.bottom - 3) };
        }
        draw_button_picture(at, d.hDC, inner);
        if ((at.object.flags() & design::kStateMask) == 3)
            grey_out(d.hDC, inner);
    } else if (selection_change(d)) {
        if (raised) {
            auto at_xy = static_cast<uint32_t>((d.rcItem.left << 16) | static_cast<uint16_t>(d.rcItem.top));
            auto size = static_cast<uint32_t>(
                ((d.rcItem.right - d.rcItem.left) << 16) | static_cast<uint16_t>(d.rcItem.bottom - d.rcItem.top));
            (selected(d) ? DEPRESS_BUTTON : UNPRESS_BUTTON)(d.hDC, at_xy, size);
        } else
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
