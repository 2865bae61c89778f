// The headless screen with the standard controls registered, and helpers for driving dialogs: running
// one from dialog source text, finding a control's place on the screen, and a loop that passes
// messages through a modeless dialog's keyboard handling.
#pragma once

#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/user_test_fixture.h"
#include "platform/user/window_internal.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace controls_test {

struct Command {
    uint16_t id;
    uint16_t code;
    HWND control;
};

// What the test dialog procedure saw, and what it does: it ends the dialog on IDOK and IDCANCEL.
inline std::vector<Command>& dialog_commands()
{
    static std::vector<Command> commands;
    return commands;
}

inline std::function<void(HWND)>& on_init()
{
    static std::function<void(HWND)> f;
    return f;
}

inline BOOL recording_dialog_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (on_init())
            on_init()(hwnd);
        return 1;
    }
    if (message == WM_COMMAND) {
        // Only the buttons' clicks are kept; the edit fields' notifications are not looked at here.
        if (HIWORD(static_cast<uint32_t>(lParam)) != BN_CLICKED)
            return 1;
        dialog_commands().push_back(
            { wParam, HIWORD(static_cast<uint32_t>(lParam)), LOWORD(static_cast<uint32_t>(lParam)) });
        if (wParam == static_cast<WPARAM>(IDOK) || wParam == static_cast<WPARAM>(IDCANCEL))
            EndDialog(hwnd, static_cast<int16_t>(wParam));
        return 1;
    }
    return 0;
}

class ControlsTest : public user_test::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        dialog_commands().clear();
        on_init() = nullptr;
    }

    void TearDown() override
    {
        for (HGLOBAL h : m_blocks)
            GlobalFree(h);
        m_blocks.clear();
        on_init() = nullptr;
        UserTest::TearDown();
    }

    // A dialog template compiled from source, in a global block.
    HGLOBAL template_block(const std::string& source)
    {
        dialog::DialogSourceResult compiled = dialog::compile_dialog_source(source);
        EXPECT_EQ(compiled.error, "");
        if (compiled.dialogs.empty())
            return 0;
        std::vector<uint8_t> bytes = dialog::encode_dialog_template(compiled.dialogs[0].dialog);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        m_blocks.push_back(h);
        return h;
    }

    int16_t run_dialog(const std::string& source, HWND owner = 0, DLGPROC proc = recording_dialog_proc)
    {
        return DialogBoxIndirectParam(0, template_block(source), owner, proc, 0);
    }

    HWND modeless(const std::string& source, HWND owner = 0, DLGPROC proc = recording_dialog_proc)
    {
        HGLOBAL h = template_block(source);
        HWND dlg = CreateDialogIndirectParam(0, GlobalLock(h), owner, proc, 0);
        GlobalUnlock(h);
        return dlg;
    }

    // Dispatches what is waiting, through the dialog's keyboard handling.
    void pump_dialog(HWND dlg)
    {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT)
                break;
            if (!IsDialogMessage(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
        user::pump_messages();
    }

    // The screen point at the middle of a window (or at x, y of its client area).
    POINT centre_of(HWND hwnd)
    {
        RECT r;
        GetClientRect(hwnd, &r);
        POINT p { static_cast<int16_t>(r.right / 2), static_cast<int16_t>(r.bottom / 2) };
        ClientToScreen(hwnd, &p);
        return p;
    }
    POINT point_in(HWND hwnd, int16_t x, int16_t y)
    {
        POINT p { x, y };
        ClientToScreen(hwnd, &p);
        return p;
    }
    void click(POINT p) { screen().click(p.x, p.y); }

    // The notifications a parent window got from its controls (WM_COMMAND in the log).
    std::vector<Command> commands_to(HWND parent) const
    {
        std::vector<Command> out;
        for (const user_test::Logged& l : user_test::message_log())
            if (l.hwnd == parent && l.message == WM_COMMAND)
                out.push_back(
                    { l.wParam, HIWORD(static_cast<uint32_t>(l.lParam)), LOWORD(static_cast<uint32_t>(l.lParam)) });
        return out;
    }

private:
    std::vector<HGLOBAL> m_blocks;
};

} // namespace controls_test
