/*
 * Keeps one help file name and a pointer to the application's help-context variable in a
 * function-local static. set_help fills them, open_help reads the variable afresh at each call,
 * and close_help sends HELP_QUIT only after an open that succeeded.
 */
#include "shell/program_help.h"

#include "platform/help/help.h"

#include <string>

namespace shell {

namespace {

struct ProgramHelp {
    std::string file;
    const int16_t* context = nullptr;
    bool opened = false;
};

ProgramHelp& state()
{
    static ProgramHelp help;
    return help;
}

} // namespace

void set_help(const char* help_file, const int16_t* context)
{
    state().file = help_file ? help_file : "";
    state().context = context;
}

LRESULT open_help(HWND window)
{
    ProgramHelp& help = state();
    // The context is read through the pointer here, so a value the commands change after set_help
    // is the one used; a negative one such as -1 reaches WinHelp as 65535.
    if (help.file.empty() || !help.context)
        return 0;
    // The context is a 32767 number; the pages' anchors carry it as the user sees it.
    DWORD context = static_cast<uint16_t>(*help.context);
    if (!WinHelp(window, help.file.c_str(), HELP_CONTEXT, context))
        return 0;
    // Only a successful WinHelp call is remembered, so close_help never quits help that was not
    // shown.
    help.opened = true;
    return 1;
}

void close_help(HWND window)
{
    ProgramHelp& help = state();
    if (!help.opened)
        return;
    WinHelp(window, help.file.c_str(), HELP_QUIT, 0);
    help.opened = false;
}

} // namespace shell
