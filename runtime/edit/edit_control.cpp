// EDITCONTROLPROC: creation and destruction of a field and the messages it answers.
#include "runtime/edit/edit_control.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "runtime/edit/field.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"

#include <cstring>

namespace edit {

using namespace coding;

using namespace format;
namespace design = cards::design;
namespace lf = tav::list_format;

namespace {

const char kRangeBeforeText[] = "Only numbers between ";
const char kRangeBetweenText[] = " and ";
const char kRangeAfterText[] = " are valid.";

const kernel::ResourceEntry kStrings[] = {
    { kernel::RT_STRING, kRangeBefore, reinterpret_cast<const uint8_t*>(kRangeBeforeText), sizeof kRangeBeforeText },
    { kernel::RT_STRING, kRangeBetween, reinterpret_cast<const uint8_t*>(kRangeBetweenText), sizeof kRangeBetweenText },
    { kernel::RT_STRING, kRangeAfter, reinterpret_cast<const uint8_t*>(kRangeAfterText), sizeof kRangeAfterText },
};

// A transparent field shows the card under it. Its text changes without the card window painting
// again, so before the field draws its new text the card's background is laid under it here; without
// this every new value would be written over the old one.
void erase_with_card_background(HWND field, HDC dc)
{
    HWND card = GetParent(field);
    if (!card)
        return;
    POINT at { 0, 0 };
    MapWindowPoints(field, card, &at, 1);
    int16_t saved = SaveDC(dc);
    SetViewportOrg(dc, static_cast<int16_t>(-at.x), static_cast<int16_t>(-at.y));
    SendMessage(card, WM_ERASEBKGND, static_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
}

// The font and colour of a field: the system font and window-text colour, unless the object has a
// font binding whose record (asked of the card window) brings its own.
// The run time's system font: the one every card object measures with; the stock font only while the
// library could not make its own.
HFONT system_font()
{
    HFONT font = GET_HSYSTEM_FONT();
    return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

bool is_shared_font(HFONT font)
{
    return font == GET_HSYSTEM_FONT() || font == static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

void choose_font(Field& f, HWND card_window)
{
    HFONT system = system_font();
    f.set_word(kFont, system);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    put_u32(f.state() + kColour, text);
    if (!(f.options() & design::kFontBound) || !card_window)
        return;
    auto* request = static_cast<uint8_t*>(TAVALLOC(12));
    if (!request)
        return;
    put_u32(request, f.far(kCard));
    put_u32(request + 4, f.far(kObject));
    put_u32(request + 8, f.far(kCardfile));
    auto answer = static_cast<FarPtr>(SendMessage(
        card_window, card_windows::private_message::kFontRecord, 0, static_cast<LPARAM>(kernel::far_of(request))));
    TAVDEALLOC(request);
    if (!answer || kernel::bytes_after(answer) < 54)
        return;
    const auto* record = static_cast<const uint8_t*>(kernel::near_of(answer));
    if (record[53] != 0xFF)
        put_u32(f.state() + kColour, RGB(record[50], record[51], record[52]));
    LOGFONT system_record {};
    GetObject(system, sizeof system_record, &system_record);
    if (std::memcmp(record, &system_record, sizeof system_record) != 0) {
        LOGFONT own;
        std::memcpy(&own, record, sizeof own);
        if (HFONT font = CreateFontIndirect(&own)) {
            f.set_word(kFont, font);
            if (own.lfItalic)
                f.set_mode(kItalicOverhang, true);
        }
    }
}

// Lines, first visible line and caret from the buffer; a text list starts where its header says.
void lay_out(Field& f)
{
    f.set_word(kOriginX, static_cast<uint16_t>(f.margin_x()));
    f.set_word(kOriginY, static_cast<uint16_t>(f.margin_y()));
    f.measure_all();
    f.rebreak_all();
    if (f.is_template()) {
        uint16_t p = 0;
        while (p < f.length() && f.text()[p] == kFixedByte)
            p = static_cast<uint16_t>(p + unit_length(f.text(), p, f.length()));
        f.place_caret(p);
    }
    auto* v = static_cast<uint8_t*>(kernel::near_of(f.far(kVariable)));
    if (f.is_list() && f.kind() == design::kText && v && kernel::bytes_after(f.far(kVariable)) >= lf::kHeaderSize) {
        f.set_first_line(get_u16(v + lf::kTopIndex));
        Line line = f.first_line();
        uint16_t target = get_u16(v + lf::kCurrentIndex);
        for (uint16_t n = f.word(kFirstLine); n < target && !line.last; ++n)
            line = line_at(f.text(), line.next, f.length());
        f.place_caret(target >= f.word(kFirstLine) ? line.start : 0);
    }
}

LRESULT create(HWND hwnd, LPARAM lParam)
{
    auto* cs = kernel::near_as<CREATESTRUCT>(static_cast<FarPtr>(lParam));
    if (!cs || kernel::bytes_after(cs->lpCreateParams) < 12)
        return -1;
    const auto* data = kernel::near_as<uint8_t>(cs->lpCreateParams);
    auto* state = static_cast<uint8_t*>(TAVALLOC(kStateSize));
    if (!state)
        return -1;
    SetWindowLong(hwnd, 0, static_cast<LPARAM>(kernel::far_of(state)));
    std::memcpy(state + kCard, data, 12);
    Field f(hwnd, state);
    if (!build_buffer(f, false)) {
        free_buffer(f);
        SetWindowLong(hwnd, 0, 0);
        TAVDEALLOC(state);
        return -1;
    }
    auto o = f.object();
    if (o)
        put_u16(o->bytes() + design::object::kEditWindow, hwnd);
    // FIXME: embedded objects of text lists (option 0x0800) are kept as opaque units until their
    // support exists; the support pointer stays null.
    if (o && (o->flags() & design::kStateMask) == 1)
        SetWindowLong(
            hwnd, GWL_STYLE, static_cast<LPARAM>(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) | WS_DISABLED));
    choose_font(f, f.card_window());
    lay_out(f);
    return 0;
}

void destroy(Field& f)
{
    f.set_mode(kObjectsLoaded, false);
    free_buffer(f);
    f.free_undo();
    auto font = static_cast<HFONT>(f.word(kFont));
    if (font && !is_shared_font(font)) {
        forget_metrics(font);
        DeleteObject(font);
    }
    if (auto o = f.object())
        if (get_u16(o->bytes() + design::object::kEditWindow) == f.window())
            put_u16(o->bytes() + design::object::kEditWindow, 0);
    SetWindowLong(f.window(), 0, 0);
    TAVDEALLOC(f.state());
}

int16_t x_of(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uint32_t>(l))); }
int16_t y_of(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<uint32_t>(l))); }

