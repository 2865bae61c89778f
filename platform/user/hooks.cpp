// The message-filter hooks: procedures that see the messages read by the modal loops of dialogs,
// menus and window tracking before those loops handle them. The newest hook is called first and
// passes the message on with CallNextHookEx.
#include "platform/user/window_internal.h"

namespace user {

namespace {

bool is_filter(int16_t kind) { return kind == WH_MSGFILTER || kind == WH_SYSMSGFILTER; }

LRESULT call_chain(int16_t kind, size_t from, int16_t code, WPARAM wParam, MSG* msg)
{
    State& s = state();
    for (size_t i = from; i < s.hooks.size(); ++i) {
        if (s.hooks[i].kind == kind)
            return s.hooks[i].proc(code, wParam, msg);
    }
    return 0;
}

} // namespace

} // namespace user

using namespace user;

HHOOK SetWindowsHookEx(int16_t kind, HOOKPROC proc, HINSTANCE instance, HANDLE task)
{
    (void)instance;
    (void)task;
    if (!is_filter(kind) || !proc)
        return 0;
    State& s = state();
    HHOOK h = s.next_hook++;
    s.hooks.insert(s.hooks.begin(), Hook { h, kind, proc });
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    State& s = state();
    for (auto it = s.hooks.begin(); it != s.hooks.end(); ++it) {
        if (it->handle == hook) {
            s.hooks.erase(it);
            return 1;
        }
    }
    return 0;
}

LRESULT CallNextHookEx(HHOOK hook, int16_t code, WPARAM wParam, MSG* msg)
{
    State& s = state();
    for (size_t i = 0; i < s.hooks.size(); ++i) {
        if (s.hooks[i].handle == hook)
            return call_chain(s.hooks[i].kind, i + 1, code, wParam, msg);
    }
    return 0;
}

BOOL CallMsgFilter(MSG* msg, int16_t code)
{
    if (!msg)
        return 0;
    if (call_chain(WH_SYSMSGFILTER, 0, code, 0, msg))
        return 1;
    return call_chain(WH_MSGFILTER, 0, code, 0, msg) ? 1 : 0;
}
