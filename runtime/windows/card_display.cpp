// DISPLAYCARD and DISPLAYCARDDESC: a card's controls made, realigned with the card's origin or
// brought up to date, and its display texts and pictures painted.
#include "runtime/windows/card_display.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/library_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace windows {

using namespace cards;
using namespace instance_format;

namespace {

// Window entries a card needs: one per object record, a check box group one per box.
uint16_t entries_needed(const CardDesign& card)
{
    // Counting in 32 bits keeps the sum from wrapping, and the total is capped at 0x3FFF before it
    // is narrowed. For example, a card record, one field and a check box group of three boxes need
    // 1 + 1 + 3 = 5 entries.
    uint32_t n = 0;
    for (const ObjectRecord& o : card.objects())
        n += o.kind() == design::kCheckBoxGroup ? o.boxes_in_group() : 1;
    return static_cast<uint16_t>(std::min<uint32_t>(n, 0x3FFF));
}

HWND parent_of_controls(HWND window, const CardDesign& card)
{
    // Record 0 is taken as the card record. Controls go straight into the card window when that
    // record is missing or its flags ask for no child window. They also go there when the stored
    // child handle is zero or no longer names a window.
    auto record = card.object(0);
    if (!record || (record->flags() & design::card_record::kNoChildWindow))
        return window;
    HWND own = get_u16(record->bytes() + design::card_record::kChildWindow);
    return own && IsWindow(own) ? own : window;
}

void store_origin(const ChainElement& instance, const CardDesign& card)
{
    // The origin is read as signed so that negative origins keep their sign. Right and bottom are
    // the origin plus the card record's visible width and height, or the bare origin when there is
    // no record. For example, origin (10,20) with a visible area of 300 x 200 stores right 310 and
    // bottom 220, kept to 16 bits.
    int16_t x = static_cast<int16_t>(get_u16(card.base() + design::kOriginX));
    int16_t y = static_cast<int16_t>(get_u16(card.base() + design::kOriginY));
    auto record = card.object(0);
    uint16_t w = record ? get_u16(record->bytes() + design::card_record::kVisibleWidth) : 0;
    uint16_t h = record ? get_u16(record->bytes() + design::card_record::kVisibleHeight) : 0;
    instance.set_word(kOriginX, static_cast<uint16_t>(x));
    instance.set_word(kOriginY, static_cast<uint16_t>(y));
    instance.set_word(kRight, static_cast<uint16_t>(x + w));
    instance.set_word(kBottom, static_cast<uint16_t>(y + h));
}

bool has_frame(const ObjectRecord& o, uint16_t box)
{
    // Only framed objects have a frame window in front of them. For a check box group only box 1
    // carries it, while a card link or push button has one for the whole object.
    uint8_t kind = o.kind();
    return (o.flags() & design::kFramed)
        && ((kind == design::kCheckBoxGroup && box == 1) || kind == design::kCardLink || kind == design::kPushButton);
}

// The frame window in front of a framed group, link or push button.
HWND frame_before(HWND control)
{
    // A frame is recognised only as the immediately previous sibling with control identifier -1
    // and the class STATIC. Any other neighbour gives 0, so nothing extra is moved.
    HWND previous = GetWindow(control, GW_HWNDPREV);
    char cls[8] {};
    if (previous && GetDlgCtrlID(previous) == static_cast<int16_t>(0xFFFF) && GetClassName(previous, cls, sizeof cls)
        && std::string(cls) == "STATIC")
        return previous;
    return 0;
}

void move_by(HDWP& batch, HWND control, HWND parent, int16_t dx, int16_t dy)
{
    // The window rectangle is in screen coordinates, so its top-left corner is converted to the
    // parent's client coordinates before the change is added. Size, Z order and activation are
    // left alone. A failed DeferWindowPos returns null, which zeroes the batch and turns every
    // later move of this run into nothing.
    RECT r {};
    GetWindowRect(control, &r);
    POINT at { r.left, r.top };
    ScreenToClient(parent, &at);
    if (batch)
        batch = DeferWindowPos(batch, control, 0, static_cast<int16_t>(at.x + dx), static_cast<int16_t>(at.y + dy), 0,
            0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moves every control of an instance (and the frames in front of them) by the origin's change.
void realign(DisplayRun& run)
{
    // The instance keeps the origin its controls were last placed at, and this is compared with
    // the card's current origin. For example, a stored (0,0) against a card now at (10,20) gives
    // move_x 10 and move_y 20. An unchanged origin returns early and leaves moved false.
    int16_t old_x = static_cast<int16_t>(run.instance.word(kOriginX));
    int16_t old_y = static_cast<int16_t>(run.instance.word(kOriginY));
    int16_t x = static_cast<int16_t>(get_u16(run.card.base() + design::kOriginX));
    int16_t y = static_cast<int16_t>(get_u16(run.card.base() + design::kOriginY));
    if (x == old_x && y == old_y)
        return;
    run.moved = true;
    run.move_x = static_cast<int16_t>(x - old_x);
    run.move_y = static_cast<int16_t>(y - old_y);
    HDWP batch = BeginDeferWindowPos(static_cast<int16_t>(run.instance.entry_count()));
    for (size_t k = 0; k < run.instance.entry_count(); ++k) {
        HWND control = get_u16(run.instance.entry(k) + kEntryWindow);
        if (!control || !IsWindow(control))
            continue;
        // A framed object's frame is moved together with its control, so the frame keeps
        // surrounding the control.
        auto object = run.card.object_at_offset(get_u16(run.instance.entry(k) + kEntryObject));
        if (object && has_frame(*object, get_u16(run.instance.entry(k) + kEntryBox)))
            if (HWND frame = frame_before(control))
                move_by(batch, frame, run.parent, run.move_x, run.move_y);
        move_by(batch, control, run.parent, run.move_x, run.move_y);
    }
    if (batch)
        EndDeferWindowPos(batch);
    // The new origin is stored only after the moves, so the next show measures its change from
    // where the controls now stand.
    store_origin(run.instance, run.card);
}

std::string with_swapped_breaks(std::string_view stored)
{
    // The text is changed on a copy, so the card's stored bytes stay as they are. Each LF CR pair
    // becomes CR LF; for example, "A\n\rB" becomes "A\r\nB". The extra ++i steps past the pair
    // just swapped.
    std::string text(stored);
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == 10 && text[i + 1] == 13)
            text[i] = 13, text[i + 1] = 10, ++i;
    return text;
}

RECT entry_rect(const CardDesign& card, const DisplayEntry::Rect& r, bool pixel_height)
{
    // The x values are pixels and are only shifted by the origin. The top goes through
    // card_vertical before the origin is added. The height is converted only when pixel_height is
    // false: texts pass false and pictures pass true.
    int16_t ox = static_cast<int16_t>(get_u16(card.base() + design::kOriginX));
    int16_t oy = static_cast<int16_t>(get_u16(card.base() + design::kOriginY));
    int16_t top = static_cast<int16_t>(card_vertical(card, r.y) + oy);
    int16_t height = pixel_height ? r.height : card_vertical(card, r.height);
    return { static_cast<int16_t>(r.x + ox), top, static_cast<int16_t>(r.x + ox + r.width),
        static_cast<int16_t>(top + height) };
}

void paint_text(const DisplayRun& run, HDC dc, const DisplayEntry& entry, COLORREF colour, std::vector<HFONT>& made)
{
    auto rect = entry.rect();
    if (!rect)
        return;
    // The system font is selected again for each entry, so a font fetched for one text does not
    // carry over to the next.
    SelectObject(dc, library().system_font);
    SetTextColor(dc, colour);
    if (entry.flags() & design::kFontBoundEntry) {
        if (HFONT font = fetch_font(run.window, run.card, entry.bytes(), run.instance.cardfile())) {
            // A fetched font is kept in made and deleted by paint_entries only after the context
            // is restored, so it is never deleted while it is still selected.
            made.push_back(font);
            SelectObject(dc, font);
        }
    }
    RECT r = entry_rect(run.card, *rect, false);
    std::string text = with_swapped_breaks(entry.text());
    DrawText(dc, text.c_str(), static_cast<int16_t>(text.size()), &r, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
}

void paint_picture(const DisplayRun& run, HDC dc, const DisplayEntry& entry)
{
    auto rect = entry.rect();
    if (!rect)
        return;
    RECT r = entry_rect(run.card, *rect, true);
    // FIXME: display pictures are drawn with DISPLAY_IMAGE (or DISPLAY_TRANSPARENT_IMAGE with card flag
    // 0x0800) once the picture routines are in the run time; until then the picture's place is framed.
    HBRUSH grey = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    FrameRect(dc, &r, grey);
}

void paint_entries(DisplayRun& run, HDC dc)
{
    // SaveDC and RestoreDC undo the fonts, colour and background mode set here. The colour is read
    // once, so every text is drawn in the context's colour as it was on entry.
    int16_t saved = SaveDC(dc);
    COLORREF colour = GetTextColor(dc);
    if (run.card.flags() & design::kTransparentTexts)
        SetBkMode(dc, TRANSPARENT);
    std::vector<HFONT> made;
    for (const DisplayEntry& entry : run.card.display_entries()) {
        // Object extras are skipped, and every entry that is not a display text is handled as a
        // picture.
        if (entry.is_object_extra())
            continue;
        if (entry.type() == design::kDisplayText)
            paint_text(run, dc, entry, colour, made);
        else
            paint_picture(run, dc, entry);
    }
    RestoreDC(dc, saved);
    for (HFONT font : made)
        DeleteObject(font);
}

} // namespace

} // namespace windows

extern "C" {

void* DISPLAYCARD(uint16_t flags, uint16_t options, void* card, uintptr_t cardfile, HWND window, HDC dc)
{
    using namespace windows;
    library();
    auto design = card_of(card);
    if (!design || design->is_unknown() || !IsWindow(window))
        return nullptr;
    auto instance = find_instance(window, design->base());
    // Only a show (flags 0) may create an instance. A paint or refresh of a card never shown
    // returns null and adds nothing to the window's chain.
    bool is_new = !instance;
    if (is_new) {
        if (flags != kShow)
            return nullptr;
        instance = append_instance(window, design->base(), entries_needed(*design));
        if (!instance)
            return nullptr;
        instance->set_word(kInactivity, kNewInactivity);
    }
    // A show records the card file and options. Other flags instead write the instance's stored
    // origin back into the design, so painting and refreshing use the origin the controls were
    // laid out at.
    if (flags == kShow) {
        instance->set_dword(kCardfile, cardfile_word(cardfile));
        instance->set_word(kDisplayOptions, options);
    } else {
        put_u16(design->base() + design::kOriginX, instance->word(kOriginX));
        put_u16(design->base() + design::kOriginY, instance->word(kOriginY));
    }
    DisplayRun run { .window = window,
        .parent = parent_of_controls(window, *design),
        .card = *design,
        .instance = *instance,
        .flags = flags,
        .options = flags == kShow ? options : instance->word(kDisplayOptions),
        .is_new = is_new };
    // A paint draws only the display entries, and only when a device context is given. It returns
    // before any control is touched.
    if (flags == kPaint) {
        if (dc)
            paint_entries(run, dc);
        return instance->bytes();
    }
    // A new instance records its origin as a starting point. An existing one is realigned, which
    // moves its controls by the change in origin.
    if (flags == kShow) {
        if (is_new)
            store_origin(*instance, *design);
        else
            realign(run);
    }
    // Every object except the card record goes through show_object, which makes the control on a
    // new instance and otherwise brings it up to date.
    for (const ObjectRecord& object : design->objects())
        if (object.kind() != design::kCardRecord)
            show_object(run, object);
    return instance->bytes();
}

void DISPLAYCARDDESC(
    uint16_t object, uint16_t flags, uint16_t options, void* card, uintptr_t cardfile, HWND window, HDC)
{
    using namespace windows;
    library();
    auto design = card_of(card);
    if (!design || !IsWindow(window))
        return;
    auto instance = find_instance(window, design->base());
    if (!instance)
        return;
    // The object is named by its address within the card's segment.
    uint16_t base = static_cast<uint16_t>(kernel::far_of(design->base()) & 0xFFFF);
    // For example, with the card at segment offset 0x0100, an object at 0x0180 is record offset
    // 0x80 within the card. An address that matches no record returns without doing anything.
    auto record = design->object_at_offset(static_cast<uint16_t>(object - base));
    if (!record)
        return;
    (void)cardfile;
    // is_new is false, so show_object only updates existing controls. The options come from this
    // call, not from those stored at the last show.
    DisplayRun run { .window = window,
        .parent = parent_of_controls(window, *design),
        .card = *design,
        .instance = *instance,
        .flags = flags,
        .options = options,
        .is_new = false };
    show_object(run, *record);
}

} // extern "C"