LRESULT messages(Field& f, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = f.window();
    switch (message) {
    case WM_DESTROY: destroy(f); return 0;
    case WM_SETFOCUS: gain_focus(f, static_cast<HWND>(wParam)); return 0;
    case WM_KILLFOCUS: lose_focus(f, static_cast<HWND>(wParam)); return 0;
    case WM_PAINT: paint(f); return 0;
    case WM_ERASEBKGND:
        if (f.options() & design::kTransparent) {
            erase_with_card_background(hwnd, static_cast<HDC>(wParam));
            return 1;
        }
        break;
    case WM_SETCURSOR:
        if (f.editable() || f.is_scrolling_list()) {
            SetCursor(LoadCursor(0, IDC_IBEAM));
            return 1;
        }
        return 0;
    case WM_MOUSEACTIVATE:
        if (!f.editable() && !f.is_scrolling_list())
            return MA_NOACTIVATEANDEAT;
        break;
    case WM_SETFONT:
        f.set_word(kOriginX, static_cast<uint16_t>(f.margin_x() - static_cast<int16_t>(f.word(kScrollX))));
        f.measure_all();
        f.rebreak_all();
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_GETFONT: return f.word(kFont);
    case WM_SIZE:
        f.rebreak_all();
        f.measure_all();
        InvalidateRect(hwnd, nullptr, 1);
        break;
    case WM_KEYDOWN: return key_down(f, wParam, lParam);
    case WM_CHAR: character(f, static_cast<uint8_t>(wParam)); return 0;
    case WM_VSCROLL: vertical_scroll(f, wParam, x_of(lParam)); return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: mouse(f, message, x_of(lParam), y_of(lParam)); return 0;
    case WM_CUT: cut(f); return 0;
    case WM_COPY: return copy(f);
    case WM_PASTE: paste(f); return 0;
    case WM_CLEAR:
        if (f.editable())
            f.delete_selection();
        return 0;
    case WM_UNDO:
    case kUndoMessage:
        if (!f.editable() || !f.undo())
            return 0;
        return 1;
    case kGetSelection: return static_cast<LRESULT>(MAKELONG(f.word(kAnchor), f.word(kSelectionEnd)));
    case kSetSelection:
        select_range(f, LOWORD(static_cast<uint32_t>(lParam)), HIWORD(static_cast<uint32_t>(lParam)));
        return 0;
    case kCanUndo: return f.far(kUndo) ? 1 : 0;
    case kEmptyUndo: f.free_undo(); return 1;
    // FIXME: a new object is made from the clipboard through the embedding services' paste dialog,
    // which the platform does not offer yet; until then nothing is inserted and the answer is 0. The
    // records already in a text are kept and edited as single units.
    case kInsertObject: return 0;
    case kReload: {
        free_buffer(f);
        if (build_buffer(f, true))
            lay_out(f);
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    }
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

bool register_edit_class(HINSTANCE instance)
{
    WNDCLASS existing {};
    if (GetClassInfo(instance, kClassName, &existing))
        return true;
    WNDCLASS wc {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = EDITCONTROLPROC;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, IDC_IBEAM);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    return RegisterClass(&wc);
}

std::span<const kernel::ResourceEntry> edit_strings() { return kStrings; }

std::span<const kernel::ExportEntry> edit_exports()
{
    static const kernel::ExportEntry exports[] = {
        { "EDITCONTROLPROC", reinterpret_cast<kernel::RawProc>(EDITCONTROLPROC) },
    };
    return exports;
}

} // namespace edit

using namespace edit;

LRESULT EDITCONTROLPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return create(hwnd, lParam);
    auto f = Field::of(hwnd);
    if (!f)
        return DefWindowProc(hwnd, message, wParam, lParam);
    return messages(*f, message, wParam, lParam);
}
