// A shown card for the edit control's tests: a card window that holds an event link and answers the
// run time's messages as the program's card window does (main window, event bindings, Tab to the next
// field), a card design made with the design builder, and fields of class "TAVEDIT" created on it with
// their creation data, driven by keys and clicks on the headless screen.
#pragma once

#include "platform/coding.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/user_test_fixture.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/designs/design_builder.h"
#include "runtime/edit/edit_control.h"
#include "runtime/edit/field.h"
#include "runtime/tavlib.h"

#include <cstring>
#include <string>
#include <vector>

namespace edit_test {

inline std::vector<uint16_t>& bindings_run()
{
    static std::vector<uint16_t> runs;
    return runs;
}

// The font record the card window answers with (0x1006), a far pointer or 0.
inline FarPtr& font_answer()
{
    static FarPtr far = 0;
    return far;
}

// The program's card window, as far as fields need it.
inline LRESULT card_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case card_windows::private_message::kMainWindow: return hwnd;
    case card_windows::private_message::kRunProcedure:
        bindings_run().push_back(static_cast<uint16_t>(wParam));
        return 0;
    case card_windows::private_message::kFontRecord: return static_cast<LRESULT>(font_answer());
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            HWND from = GetFocus();
            HWND next = from && GetParent(from) == hwnd ? GetWindow(from, GW_HWNDNEXT) : 0;
            if (next)
                SetFocus(next);
        }
        return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

class EditTest : public user_test::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        bindings_run().clear();
        font_answer() = 0;
        ASSERT_TRUE(edit::register_edit_class(cardfile::tavlib_instance()));
        WNDCLASS wc {};
        wc.lpfnWndProc = card_window_proc;
        wc.cbWndExtra = 16;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "TestCardWindow";
        RegisterClass(&wc);
        m_link = static_cast<uint8_t*>(TAVALLOC(edit::link::kSize));
    }

    void TearDown() override
    {
        if (m_window)
            DestroyWindow(m_window);
        for (void* b : m_blocks)
            TAVDEALLOC(b);
        m_blocks.clear();
        TAVDEALLOC(m_link);
        UserTest::TearDown();
    }

    // Shows the card: builds it and opens its window with the event link in window word 4.
    void show(int16_t width = 400, int16_t height = 300)
    {
        m_card = static_cast<uint8_t*>(builder.build_in_block());
        ASSERT_NE(m_card, nullptr);
        m_blocks.push_back(m_card);
        m_window = CreateWindow(
            "TestCardWindow", "Card", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, width, height, 0, 0, 0, nullptr);
        SetWindowLong(m_window, 4, static_cast<LPARAM>(kernel::far_of(m_link)));
        pump();
    }

    uint8_t* object(size_t index) const { return m_card + cards::DesignBuilder::object_offset(index); }
    uint8_t* variable(size_t index) const { return static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(m_card, object(index))); }

    HWND field(size_t index, int16_t x, int16_t y, int16_t w, int16_t h, DWORD style = 0)
    {
        auto* data = static_cast<uint8_t*>(TAVALLOC(12));
        m_blocks.push_back(data);
        coding::put_u32(data, kernel::far_of(m_card));
        coding::put_u32(data + 8, kernel::far_of(object(index)));
        if (object(index)[cards::design::object::kFlags] & cards::design::kFramed)
            style |= WS_BORDER;
        return CreateWindow("TAVEDIT", "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_window,
            static_cast<HMENU>(static_cast<UINT>(100 + index)), 0, data);
    }

    void pump()
    {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT)
                break;
            if (m.message == card_windows::private_message::kEndInput) {
                ++m_ended;
                continue;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        user::pump_messages();
    }

    void focus(HWND w)
    {
        SetFocus(w);
        pump();
    }
    void key(uint8_t vk)
    {
        screen().key(vk);
        pump();
    }
    void ctrl_key(uint8_t vk)
    {
        screen().key_down(VK_CONTROL);
        screen().key(vk);
        screen().key_up(VK_CONTROL);
        pump();
    }
    void type(const std::string& text)
    {
        screen().type(text);
        pump();
    }
    void character(uint8_t ch)
    {
        screen().character(ch);
        pump();
    }

    static std::string text_of(HWND w)
    {
        auto f = edit::Field::of(w);
        return f ? f->text_string() : std::string("<no field>");
    }
    static uint16_t caret_of(HWND w) { return edit::Field::of(w)->caret(); }

    void set_clipboard(const std::string& text)
    {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
        std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
        GlobalUnlock(h);
        OpenClipboard(m_window);
        EmptyClipboard();
        SetClipboardData(CF_TEXT, h);
        CloseClipboard();
    }

    POINT screen_point(HWND w, int16_t x, int16_t y)
    {
        POINT p { x, y };
        ClientToScreen(w, &p);
        return p;
    }

    cards::DesignBuilder builder { "EditCard" };
    uint8_t* m_card = nullptr;
    uint8_t* m_link = nullptr;
    HWND m_window = 0;
    int m_ended = 0;
    std::vector<void*> m_blocks;
};

} // namespace edit_test
