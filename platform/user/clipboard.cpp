// The clipboard's store, its owner and open window, registered formats, and the desktop's text
// clipboard on the SDL2 screen.
#include "platform/user/clipboard.h"

#include "platform/gdi/code_page.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_manager.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// One stored format; a zero handle is a promise that GetClipboardData redeems by asking the owner.
struct Entry {
    UINT format = 0;
    HANDLE data = 0; // 0: promised by the owner
};

// The single store. Entries keep the order in which their formats were first put, which is the
// order EnumClipboardFormats walks.
struct Clipboard {
    std::vector<Entry> entries;
    HWND owner = 0;
    HWND open_window = 0;
    bool open = false;
    bool changed = false;                // emptied or filled since it was opened
    std::vector<std::string> registered; // format 0xC000 + index
    std::string desktop_text;            // the desktop text last taken in, to notice changes
};

// Built on first use and shared by every call in this file.
Clipboard& board()
{
    static Clipboard c;
    return c;
}

// Registered names map to numbers by their index: the first name is 0xC000, the sixth is 0xC005.
constexpr UINT kFirstRegistered = 0xC000;

// Desktop exchange happens only once the window system has started, on a backend other than the
// headless one, with SDL's video initialised.
bool on_desktop_screen()
{
    if (!user::started())
        return false;
    return std::strcmp(user::state().backend->name(), "headless") != 0 && SDL_WasInit(SDL_INIT_VIDEO);
}

// Bitmaps, palettes and display bitmaps are GDI objects and are deleted; every other format is a
// global block and is freed. Promised entries hold nothing to release.
void release(const Entry& e)
{
    if (!e.data)
        return;
    if (e.format == CF_BITMAP || e.format == CF_PALETTE || e.format == CF_DSPBITMAP)
        DeleteObject(e.data);
    else
        GlobalFree(e.data);
}

// Linear search for the first entry of the format. The pointer is invalidated by any later
// push_back onto entries.
Entry* find(UINT format)
{
    for (Entry& e : board().entries)
        if (e.format == format)
            return &e;
    return nullptr;
}

// Copies the terminating zero too: "ab" takes a block of 3 bytes. Gives 0 when the allocation
// fails.
HGLOBAL text_block(const std::string& text)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    if (!h)
        return 0;
    auto* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

// Text copied on the desktop since we last looked replaces what the clipboard holds.
void take_desktop_text()
{
    if (!on_desktop_screen() || !SDL_HasClipboardText())
        return;
    char* text = SDL_GetClipboardText();
    if (!text)
        return;
    std::string s = text;
    SDL_free(text);
    Clipboard& c = board();
    // Unchanged desktop text, including text this program offered itself, leaves the store and its
    // other formats alone.
    if (s == c.desktop_text)
        return;
    c.desktop_text = s;
    for (const Entry& e : c.entries)
        release(e);
    c.entries.clear();
    // No owner remains, so EmptyClipboard sends WM_DESTROYCLIPBOARD to no one for this text.
    c.owner = 0;
    // The desktop's text is UTF-8 and its lines end in a lone line feed; the system's text is the code
    // page's, its lines ending with CR LF. Characters the code page lacks are left out, with a beep.
    uint16_t refused = 0;
    std::string ansi = gdi::ansi_of_utf8(s, refused);
    if (refused)
        MessageBeep(0);
    std::string converted;
    for (size_t i = 0; i < ansi.size(); ++i) {
        // A lone line feed gains a carriage return before it, so "a\nb" becomes "a\r\nb"; an
        // existing "\r\n" is kept as it is.
        if (ansi[i] == '\n' && (i == 0 || ansi[i - 1] != '\r'))
            converted.push_back('\r');
        converted.push_back(ansi[i]);
    }
    if (HGLOBAL h = text_block(converted))
        c.entries.push_back({ CF_TEXT, h });
}

// Promised text (a null handle) is not offered. The text ends at the first zero or at the block's
// size, whichever comes first.
void offer_text_to_desktop(HANDLE data)
{
    if (!on_desktop_screen() || !data)
        return;
    const char* p = static_cast<const char*>(GlobalLock(data));
    if (!p)
        return;
    std::string s(p, strnlen(p, GlobalSize(data)));
    GlobalUnlock(data);
    std::string utf8 = gdi::utf8_of_ansi(s);
    // Recorded before the desktop is told, so the next take_desktop_text sees its own text and
    // keeps the store.
    board().desktop_text = utf8;
    SDL_SetClipboardText(utf8.c_str());
}

} // namespace

