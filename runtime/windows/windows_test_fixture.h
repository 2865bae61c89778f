// A headless screen with a card window whose procedure does what the program's card windows do for
// the run time: paints the card's display entries and the display objects, hands command
// notifications and owner-draw requests to the run time, answers the font request, and records the
// keys, event bindings and ends of card input it is sent.
#pragma once

#include "platform/backend/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/designs/coding.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/library_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace windows_test {

using namespace cards;

struct CardWindowLog {
    std::vector<WPARAM> keys;       // key-down messages the card window received
    std::vector<UINT> clicks;       // mouse messages passed on to the card window
    std::vector<uint16_t> bindings; // event bindings announced (binding offsets)
    int ends = 0;                   // ends of card input (0x1000) dispatched to the window
    std::vector<HWND> list_notices; // 0x100E
    uint32_t font_answer = 0;       // far pointer answered to 0x1006
};

inline CardWindowLog& log()
{
    static CardWindowLog l;
    return l;
}

inline void paint_card_window(HWND hwnd)
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(hwnd, &ps);
    for (const windows::ChainElement& e : windows::chain_of(hwnd)) {
        if (e.is_display_block())
            DRAWWINDOWOBJECTS(hwnd, e.bytes(), dc);
        else
            DISPLAYCARD(1, 0, e.card(), 0, hwnd, dc);
    }
    EndPaint(hwnd, &ps);
}

inline LRESULT card_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: paint_card_window(hwnd); return 0;
    case WM_COMMAND:
        if (PROCESSCARDOBJECT(hwnd, wParam, HIWORD(static_cast<uint32_t>(lParam)),
                LOWORD(static_cast<uint32_t>(lParam)), kernel::near_of(static_cast<uint32_t>(GetWindowLong(hwnd, 4)))))
            return 0;
        break;
    case WM_DRAWITEM:
        DRAWCARDOBJECT(hwnd, wParam, kernel::near_as<DRAWITEMSTRUCT>(static_cast<uint32_t>(lParam)));
        return 1;
    case WM_KEYDOWN: log().keys.push_back(wParam); return 0;
    case WM_LBUTTONDOWN: log().clicks.push_back(message); return 0;
    case 0x1000: ++log().ends; return 0;
    case 0x1006: return static_cast<LRESULT>(log().font_answer);
    case 0x100C: log().bindings.push_back(wParam); return 0;
    case 0x100E: log().list_notices.push_back(wParam); return 0;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A card in a block of the run time's memory, as the program keeps its cards.
class BlockCard {
public:
    explicit BlockCard(const DesignBuilder& builder) : m_card(static_cast<uint8_t*>(builder.build_in_block())) { }
    ~BlockCard() { TAVDEALLOC(m_card); }
    BlockCard(const BlockCard&) = delete;
    BlockCard& operator=(const BlockCard&) = delete;

    uint8_t* get() const { return m_card; }
    uint8_t* object(size_t index) const { return m_card + design::object_offset(index); }
    CardDesign design() const { return *CardDesign::of(m_card); }
    uint8_t* variable(size_t index) const
    {
        return m_card + get_u16(m_card + design::kDataOffset) + get_u16(object(index) + design::object::kVariable);
    }
    void set_origin(int16_t x, int16_t y) const
    {
        put_u16(m_card + design::kOriginX, static_cast<uint16_t>(x));
        put_u16(m_card + design::kOriginY, static_cast<uint16_t>(y));
    }

private:
    uint8_t* m_card;
};

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend::select_backend(backend::BackendKind::Headless);
        user::shutdown();
        user::start();
        log() = {};
        WNDCLASS wc {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = card_window_proc;
        wc.cbWndExtra = 18;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "TavCWTest";
        ASSERT_TRUE(RegisterClass(&wc));
        m_window
            = CreateWindow("TavCWTest", "Card", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 440, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0);
        m_link = static_cast<uint8_t*>(TAVALLOC(25));
        SetWindowLong(m_window, 4, static_cast<LPARAM>(kernel::far_of(m_link)));
    }

    void TearDown() override
    {
        user::shutdown();
        TAVDEALLOC(m_link);
    }

    HWND window() const { return m_window; }
    // Shows a card and makes it active, as the card input does while the user works on it (a new
    // instance starts inert).
    void show(const BlockCard& card, uint16_t options = 0) const { show_card(card.get(), options); }
    void show_card(void* card, uint16_t options = 0) const
    {
        ASSERT_NE(DISPLAYCARD(0, options, card, 0, m_window, 0), nullptr);
        ACTIVATECARD(m_window, 0, card);
    }
    uint8_t* link() const { return m_link; }
    backend::HeadlessBackend& screen() { return *user::headless(); }

    // The control of the window entry that shows object `index` (box `box` of a check box group).
    HWND control_of(void* card, size_t index, uint16_t box = 0) const
    {
        auto instance = windows::find_instance(m_window, card);
        if (!instance)
            return 0;
        for (size_t k = 0; k < instance->entry_count(); ++k) {
            const uint8_t* e = instance->entry(k);
            if (get_u16(e + 4) == design::object_offset(index) && get_u16(e + 6) == box)
                return get_u16(e);
        }
        return 0;
    }

    // The control's rectangle in the card window's client area.
    RECT client_rect_of(HWND control) const
    {
        RECT r {};
        GetWindowRect(control, &r);
        POINT corners[2] { { r.left, r.top }, { r.right, r.bottom } };
        MapWindowPoints(0, m_window, corners, 2);
        return { corners[0].x, corners[0].y, corners[1].x, corners[1].y };
    }

    void click(HWND control)
    {
        RECT r {};
        GetWindowRect(control, &r);
        screen().click(static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2));
        user::pump_messages();
    }

    // A click on the card window away from its controls, so that the next click is no double-click.
    void click_empty_spot()
    {
        POINT p { 560, 380 };
        ClientToScreen(m_window, &p);
        screen().click(p.x, p.y);
        user::pump_messages();
    }

    void keys(std::initializer_list<uint8_t> vks)
    {
        for (uint8_t vk : vks)
            screen().key(vk);
        user::pump_messages();
    }

private:
    HWND m_window = 0;
    uint8_t* m_link = nullptr;
};

// An object with its place on the card.
inline DesignBuilder::Object object(uint8_t kind, const char* name, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    DesignBuilder::Object o;
    o.kind = kind;
    o.name = name;
    o.x = x, o.y = y, o.width = w, o.height = h;
    return o;
}

// Places an object that a builder routine added without a place.
inline void place(uint8_t* card, size_t index, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    uint8_t* record = card + design::object_offset(index);
    put_u16(record + design::object::kX, static_cast<uint16_t>(x));
    put_u16(record + design::object::kY, static_cast<uint16_t>(y));
    put_u16(record + design::object::kWidth, w);
    put_u16(record + design::object::kHeight, h);
}

} // namespace windows_test
