// The creators of object controls by kind: the class, style, text and rectangle of each object's
// child window, and how an existing control is brought up to date with its variable.
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"
#include "runtime/designs/line_units.h"
#include "runtime/edit/edit_control.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"
#include "runtime/windows/card_display.h"
#include "runtime/windows/library_state.h"
#include "runtime/windows/subclass_procs.h"

#include <algorithm>
#include <cstring>

namespace windows {

using namespace cards;
using namespace instance_format;
namespace lf = tav::list_format;

namespace {

// The run time's edit control reloads its value from the variable on this message.
constexpr UINT kReloadValue = 0x433;
// The control id given to each frame made by create_frame; frames get no window entry, so
// controls_of never returns them and a redisplay leaves them as they are.
constexpr int16_t kFrameId = static_cast<int16_t>(0xFFFF);

// Where and how one control is made: prepare computes it, and each show_ function takes its own
// copy and changes it for its kind, so those changes never reach the caller.
struct Placement {
    int16_t x = 0, y = 0, width = 0, height = 0;
    DWORD style = WS_CHILD | WS_VISIBLE;
    HFONT font = 0;
    int16_t char_height = 16; // of the chosen font, with its internal leading
};

// True only for value kinds from kNumber2Billion through kText that hold a list and are shown as
// drop-down or as list; show_object sends these to show_list and the rest of that range to
// show_field.
bool is_list_control(const ObjectRecord& o)
{
    return o.kind() >= design::kNumber2Billion && o.kind() <= design::kText && o.is_list()
        && (o.options() & (design::kDropDown | design::kShownAsList));
}

// Heights kept in pixels are used as stored, while the others pass through card_vertical, which
// converts them when the card counts in line units; card links and push buttons shown as list are
// the picture buttons that draw_picture_button paints.
bool keeps_pixel_height(const ObjectRecord& o)
{
    if (o.options() & (design::kFontBound | design::kPixelHeight))
        return true;
    return (o.kind() == design::kCardLink || o.kind() == design::kPushButton) && (o.options() & design::kShownAsList);
}

// The origin is read as unsigned 16 bits and then taken as signed, so a stored value with its top
// bit set moves the controls left or up.
int16_t origin_x(const CardDesign& card) { return static_cast<int16_t>(get_u16(card.base() + design::kOriginX)); }
int16_t origin_y(const CardDesign& card) { return static_cast<int16_t>(get_u16(card.base() + design::kOriginY)); }

// Coordinates are 16-bit: the sum is made in int and then cut to int16_t.
int16_t add(int a, int b) { return static_cast<int16_t>(a + b); }

Placement prepare(DisplayRun& run, const ObjectRecord& o)
{
    Placement p;
    // The object's y is converted from line units before the origin is added; the origin itself is
    // never converted.
    p.x = add(o.x(), origin_x(run.card));
    p.y = add(card_vertical(run.card, o.y()), origin_y(run.card));
    p.width = static_cast<int16_t>(o.width());
    p.height = keeps_pixel_height(o) ? static_cast<int16_t>(o.height())
                                     : card_vertical(run.card, static_cast<int16_t>(o.height()));
    // State 3 or a run with kAllDisabled disables the control, and state 2 hides it; show_field
    // also disables state 1.
    uint8_t state = o.flags() & design::kStateMask;
    if (state == 3 || (run.options & kAllDisabled))
        p.style |= WS_DISABLED;
    if (state == 2)
        p.style &= ~WS_VISIBLE;
    bool button = o.kind() == design::kCardLink || o.kind() == design::kPushButton;
    // A framed field grows by its border, e.g. x 10 and width 50 become x 6 and width 58, and y
    // and height move by 3 and 6. Check box groups and buttons are left alone, as they get a
    // separate frame from create_frame.
    if ((o.flags() & design::kFramed) && o.kind() != design::kCheckBoxGroup && !button) {
        p.style |= WS_BORDER;
        p.x = add(p.x, -4), p.y = add(p.y, -3), p.width = add(p.width, 8), p.height = add(p.height, 6);
    }
    LibraryState& lib = library();
    p.font = button ? lib.large_system_font : lib.system_font;
    // A font of the object's own is fetched only when the controls are first made, and only for
    // font-bound objects outside the value kinds or for list controls; otherwise buttons get the
    // large system font and the rest the system font.
    if (run.is_new && (o.options() & design::kFontBound)
        && (o.kind() < design::kNumber2Billion || o.kind() > design::kText || is_list_control(o))) {
        if (HFONT fetched = fetch_font(run.window, run.card, o.bytes(), run.instance.cardfile()))
            p.font = fetched;
    }
    // measured once per font and run, as measure_font caches its answers in run.measured.
    p.char_height = measure_font(run, p.font);
    return p;
}

// Makes one control and fills the next window entry; the entry stays empty when it cannot be made.
// `creation` is the creation data of an edit control (null for the others).
HWND create_control(DisplayRun& run, const ObjectRecord& o, const char* cls, const char* text, const Placement& p,
    uint16_t box, WNDPROC proc, ControlClass proc_class, void* creation = nullptr, DWORD ex_style = 0)
{
    // Entries are used in order of creation; once all are taken no control is made and next_entry
    // stays where it is.
    if (run.next_entry >= run.instance.entry_count())
        return 0;
    uint8_t* entry = run.instance.entry(run.next_entry);
    // Entry k gets control id first_id + k, and the entry is claimed before the window is made, so
    // a failed control still uses up its entry.
    auto id = static_cast<uint16_t>(run.instance.first_id() + run.next_entry);
    ++run.next_entry;
    // Subclassed controls are made with the card window's instance; the edit control, which has no
    // proc, uses the library's instance, under which show_field registers its class.
    HINSTANCE instance = proc ? GetWindowInstance(run.window) : library().instance;
    // Controls are made at their places: the screen shows nothing of them before the card window's
    // next paint, which comes after the whole card is built.
    HWND control = CreateWindowEx(ex_style, cls, text, p.style, p.x, p.y, p.width, p.height, run.parent,
        static_cast<HMENU>(id), instance, creation);
    // Id, object and box are written even when creation fails, but the window slot is written only
    // on success, and controls_of skips entries without a window.
    put_u16(entry + kEntryId, id);
    put_u16(entry + kEntryObject, o.design_offset());
    put_u16(entry + kEntryBox, box);
    if (!control)
        return 0;
    put_u16(entry + kEntryWindow, control);
    // Only controls with a proc are subclassed, so the proc_class passed for the edit control goes
    // unused.
    if (proc)
        subclass_control(control, proc_class, proc);
    // A zero lParam on WM_SETFONT asks for no redraw; the card's next paint shows the control.
    SendMessage(control, WM_SETFONT, p.font, 0);
    return control;
}

// Makes a black frame as a transparent static child; the window is not recorded or returned, so
// only a fresh display makes frames and no later update touches them.
void create_frame(DisplayRun& run, int16_t x, int16_t y, int16_t w, int16_t h)
{
    CreateWindowEx(WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, x, y, w, h, run.parent,
        static_cast<HMENU>(static_cast<uint16_t>(kFrameId)), GetWindowInstance(run.window), nullptr);
}

// The controls already made for an object (one per box for a check box group).
std::vector<std::pair<HWND, uint16_t>> controls_of(const DisplayRun& run, const ObjectRecord& o)
{
    // Every entry is scanned, not only those below next_entry, and matched by the object's design
    // offset; the box number tells apart the controls of one check box group.
    std::vector<std::pair<HWND, uint16_t>> out;
    for (size_t k = 0; k < run.instance.entry_count(); ++k) {
        const uint8_t* e = run.instance.entry(k);
        HWND w = get_u16(e + kEntryWindow);
        if (w && get_u16(e + kEntryObject) == o.design_offset())
            out.emplace_back(w, get_u16(e + kEntryBox));
    }
    return out;
}

// Brings an existing control's enabled and visible state in line with a computed style, calling
// the system only where they differ; SW_SHOWNA shows it without activating it.
void apply_state(HWND control, DWORD style)
{
    bool enabled = !(style & WS_DISABLED);
    if (enabled != static_cast<bool>(IsWindowEnabled(control)))
        EnableWindow(control, enabled);
    bool visible = style & WS_VISIBLE;
    bool shown = GetWindowLong(control, GWL_STYLE) & WS_VISIBLE;
    if (visible && !shown)
        ShowWindow(control, SW_SHOWNA);
    else if (!visible && shown)
        ShowWindow(control, SW_HIDE);
}

// The type word carries the kind in its low byte and the byte width from the table in its high
// byte; the format keeps the high byte of the kind word and only the kFormat2 and kFormat4 bits of
// its low byte.
std::string number_text(const ObjectRecord& o, const uint8_t* value)
{
    static const uint8_t widths[] = { 0, 0, 0, 0, 4, 2, 8 };
    uint8_t kind = o.kind();
    auto type_word = static_cast<uint16_t>(kind | (widths[kind] << 8));
    uint8_t display = static_cast<uint8_t>(o.kind_word() & 0xFF);
    auto format = static_cast<uint16_t>((o.kind_word() & 0xFF00) | (display & (design::kFormat2 | design::kFormat4)));
    // Zeroed, so the result is an empty string when nothing is written.
    char out[256] {};
    VAR2STRING(type_word, format, value, sizeof out, out);
    return out;
}

// Bytes per number: 2 for kNumber32767, 8 for kDecimal and 4 for every other kind; used both to
// step through number lists and to check that a value is long enough.
size_t number_width(uint8_t kind) { return kind == design::kNumber32767 ? 2 : kind == design::kDecimal ? 8 : 4; }

} // namespace

// The height comes from a memory DC with the font selected, as tmHeight plus tmInternalLeading;
// with no DC or no metrics it stays 16, and that fallback is cached too, so each font is measured
// at most once per run.
int16_t measure_font(DisplayRun& run, HFONT font)
{
    for (auto [known, height] : run.measured)
        if (known == font)
            return height;
    int16_t height = 16;
    if (HDC dc = CreateCompatibleDC(0)) {
        HGDIOBJ previous = SelectObject(dc, font);
        TEXTMETRIC tm {};
        if (GetTextMetrics(dc, &tm))
            height = static_cast<int16_t>(tm.tmHeight + tm.tmInternalLeading);
        // The previous object is selected back before DeleteDC, so the font is never left selected
        // in the deleted DC.
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    run.measured.emplace_back(font, height);
    return height;
}

int16_t card_vertical(const CardDesign& card, int16_t value)
{
    // Only cards flagged kLineUnits convert, using the system font's height; on other cards the
    // value is already in pixels.
    if (!(card.flags() & design::kLineUnits))
        return value;
    return position_to_pixels(value, system_font_height());
}

// An attached list is the variable itself; a detached list is found through the card data pointer
// and reaches to the end of its segment, and the span is empty when there is no header pointer or
// less room than one header.
std::span<uint8_t> list_bytes(const CardDesign& card, const ObjectRecord& o)
{
    if (!o.is_detached_list())
        return card.variable(o);
    auto* header = static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(card.base(), o.bytes()));
    uint32_t room = header ? kernel::bytes_after(kernel::far_of(header)) : 0;
    return room >= lf::kHeaderSize ? std::span<uint8_t>(header, room) : std::span<uint8_t>();
}

std::vector<std::string> list_item_texts(const CardDesign& card, const ObjectRecord& o)
{
    std::vector<std::string> items;
    std::span<uint8_t> list = list_bytes(card, o);
    if (list.size() < lf::kHeaderSize)
        return items;
    // The header's count caps the items; fewer come out when the data ends first.
    size_t count = get_u16(list.data() + lf::kCount);
    std::span<uint8_t> data = list.subspan(lf::kHeaderSize);
    if (o.kind() == design::kText) {
        size_t end = std::min<size_t>(data.size(), get_u16(list.data() + lf::kUsedBytes));
        // A text list ends at count items, at the used-bytes mark or when an item would start on a
        // zero byte; each item runs to the first byte not above kCarriageReturn and is cut to 255
        // characters.
        for (size_t at = 0; items.size() < count && at < end && data[at] != 0;) {
            size_t stop = at;
            while (stop < end && data[stop] > lf::kCarriageReturn)
                ++stop;
            items.emplace_back(reinterpret_cast<const char*>(data.data() + at), std::min<size_t>(stop - at, 255));
            while (stop < end && data[stop] == lf::kLineFeed)
                ++stop;
            at = stop + 1; // behind the first byte of 13 or less that is no line feed
        }
        return items;
    }
    // Number items lie back to back, number_width bytes each; e.g. kNumber32767 with a count of 3
    // but only 4 data bytes yields 2 items, since (k + 1) * 2 <= 4 fails at k = 2.
    size_t width = number_width(o.kind());
    for (size_t k = 0; k < count && (k + 1) * width <= data.size(); ++k)
        items.push_back(number_text(o, data.data() + k * width));
    return items;
}

// Fills a list or combo box from the list's items, sets its selection and, for a list box, its
// first visible row; a redisplay calls it again, which is why the contents are reset first.
void fill_list_control(HWND control, const CardDesign& card, const ObjectRecord& o)
{
    bool combo = o.options() & design::kDropDown;
    SendMessage(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const std::string& item : list_item_texts(card, o)) {
        std::vector<char> text(item.begin(), item.end());
        text.push_back(0);
        // Each item is copied with its zero into a block from TAVALLOC, passed to the control by
        // far pointer and freed after the add; if a block cannot be had the remaining items are
        // left out, but the selection is still set.
        auto* block = static_cast<char*>(TAVALLOC(static_cast<uint32_t>(text.size())));
        if (!block)
            break;
        std::memcpy(block, text.data(), text.size());
        SendMessage(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, static_cast<LPARAM>(kernel::far_of(block)));
        TAVDEALLOC(block);
    }
    std::span<uint8_t> list = list_bytes(card, o);
    if (list.size() < lf::kHeaderSize)
        return;
    SendMessage(control, combo ? CB_SETCURSEL : LB_SETCURSEL, get_u16(list.data() + lf::kCurrentIndex), 0);
    if (!combo) {
        SendMessage(control, LB_SETTOPINDEX, get_u16(list.data() + lf::kTopIndex), 0);
        // An unframed list box shows no vertical scroll bar, even one asked for by
        // kVerticalScroll.
        if (!(o.flags() & design::kFramed))
            ShowScrollBar(control, SB_VERT, 0);
    }
}

// Asks the card window for the font of a part of the card: the 12-byte block holds far pointers to
// the card and the part and the cardfile handle, and the answer is a far pointer to a font record.
HFONT fetch_font(HWND window, const CardDesign& card, const void* part, uint32_t cardfile)
{
    auto* block = static_cast<uint8_t*>(TAVALLOC(12));
    if (!block)
        return 0;
    put_u32(block, kernel::far_of(card.base()));
    put_u32(block + 4, kernel::far_of(part));
    put_u32(block + 8, cardfile);
    auto answer = static_cast<uint32_t>(
        SendMessage(window, card_windows::private_message::kFontRecord, 0, static_cast<LPARAM>(kernel::far_of(block))));
    TAVDEALLOC(block);
    void* record = answer ? kernel::near_of(answer) : nullptr;
    if (!record)
        return 0;
    HFONT font = GETTAVFONTHANDLE(record, nullptr);
    // The system font comes back as 0, just like no font, so prepare keeps its own default font in
    // both cases.
    return font == library().system_font ? HFONT { 0 } : font;
}

namespace {

// The window text of a field: the variable's value as text.
std::string field_text(const CardDesign& card, const ObjectRecord& o)
{
    // A text list becomes its used text bytes in one piece, cut by bounded_text; other lists are
    // their items joined with CR LF.
    if (o.is_list()) {
        if (o.kind() == design::kText) {
            std::span<uint8_t> list = list_bytes(card, o);
            if (list.size() <= lf::kHeaderSize)
                return {};
            size_t used = std::min<size_t>(list.size() - lf::kHeaderSize, get_u16(list.data() + lf::kUsedBytes));
            return std::string(bounded_text(list.subspan(lf::kHeaderSize, used)));
        }
        std::string joined;
        for (const std::string& item : list_item_texts(card, o))
            joined += (joined.empty() ? "" : "\r\n") + item;
        return joined;
    }
    std::span<uint8_t> value = card.variable(o);
    if (value.empty())
        return {};
    if (o.kind() == design::kText)
        return std::string(bounded_text(value));
    if (o.kind() == design::kFurtherField) {
        // The 8 bytes are read as a text; a copy with a zero behind them keeps the reading inside.
        uint8_t copy[9] {};
        std::memcpy(copy, value.data(), std::min<size_t>(value.size(), 8));
        char out[24] {};
        // The type word is kText with a width of 8 in its high byte, with format 0.
        VAR2STRING(static_cast<uint16_t>(design::kText | (8 << 8)), 0, copy, sizeof out, out);
        return out;
    }
    // A number variable shorter than its kind's width shows as empty text.
    return value.size() >= number_width(o.kind()) ? number_text(o, value.data()) : std::string();
}

void show_field(DisplayRun& run, const ObjectRecord& o, Placement p)
{
    // Fields hidden by the run's options or disabled by state 1 keep that style both when made and
    // when updated.
    if (run.options & kHideFields)
        p.style &= ~WS_VISIBLE;
    if ((o.flags() & design::kStateMask) == 1)
        p.style |= WS_DISABLED;
    // On a redisplay no control is made: each existing edit control reloads its own value and
    // takes the new state.
    if (!run.is_new) {
        for (auto [control, box] : controls_of(run, o)) {
            SendMessage(control, kReloadValue, 0, 0);
            apply_state(control, p.style);
        }
        return;
    }
    // A field is at least one character high, plus 4 when framed, and grows about its middle; e.g.
    // height 10 and least 16 move y up by 3 and give height 16.
    int16_t least = static_cast<int16_t>(p.char_height + ((o.flags() & design::kFramed) ? 4 : 0));
    if (p.height < least) {
        p.y = static_cast<int16_t>(p.y - (least - p.height) / 2);
        p.height = least;
    }
    // The edit-control creation block: the card, its cardfile handle and the object record. Without
    // it (no memory) the control refuses to be made and the field's entry stays empty. The class is
    // registered again should the windowing services have restarted since the library started.
    edit::register_edit_class(library().instance);
    auto* creation = static_cast<uint8_t*>(TAVALLOC(12));
    if (creation) {
        put_u32(creation, kernel::far_of(run.card.base()));
        put_u32(creation + 4, run.instance.cardfile());
        put_u32(creation + 8, kernel::far_of(o.bytes()));
    }
    // The text from field_text is the window text the edit control starts with.
    create_control(
        run, o, edit::kClassName, field_text(run.card, o).c_str(), p, 0, nullptr, ControlClass::Button, creation);
    TAVDEALLOC(creation);
}

void show_list(DisplayRun& run, const ObjectRecord& o, Placement p)
{
    if (run.options & kHideFields)
        p.style &= ~WS_VISIBLE;
    // On a redisplay each list control is refilled from the variable and takes the new state.
    if (!run.is_new) {
        for (auto [control, box] : controls_of(run, o)) {
            fill_list_control(control, run.card, o);
            apply_state(control, p.style);
        }
        return;
    }
    // Only number lists marked right-aligned are owner-drawn; draw_number_row paints their rows
    // right-aligned.
    bool owner_drawn = o.kind() != design::kText && (o.kind_word() & design::kRightAligned);
    bool text = o.kind() == design::kText;
    HWND control = 0;
    if (o.options() & design::kDropDown) {
        p.style |= CBS_HASSTRINGS | WS_VSCROLL;
        // kShownAsList picks a drop-down list without an edit part; otherwise the combo box has
        // one.
        p.style |= (o.options() & design::kShownAsList) ? CBS_DROPDOWNLIST : CBS_DROPDOWN;
        if (owner_drawn)
            p.style |= CBS_OWNERDRAWFIXED;
        control = create_control(
            run, o, "COMBOBOX", "", p, 0, text ? TEXTDROPSUBCLASSPROC : NUMBERDROPSUBCLASSPROC, ControlClass::ComboBox);
    } else {
        p.style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS;
        if (o.options() & design::kVerticalScroll)
            p.style |= WS_VSCROLL | ((o.flags() & design::kFramed) ? LBS_DISABLENOSCROLL : 0);
        if (owner_drawn)
            p.style |= LBS_OWNERDRAWFIXED;
        control = create_control(
            run, o, "LISTBOX", "", p, 0, text ? TEXTLISTSUBCLASSPROC : NUMBERLISTSUBCLASSPROC, ControlClass::ListBox);
    }
    // Items are added only once a control exists; a failed creation leaves the entry empty and
    // nothing to fill.
    if (control)
        fill_list_control(control, run.card, o);
}

// Check boxes keep one bit per box, box 1 in bit 0 of byte 0, so box 10 is bit 1 of byte 1; radio
// buttons keep the chosen box number in the first byte, so 0 checks none. An empty variable checks
// nothing.
bool box_checked(const CardDesign& card, const ObjectRecord& o, uint16_t box)
{
    std::span<uint8_t> value = card.variable(o);
    if (value.empty())
        return false;
    if (!(o.flags() & design::kCheckBoxes))
        return value[0] == box;
    size_t byte = (box - 1u) / 8;
    return byte < value.size() && (value[byte] >> ((box - 1u) % 8) & 1);
}

struct BoxGeometry {
    int16_t column_step = 0, row_step = 0, box_height = 0, gap_x = 0, gap_y = 0;
    uint8_t per_row = 1, boxes = 0;
};

// Gaps come from the labels entry when it is long enough, else 0; a column step is gap plus width
// and a row step is the converted gap plus height. When the font needs more than the box height,
// the box grows to char_height + 3 and the row step shrinks by the same amount, not below 0.
BoxGeometry box_geometry(
    const DisplayRun& run, const ObjectRecord& o, const Placement& p, const std::optional<DisplayEntry>& labels)
{
    BoxGeometry g;
    g.boxes = o.boxes_in_group();
    g.per_row = std::max<uint8_t>(1, o.boxes_per_row());
    if (labels && labels->length() >= design::display::kBoxLabels) {
        g.gap_x = static_cast<int16_t>(get_u16(labels->bytes() + design::display::kGapX));
        g.gap_y = static_cast<int16_t>(get_u16(labels->bytes() + design::display::kGapY));
    }
    g.column_step = static_cast<int16_t>(g.gap_x + p.width);
    g.row_step = static_cast<int16_t>(card_vertical(run.card, g.gap_y) + p.height);
    g.box_height = p.height;
    int16_t least = static_cast<int16_t>(p.char_height + 3);
    if (least > g.box_height) {
        g.row_step = static_cast<int16_t>(std::max(0, g.row_step - (least - g.box_height)));
        g.box_height = least;
    }
    return g;
}

void show_check_boxes(DisplayRun& run, const ObjectRecord& o, Placement p)
{
    if (run.options & kHideFields)
        p.style &= ~WS_VISIBLE;
    // On a redisplay each box is checked again by the box number kept in its entry.
    if (!run.is_new) {
        for (auto [control, box] : controls_of(run, o)) {
            SendMessage(control, BM_SETCHECK, box_checked(run.card, o, box) ? 1 : 0, 0);
            apply_state(control, p.style);
        }
        return;
    }
    auto labels = run.card.display_entry_at(o.extra_offset());
    std::vector<std::string_view> texts = labels ? labels->box_labels() : std::vector<std::string_view> {};
    BoxGeometry g = box_geometry(run, o, p, labels);
    if ((o.flags() & design::kFramed) && g.boxes) {
        // The frame covers the whole grid: 5 boxes at 2 per row make 3 rows; its width drops the
        // gap after the last column and adds 4 on each side.
        int rows = (g.boxes + g.per_row - 1) / g.per_row;
        create_frame(run, add(p.x, -4), add(p.y, -2), add(g.per_row * g.column_step - g.gap_x, 8),
            add(rows * g.row_step - card_vertical(run.card, g.gap_y), 4));
    }
    // Boxes are numbered from 1, placed left to right and then row by row, and each keeps its
    // number in its entry; a box with no label text gets an empty one.
    for (uint16_t k = 1; k <= g.boxes; ++k) {
        Placement b = p;
        b.x = add(p.x, ((k - 1) % g.per_row) * g.column_step);
        b.y = add(p.y, ((k - 1) / g.per_row) * g.row_step);
        b.height = g.box_height;
        // BS_CHECKBOX and BS_RADIOBUTTON do not check themselves, so the check state is set here
        // and again on each redisplay.
        b.style |= (o.flags() & design::kCheckBoxes) ? BS_CHECKBOX : BS_RADIOBUTTON;
        std::string label = k <= texts.size() ? std::string(texts[k - 1]) : std::string();
        HWND control = create_control(run, o, "BUTTON", label.c_str(), b, k, CHECKSUBCLASSPROC, ControlClass::Button);
        if (control)
            SendMessage(control, BM_SETCHECK, box_checked(run.card, o, k) ? 1 : 0, 0);
    }
}

bool link_is_empty(const CardDesign& card, const ObjectRecord& o)
{
    std::span<uint8_t> value = card.variable(o);
    // A link counts as empty when its variable has fewer than 8 bytes or its first 8 are all zero.
    return value.size() < 8 || std::all_of(value.begin(), value.begin() + 8, [](uint8_t b) { return b == 0; });
}

void show_button(DisplayRun& run, const ObjectRecord& o, Placement p)
{
    bool link = o.kind() == design::kCardLink;
    // Empty links stay hidden unless the run shows empty links; other buttons are hidden only by
    // kHideButtons.
    if (link && !(run.options & kShowEmptyLinks) && link_is_empty(run.card, o))
        p.style &= ~WS_VISIBLE;
    if (!link && (run.options & kHideButtons))
        p.style &= ~WS_VISIBLE;
    if (!run.is_new) {
        for (auto [control, box] : controls_of(run, o))
            apply_state(control, p.style);
        return;
    }
    if (o.flags() & design::kFramed)
        create_frame(run, add(p.x, -4), add(p.y, -3), add(p.width, 8), add(p.height, 6));
    std::string label;
    // Buttons shown as list or with a detached list are owner-drawn and painted by
    // draw_picture_button; the rest are push buttons labelled from their display entry.
    bool owner_drawn = o.options() & (design::kShownAsList | design::kDetachedList);
    // A hot spot draws nothing and erases nothing: the card beneath it shows through, so its window
    // is transparent (the card window paints under it, and it is painted after).
    bool hot_spot = (o.options() & (design::kShownAsList | design::kDetachedList)) == design::kDetachedList;
    if (owner_drawn) {
        p.style |= BS_OWNERDRAW;
    } else {
        auto entry = run.card.display_entry_at(o.extra_offset());
        if (entry)
            label = std::string(entry->label());
        p.style |= BS_PUSHBUTTON;
    }
    create_control(run, o, "BUTTON", label.c_str(), p, 0, link ? LINKSUBCLASSPROC : BUTTONSUBCLASSPROC,
        ControlClass::Button, nullptr, hot_spot ? WS_EX_TRANSPARENT : 0);
}

void show_picture(DisplayRun& run, const ObjectRecord& o, Placement p)
{
    if (run.options & kHideFields)
        p.style &= ~WS_VISIBLE;
    // On a redisplay the picture is erased and repainted through DRAWCARDOBJECT, which reads the
    // variable again.
    if (!run.is_new) {
        for (auto [control, box] : controls_of(run, o)) {
            InvalidateRect(control, nullptr, 1);
            apply_state(control, p.style);
        }
        return;
    }
    // Owner-drawn, so DRAWCARDOBJECT paints the picture named by the variable.
    p.style |= BS_OWNERDRAW;
    create_control(run, o, "BUTTON", "", p, 0, IMAGESUBCLASSPROC, ControlClass::Button);
}

} // namespace

void show_object(DisplayRun& run, const ObjectRecord& o)
{
    uint8_t kind = o.kind();
    // Only kinds from kPicture through kPushButton, without the two plain objects, get a control;
    // any other kind makes nothing and claims no entry.
    if (kind < design::kPicture || kind > design::kPushButton || kind == design::kPlainObject9
        || kind == design::kPlainObject10)
        return;
    Placement p = prepare(run, o);
    // Pictures, check box groups and buttons are tested before lists; whatever is left becomes an
    // edit field.
    if (kind == design::kPicture)
        show_picture(run, o, p);
    else if (kind == design::kCheckBoxGroup)
        show_check_boxes(run, o, p);
    else if (kind == design::kCardLink || kind == design::kPushButton)
        show_button(run, o, p);
    else if (kind <= design::kText && is_list_control(o))
        show_list(run, o, p);
    else
        show_field(run, o, p);
}

} // namespace windows
