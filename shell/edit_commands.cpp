/*
 * Maps the edit menu commands to the edit messages of the focused card field. Running a command
 * sends its message to that field. Menu states come from asking the field whether it can undo and
 * whether it has a selection, and asking the clipboard whether it holds text. Both paths find the
 * field the same way, by the class name of the focus window.
 */
#include "shell/edit_commands.h"

#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/user.h"

#include <optional>
#include <strings.h>

namespace shell {

namespace {

struct EditCommand {
    UINT command;
    UINT message;
};

// The shell's table: each edit command and the message that the field answers it with.
constexpr EditCommand kEditCommands[] = {
    { kEditUndo, WM_UNDO },
    { kEditCut, WM_CUT },
    { kEditCopy, WM_COPY },
    { kEditPaste, WM_PASTE },
    { kEditDelete, WM_CLEAR },
};

std::optional<UINT> message_of(UINT command)
{
    for (const EditCommand& e : kEditCommands)
        if (e.command == command)
            return e.message;
    return std::nullopt;
}

// The focused window when it is a field of a card (the run time's edit control).
HWND focused_field()
{
    HWND focus = GetFocus();
    char name[16] {};
    // No focus, or a class name that cannot be read, counts as no field; the name compare below
    // ignores case.
    if (!focus || !GetClassName(focus, name, sizeof name))
        return 0;
    return strcasecmp(name, "TAVEDIT") == 0 ? focus : HWND { 0 };
}

bool can_run(HWND field, UINT message)
{
    if (!field)
        return false;
    auto selection = static_cast<uint32_t>(SendMessage(field, EM_GETSEL, 0, 0));
    // EM_GETSEL gives the selection start in the low word and the end in the high word; equal ends
    // mean only a caret, so Cut, Copy and Delete are greyed.
    bool selected = LOWORD(selection) != HIWORD(selection);
    switch (message) {
    case WM_UNDO: return SendMessage(field, EM_CANUNDO, 0, 0) != 0;
    case WM_PASTE: return IsClipboardFormatAvailable(CF_TEXT);
    default: return selected;
    }
}

} // namespace

bool run_edit_command(UINT command)
{
    std::optional<UINT> message = message_of(command);
    if (!message)
        return false;
    // Without a field nothing is sent, but the command is still reported as taken.
    if (HWND field = focused_field())
        SendMessage(field, *message, 0, 0);
    return true;
}

void set_edit_command_states(HMENU menu)
{
    // With no focused field every item is greyed, since can_run refuses a null field.
    HWND field = focused_field();
    for (const EditCommand& e : kEditCommands)
        EnableMenuItem(menu, e.command, MF_BYCOMMAND | (can_run(field, e.message) ? MF_ENABLED : MF_GRAYED));
}

} // namespace shell
