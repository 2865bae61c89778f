// Card designs from outside shown on the headless screen: a cardfile's stored design reaches the
// card display as it is. The input is loaded as a cardfile loads a design and shown, painted,
// refreshed, realigned, clicked and drawn object by object, then taken down; every part that does not
// fit its block must be shown as far as it goes and never read past it.
#include "fuzz/stored_design.h"
#include "platform/backend/backend.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/designs/coding.h"
#include "runtime/designs/design_reader.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_chain.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace cards;

HWND card_window()
{
    static HWND window = [] {
        backend::select_backend(backend::BackendKind::Headless);
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.cbWndExtra = 18;
        wc.lpszClassName = "TavCWFuzz";
        RegisterClass(&wc);
        return CreateWindow("TavCWFuzz", "Card", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, nullptr);
    }();
    return window;
}

// Every control of the card clicked, double-clicked and drawn as the program's card window would.
void work_every_control(HWND window, void* card)
{
    auto instance = windows::find_instance(window, card);
    if (!instance)
        return;
    for (size_t k = 0; k < instance->entry_count(); ++k) {
        auto id = static_cast<uint16_t>(instance->first_id() + k);
        HWND control = get_u16(instance->entry(k));
        for (uint16_t code : { 0, 1, 2, 3, 4, 5 })
            PROCESSCARDOBJECT(window, id, code, control, nullptr);
        auto* item = static_cast<DRAWITEMSTRUCT*>(TAVALLOC(sizeof(DRAWITEMSTRUCT)));
        if (!item)
            continue;
        item->CtlID = id;
        item->hwndItem = control;
        item->hDC = GetDC(window);
        item->rcItem = { 0, 0, 40, 20 };
        item->itemAction = ODA_DRAWENTIRE | ODA_SELECT;
        item->itemState = ODS_SELECTED;
        DRAWCARDOBJECT(window, id, item);
        ReleaseDC(window, item->hDC);
        TAVDEALLOC(item);
    }
}

// Windows a card would make. The window manager moves and exposes windows one by one, so a card of
// hundreds of controls takes seconds under the fuzzer's instrumentation; such cards are left out so
// that the time goes to exploring designs.
size_t windows_needed(void* card)
{
    size_t n = 0;
    if (std::optional<CardDesign> d = CardDesign::of(card))
        for (const ObjectRecord& object : d->objects())
            n += object.kind() == design::kCheckBoxGroup ? object.boxes_in_group() : 1u;
    return n;
}

constexpr size_t kMostWindows = 80;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < design::kHeaderSize)
        return 0;
    HWND window = card_window();
    void* card = stored_design::load(data, size);
    if (!card || !window || windows_needed(card) > kMostWindows) {
        TAVDEALLOC(card);
        return 0;
    }
    DISPLAYCARD(0, 0x0001, card, 0, window, 0);
    ACTIVATECARD(window, 0, card);
    HDC dc = GetDC(window);
    DISPLAYCARD(1, 0, card, 0, window, dc);
    ReleaseDC(window, dc);
    DISPLAYCARD(2, 0, card, 0, window, 0);
    put_u16(static_cast<uint8_t*>(card) + design::kOriginX, 10);
    put_u16(static_cast<uint8_t*>(card) + design::kOriginY, 20);
    DISPLAYCARD(0, 0, card, 0, window, 0);
    work_every_control(window, card);
    user::pump_messages();
    DEACTIVATECARD(0, card, window);
    DEACTIVATECARD(1, card, window);
    user::pump_messages();
    TAVDEALLOC(card);
    return 0;
}