// Only one opener at a time; a null window may open it. Desktop text copied since the last look is
// taken in now.
BOOL OpenClipboard(HWND hwnd)
{
    Clipboard& c = board();
    if (c.open)
        return 0;
    c.open = true;
    c.open_window = hwnd;
    c.changed = false;
    take_desktop_text();
    return 1;
}

BOOL CloseClipboard()
{
    Clipboard& c = board();
    if (!c.open)
        return 0;
    c.open = false;
    c.open_window = 0;
    return 1;
}

// The previous owner hears WM_DESTROYCLIPBOARD before its data is released, unless it is the
// window emptying the clipboard; the opener becomes the owner.
BOOL EmptyClipboard()
{
    Clipboard& c = board();
    if (!c.open)
        return 0;
    if (c.owner && c.owner != c.open_window && IsWindow(c.owner))
        SendMessage(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
    for (const Entry& e : c.entries)
        release(e);
    c.entries.clear();
    c.owner = c.open_window;
    c.changed = true;
    return 1;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Clipboard& c = board();
    // The owner may put promised data while answering WM_RENDERFORMAT, with the clipboard not open.
    if (!c.open && !(c.owner && find(format) && !find(format)->data))
        return 0;
    if (Entry* e = find(format)) {
        // Putting the same handle again must not free the block it is about to keep.
        if (e->data != data)
            release(*e);
        e->data = data;
    } else {
        c.entries.push_back({ format, data });
    }
    if (format == CF_TEXT)
        offer_text_to_desktop(data);
    // A promise returns 1, so a caller still sees success.
    return data ? data : 1;
}

HANDLE GetClipboardData(UINT format)
{
    Clipboard& c = board();
    if (!c.open)
        return 0;
    Entry* e = find(format);
    // CF_TEXT and CF_OEMTEXT each stand in for the other when only one is held.
    if (!e && format == CF_OEMTEXT)
        e = find(CF_TEXT);
    if (!e && format == CF_TEXT)
        e = find(CF_OEMTEXT);
    if (!e)
        return 0;
    if (!e->data && c.owner && IsWindow(c.owner)) {
        SendMessage(c.owner, WM_RENDERFORMAT, static_cast<WPARAM>(e->format), 0);
        // Searched again because the owner's SetClipboardData may have grown the entries and moved
        // the entry e pointed at.
        e = find(format);
    }
    return e ? e->data : 0;
}

// Needs no open clipboard.
BOOL IsClipboardFormatAvailable(UINT format)
{
    take_desktop_text();
    if (find(format))
        return 1;
    if (format == CF_TEXT || format == CF_OEMTEXT)
        return find(CF_TEXT) || find(CF_OEMTEXT) ? 1 : 0;
    return 0;
}

int16_t CountClipboardFormats()
{
    take_desktop_text();
    return static_cast<int16_t>(board().entries.size());
}

UINT EnumClipboardFormats(UINT format)
{
    Clipboard& c = board();
    if (!c.open)
        return 0;
    if (format == 0)
        return c.entries.empty() ? 0 : c.entries.front().format;
    // The format after the given one in placement order; 0 for the last or an unknown format.
    for (size_t i = 0; i + 1 < c.entries.size(); ++i)
        if (c.entries[i].format == format)
            return c.entries[i + 1].format;
    return 0;
}

UINT RegisterClipboardFormat(const char* name)
{
    if (!name || !*name)
        return 0;
    Clipboard& c = board();
    for (size_t i = 0; i < c.registered.size(); ++i)
        if (strcasecmp(c.registered[i].c_str(), name) == 0)
            return static_cast<UINT>(kFirstRegistered + i);
    // At most 0x3FFF names, so the highest number given is 0xFFFE.
    if (c.registered.size() >= 0x3FFF)
        return 0;
    c.registered.emplace_back(name);
    // The name keeps the case of its first registration.
    return static_cast<UINT>(kFirstRegistered + c.registered.size() - 1);
}

int16_t GetClipboardFormatName(UINT format, char* out, int16_t size)
{
    Clipboard& c = board();
    if (!out || size <= 0 || format < kFirstRegistered
        || static_cast<size_t>(format - kFirstRegistered) >= c.registered.size())
        return 0;
    const std::string& name = c.registered[format - kFirstRegistered];
    // Truncated to size - 1 characters: an 11-character name into a buffer of 5 copies 4 and
    // returns 4.
    size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, name.data(), n);
    out[n] = 0;
    return static_cast<int16_t>(n);
}

HWND GetClipboardOwner() { return board().owner; }
HWND GetOpenClipboardWindow() { return board().open_window; }
