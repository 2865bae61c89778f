// The library frame: shared helpers and the library's data segment.
#include "routines/std/library_frame.h"

#include "platform/kernel/dos_path.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "platform/user/window_styles.h"

#include <algorithm>
#include <cstring>

namespace baslib {

// Gives the routines their common helpers. store_text copies at most capacity - 1 characters plus
// a zero, so capacity 6 with lottery stores lotte. The separators come fresh from the [intl]
// profile section, and the message pump dispatches whatever is waiting. library_data builds its
// one static block on first call and registers it as a segment once, while program_directory_of
// cuts a path from the window's module file.
void store_text(uint16_t capacity, char* out, std::string_view text)
{
    if (capacity == 0 || out == nullptr)
        return;
    size_t n = std::min<size_t>(text.size(), capacity - 1u);
    memcpy(out, text.data(), n);
    out[n] = 0;
}

namespace {

char setting_char(const char* key, char fallback)
{
    // Two bytes hold one character and its zero; an unset or empty setting yields the fallback.
    char value[2] {};
    GetProfileString("intl", key, "", value, sizeof value);
    return value[0] ? value[0] : fallback;
}

} // namespace

Separators current_separators()
{
    Separators s;
    s.thousands = setting_char("sThousand", ',');
    s.decimal = setting_char("sDecimal", '.');
    return s;
}

void drain_message_queue()
{
    MSG msg;
    // No TranslateMessage is called, so key messages never produce WM_CHAR.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

LibraryData& library_data()
{
    // The data segment is registered once, so that far pointers into the library's state resolve as
    // they do for any module's data.
    static LibraryData data;
    static const uint16_t selector = kernel::add_segment(&data, sizeof data);
    (void)selector;
    return data;
}

std::string program_directory_of(HWND window)
{
    std::string path;
    HINSTANCE instance = window ? static_cast<HINSTANCE>(GetWindowWord(window, GWW_HINSTANCE)) : HINSTANCE { 0 };
    char name[256] {};
    // Without a window or module name, the host program directory is used with /x appended, so the
    // cut at the last backslash keeps the directory. C:\APP\GAME.EXE gives C:\APP\, and a path
    // with no backslash gives an empty string.
    if (instance && GetModuleFileName(instance, name, sizeof name) > 0)
        path = name;
    else if (auto dos = kernel::dos_path_of_host(kernel::program_directory() + "/x"); dos.ok())
        path = dos.value();
    size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace baslib
