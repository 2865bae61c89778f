/*
 * Finds the menu command a key stands for in the program's accelerator table resource and returns
 * it only when that command's menu item is enabled. command_of scans the table entry by entry;
 * item_enabled then asks the menus of the window, its parents and the main window, in that order.
 * Any failure along the way (no resource, no matching entry, no menu with the item, or a disabled
 * item) gives 1 instead.
 */
#include "shell/accelerator_lookup.h"

#include "platform/coding.h"
#include "platform/kernel/resources.h"
#include "platform/user/accelerators.h"
#include "platform/user/menu.h"
#include "shell/program_values.h"
#include "shell/window_stack.h"

#include <optional>
#include <span>

namespace shell {

namespace {

constexpr size_t kEntrySize = 5;

// Character entries ignore Shift and need Alt up. Virtual-key entries need Shift, Control and Alt
// each to be exactly as the entry's flags say, so an F5 entry with FSHIFT never matches a plain
// F5.
bool entry_matches(uint8_t flags, uint16_t entry_key, WPARAM key, LPARAM key_data)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool alt = (static_cast<uint32_t>(key_data) & 0x20000000u) != 0;
    if (!(flags & FVIRTKEY)) {
        // A character entry: a Ctrl+letter key gives the letter's control character.
        uint16_t character = control && key >= 'A' && key <= 'Z' ? static_cast<uint16_t>(key - 0x40) : key;
        return !alt && entry_key == character;
    }
    return entry_key == key && shift == ((flags & FSHIFT) != 0) && control == ((flags & FCONTROL) != 0)
        && alt == ((flags & FALT) != 0);
}

std::optional<uint16_t> command_of(WPARAM key, LPARAM key_data)
{
    HINSTANCE instance = program_values().instance;
    // With no such resource, or one that fails to load, there is no command, and the lookup
    // answers 1.
    HRSRC found = FindResource(instance, MAKEINTRESOURCE(kMenuAccelerators), kernel::RT_ACCELERATOR);
    HGLOBAL loaded = found ? LoadResource(instance, found) : HGLOBAL { 0 };
    if (!loaded)
        return std::nullopt;
    std::span<const uint8_t> bytes(static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(instance, found));
    std::optional<uint16_t> command;
    // Each entry is 5 bytes: the flags byte, the key word at +1 and the command word at +3. A
    // partial entry at the end is never read, and a null lock reads nothing.
    for (size_t at = 0; bytes.data() && at + kEntrySize <= bytes.size(); at += kEntrySize) {
        uint8_t flags = bytes[at];
        if (entry_matches(flags, coding::get_u16(bytes, at + 1), key, key_data)) {
            command = coding::get_u16(bytes, at + 3);
            break;
        }
        // The flagged last entry is still tested before the scan stops; a table without the flag
        // stops at the resource's end.
        if (flags & FLASTENTRY)
            break;
    }
    // Reached both on a match and on a miss, because the loop leaves by break rather than return.
    UnlockResource(loaded);
    FreeResource(loaded);
    return command;
}

// The state of the command's item in the first menu that has it: the window's, its parents' and
// owners', the main window's.
std::optional<bool> enabled_in(HWND window, uint16_t command)
{
    HMENU menu = GetMenu(window);
    // GetMenuState answers 0xFFFF when the command is not in the menu. A window without a menu is
    // treated the same way, so the search goes on to the next window.
    UINT state = menu ? GetMenuState(menu, command, MF_BYCOMMAND) : 0xFFFF;
    if (state == 0xFFFF)
        return std::nullopt;
    return !(state & (MF_GRAYED | MF_DISABLED));
}

bool item_enabled(HWND window, uint16_t command)
{
    // The first menu holding the command decides: a disabled item in a child's menu is not
    // overridden by an enabled one further up.
    for (HWND w = window; w; w = GetParent(w))
        if (std::optional<bool> enabled = enabled_in(w, command))
            return *enabled;
    std::optional<bool> in_main = main_window() ? enabled_in(main_window(), command) : std::nullopt;
    return in_main.value_or(false);
}

} // namespace

LRESULT look_up_accelerator(HWND window, WPARAM key, LPARAM key_data)
{
    std::optional<uint16_t> command = command_of(key, key_data);
    // 1 tells the card input that the key is no accelerator.
    if (!command || !item_enabled(window, *command))
        return 1;
    return static_cast<LRESULT>(MAKELONG(0, *command));
}

} // namespace shell
