#include "shell/private_message_answers.h"

#include "platform/coding.h"
#include "platform/kernel/dos_file_api.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/tavlib.h"
#include "shell/accelerator_lookup.h"
#include "shell/drawing_style.h"
#include "shell/key_queue.h"
#include "shell/object_fonts.h"
#include "shell/private_messages.h"
#include "shell/program_help.h"
#include "shell/program_values.h"
#include "shell/window_data_format.h"
#include "shell/window_stack.h"

#include <span>

namespace shell {

namespace {

namespace pm = private_message;

constexpr uint8_t kEventBinding = 0;
constexpr uint8_t kEventBindingToo = 30;
constexpr uint16_t kBindingProcedure = 8;

LRESULT far_result(const void* address) { return static_cast<LRESULT>(kernel::far_of(address)); }

LRESULT set_draw_style(LPARAM lParam)
{
    SET_DRAW_STYLE(kernel::near_of(static_cast<FarPtr>(lParam)));
    return 1;
}

LRESULT set_pen(WPARAM width, LPARAM style)
{
    pen() = Pen { static_cast<int16_t>(width), static_cast<int16_t>(style) };
    return 1;
}

// The font record that an object's font binding names. The request is {card, object record or display
// entry, cardfile handle}, three far pointers.
LRESULT font_record(LPARAM lParam)
{
    auto* request = kernel::near_as<uint8_t>(static_cast<FarPtr>(lParam));
    if (!request)
        return 0;
    void* card = kernel::near_of(coding::get_u32(request));
    void* object = kernel::near_of(coding::get_u32(request + 4));
    void* cardfile = kernel::near_of(coding::get_u32(request + 8));
    uint8_t* font = object_font_record(card, object, cardfile);
    return font ? far_result(font) : 0;
}

HRSRC find_bitmap(WPARAM number)
{
    return FindResource(program_values().instance, MAKEINTRESOURCE(number), kernel::RT_BITMAP);
}

// A bitmap resource opened as a read-only file, so that the picture routines read it as they read a
// picture file; -1 when the program has no such bitmap.
LRESULT open_bitmap(WPARAM number)
{
    HRSRC found = find_bitmap(number);
    return found ? AccessResource(program_values().instance, found) : HFILE_ERROR;
}

LRESULT bitmap_size(WPARAM number)
{
    HRSRC found = find_bitmap(number);
    return found ? static_cast<LRESULT>(SizeofResource(program_values().instance, found)) : 0;
}

// Calls the procedure of an event binding of the card: wParam is the binding's offset from the start of
// the card. A binding that lies outside the card's block, is of another type or has no procedure is
// not called.
LRESULT run_procedure(HWND hwnd, WPARAM offset, LPARAM card_far)
{
    auto* card = kernel::near_as<uint8_t>(static_cast<FarPtr>(card_far));
    if (!card || uint32_t { offset } + kBindingProcedure + 4 > TAVMEMSIZE(card))
        return 0;
    uint8_t* binding = card + offset;
    if (binding[0] != kEventBinding && binding[0] != kEventBindingToo)
        return 0;
    auto* procedure = kernel::proc_of<ObjectProcedure>(coding::get_u32(binding + kBindingProcedure));
    if (!procedure)
        return 0;
    procedure(hwnd, binding);
    return 1;
}

} // namespace

bool answer_private_message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case pm::kMainWindow: result = main_window(); return true;
    case pm::kGetDrawStyle: result = far_result(drawing_style()); return true;
    case pm::kSetDrawStyle: result = set_draw_style(lParam); return true;
    case pm::kGetPen:
        result = static_cast<LRESULT>(MAKELONG(static_cast<uint16_t>(pen().width), static_cast<uint16_t>(pen().style)));
        return true;
    case pm::kSetPen: result = set_pen(wParam, lParam); return true;
    case pm::kFontRecord: result = font_record(lParam); return true;
    case pm::kOpenBitmap: result = open_bitmap(wParam); return true;
    case pm::kCloseBitmap: result = _lclose(static_cast<HFILE>(wParam)); return true;
    case pm::kBitmapSize: result = bitmap_size(wParam); return true;
    case pm::kWindowRecord: result = GetWindowLong(hwnd, window_data::kRecord); return true;
    case pm::kSystemFont: result = program_values().system_font; return true;
    case pm::kRunProcedure: result = run_procedure(hwnd, wParam, lParam); return true;
    case pm::kHelp: result = open_help(main_window() ? main_window() : hwnd); return true;
    case pm::kAccelerator: result = look_up_accelerator(hwnd, wParam, lParam); return true;
    case pm::kTakeKey: result = static_cast<LRESULT>(key_queue().take()); return true;
    default: return false;
    }
}

} // namespace shell
