// The progress window of long cardfile work.
#include "routines/std/progress_display.h"
#include "routines/std/library_frame.h"

#include "platform/user/dialog.h"
#include "platform/user/user.h"

#include <algorithm>
#include <cstdio>

namespace baslib {

namespace {

// Handles only WM_INITDIALOG; every other message returns 0 and is left to the default dialog
// handling. Returning 1 lets the dialog take the default focus.
BOOL progress_proc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return 0;
    // Centred over the window that asked for the work, or the screen.
    RECT r, over;
    GetWindowRect(dialog, &r);
    HWND owner = GetParent(dialog);
    if (owner)
        GetWindowRect(owner, &over);
    else
        over = { 0, 0, static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN)),
            static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN)) };
    // Centring example: over an owner spanning 0 to 480 with a dialog 200 wide, x = (0 + 480 -
    // 200) / 2 = 140. Both coordinates are clamped at 0 so the dialog never starts off the top or
    // left of the screen.
    int x = (over.left + over.right - (r.right - r.left)) / 2;
    int y = (over.top + over.bottom - (r.bottom - r.top)) / 2;
    SetWindowPos(dialog, 0, static_cast<int16_t>(std::max(x, 0)), static_cast<int16_t>(std::max(y, 0)), 0, 0,
        SWP_NOSIZE | SWP_NOZORDER);
    return 1;
}

} // namespace

ProgressDisplay::ProgressDisplay(HWND owner, const char* caption, uint32_t cards, uint32_t steps)
    : m_cards(cards)
    , m_steps(steps)
{
    // Any failed condition leaves m_dialog at 0, which turns show into a no-op. That also keeps
    // show from dividing by a zero m_steps.
    if (!owner || !IsWindow(owner) || cards < kShownFrom || steps == 0)
        return;
    m_dialog = CreateDialog(baslib_instance(), kProgressDialog, owner, progress_proc);
    if (!m_dialog)
        return;
    SetWindowText(m_dialog, caption);
    RECT frame {};
    GetClientRect(GetDlgItem(m_dialog, kProgressFrame), &frame);
    // The bar's full size is the frame's client area less two pixels each way, so a border of the
    // frame stays visible. It is never negative.
    m_bar_width = static_cast<int16_t>(std::max(frame.right - 2, 0));
    m_bar_height = static_cast<int16_t>(std::max(frame.bottom - 2, 0));
    ShowWindow(m_dialog, SW_SHOWNORMAL);
    // Paints 0% at once. Because m_shown starts at -1, this first call always gets past the
    // unchanged check.
    show(0);
}

ProgressDisplay::~ProgressDisplay()
{
    if (m_dialog && IsWindow(m_dialog))
        DestroyWindow(m_dialog);
}

void ProgressDisplay::show(uint32_t done)
{
    if (!m_dialog)
        return;
    // The product is taken in 64 bits so done * 100 cannot overflow for large step counts. Capping
    // done at m_steps keeps the result within 0 to 100; for example, 1500 of 6000 steps gives 25.
    int hundredths = static_cast<int>(uint64_t { std::min(done, m_steps) } * 100 / m_steps);
    // Texts and the bar change only when the whole percent changes, so the dialog is updated at
    // most 101 times per run.
    if (hundredths == m_shown)
        return;
    m_shown = hundredths;
    char text[64];
    std::snprintf(text, sizeof text, "%d%% of %lu cards done", hundredths, static_cast<unsigned long>(m_cards));
    SetDlgItemText(m_dialog, kProgressText, text);
    // The bar's width is scaled from its full width; a 200-pixel bar at 25 percent becomes 50
    // pixels wide.
    SetWindowPos(GetDlgItem(m_dialog, kProgressBar), 0, 0, 0, static_cast<int16_t>(m_bar_width * hundredths / 100),
        m_bar_height, SWP_NOMOVE | SWP_NOZORDER);
}

} // namespace baslib
