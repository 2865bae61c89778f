/*
 * Installs, only once, a message-filter hook for the modal loops of dialog boxes and menus; the
 * hook turns an F1 key-down there into a help message posted to the main window.
 */
#include "shell/message_filter.h"

#include "shell/private_messages.h"
#include "shell/window_stack.h"

namespace {

HHOOK g_filter = 0;

} // namespace

LRESULT FILTERFUNC(int16_t code, WPARAM wParam, MSG* msg)
{
    bool modal_loop = code == MSGF_DIALOGBOX || code == MSGF_MENU;
    if (modal_loop && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && shell::main_window()) {
        PostMessage(shell::main_window(), shell::private_message::kHelp, 0, 0);
        // A non-zero result tells the system the message was handled, so the dialog or menu never
        // sees this F1.
        return 1;
    }
    return CallNextHookEx(g_filter, code, wParam, msg);
}

namespace shell {

void install_message_filter(HINSTANCE instance)
{
    if (!g_filter)
        g_filter = SetWindowsHookEx(WH_MSGFILTER, FILTERFUNC, instance, 0);
}

void remove_message_filter()
{
    if (g_filter)
        UnhookWindowsHookEx(g_filter);
    // The handle is cleared so that a later install hooks again.
    g_filter = 0;
}

} // namespace shell
