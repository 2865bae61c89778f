// Accelerator tables: kept as copies of their 5-byte entries, looked up on key-down messages.
#include "platform/user/accelerators.h"

#include "platform/kernel/global_memory.h"
#include "platform/user/menu_internal.h"

#include <cctype>
#include <map>
#include <vector>

namespace menus {
HGLOBAL accelerator_resource(HINSTANCE instance, UINT id);
} // namespace menus

namespace {

// One decoded 5-byte entry, with the key and the command each read from two bytes, low byte first.
struct Accel {
    BYTE flags;
    WORD key;
    WORD cmd;
};

std::map<HACCEL, std::vector<Accel>>& tables()
{
    static std::map<HACCEL, std::vector<Accel>> t;
    return t;
}

HACCEL store(const uint8_t* bytes, size_t size)
{
    std::vector<Accel> entries;
    // Only whole entries are read, up to the one flagged FLASTENTRY or the end of the bytes. For
    // example, 12 bytes without that flag give two entries and drop the last 2 bytes.
    for (size_t at = 0; at + 5 <= size; at += 5) {
        Accel a { bytes[at], static_cast<WORD>(bytes[at + 1] | (bytes[at + 2] << 8)),
            static_cast<WORD>(bytes[at + 3] | (bytes[at + 4] << 8)) };
        entries.push_back(a);
        if (a.flags & FLASTENTRY)
            break;
    }
    // Bytes too short for one entry give no table, and 0 tells the caller so.
    if (entries.empty())
        return 0;
    // Handles count up from 0x7000, one per stored table, and erasing a table does not hand its
    // number back.
    static HACCEL next = 0x7000;
    HACCEL h = next++;
    tables()[h] = std::move(entries);
    return h;
}

bool down(uint8_t vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool matches(const Accel& a, const MSG& msg)
{
    // Shift and Control come from the key state at the time of the call, and Alt from the
    // KF_ALTDOWN bit the message itself carries.
    BYTE mods = static_cast<BYTE>((down(VK_SHIFT) ? FSHIFT : 0) | (down(VK_CONTROL) ? FCONTROL : 0)
        | ((static_cast<uint32_t>(msg.lParam) & KF_ALTDOWN) ? FALT : 0));
    if (a.flags & FVIRTKEY) {
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
            return false;
        // The three modifier flags must equal the keys held, so an entry for Ctrl+S does not fire
        // on Ctrl+Shift+S.
        return msg.wParam == a.key && (a.flags & (FSHIFT | FCONTROL | FALT)) == mods;
    }
    // A character entry matches the character messages, Alt as asked.
    if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR)
        return false;
    bool alt = (static_cast<uint32_t>(msg.lParam) & KF_ALTDOWN) != 0;
    return msg.wParam == a.key && alt == ((a.flags & FALT) != 0);
}

} // namespace

HACCEL LoadAccelerators(HINSTANCE instance, UINT id)
{
    HGLOBAL block = menus::accelerator_resource(instance, id);
    if (!block)
        return 0;
    // The entries are copied out of the resource block, so the block is freed at once and the
    // table stands on its own.
    HACCEL h = store(static_cast<const uint8_t*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return h;
}

HACCEL CreateAcceleratorTable(const void* entries, int16_t size)
{
    if (!entries || size <= 0)
        return 0;
    return store(static_cast<const uint8_t*>(entries), static_cast<size_t>(size));
}

BOOL DestroyAcceleratorTable(HACCEL table) { return tables().erase(table) ? 1 : 0; }

int16_t TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg)
{
    if (!msg || !IsWindow(hwnd))
        return 0;
    auto it = tables().find(table);
    if (it == tables().end())
        return 0;
    // Entries are tried in table order, and the first one that matches is the only one used.
    for (const Accel& a : it->second) {
        if (!matches(a, *msg))
            continue;
        HMENU menu = GetMenu(hwnd);
        HMENU system = GetSystemMenu(hwnd, 0);
        // A command found in both menus counts as the window menu's and goes out as WM_COMMAND;
        // only a command found in the system menu alone becomes WM_SYSCOMMAND.
        bool in_system = menus::find_item(system, a.cmd, MF_BYCOMMAND) != nullptr
            && !(menu && menus::find_item(menu, a.cmd, MF_BYCOMMAND));
        HMENU holder = in_system ? system : menu;
        if (menus::MenuItem* item = menus::find_item(holder, a.cmd, MF_BYCOMMAND)) {
            if (!menus::enabled(*item))
                return 1; // the key is taken, the greyed command is not given
        }
        if (in_system)
            SendMessage(hwnd, WM_SYSCOMMAND, a.cmd, 0x00010000);
        else
            SendMessage(hwnd, WM_COMMAND, a.cmd, 0x00010000);
        return 1;
    }
    return 0;
}
