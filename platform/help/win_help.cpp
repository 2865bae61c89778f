#include "platform/ascii.h"
#include "platform/help/help.h"
#include "platform/help/help_window.h"
#include "platform/help/page_text.h"
#include "platform/kernel/modules.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace help {

namespace {

Opener* g_opener = nullptr;

// The desktop's opener is looked for each time help is asked for, so an opener installed (or a display
// opened) while the program runs is used from then on.
Opener* desktop()
{
    static std::unique_ptr<Opener> opener;
    opener = desktop_opener();
    return opener.get();
}

// A help file's name as the program gives it may carry a DOS drive and directory; only its name counts.
std::string page_name(std::string_view help_file)
{
    size_t slash = help_file.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? help_file : help_file.substr(slash + 1);
    size_t dot = name.rfind('.');
    return std::string(name.substr(0, dot)) + ".html";
}

// Every byte but the unreserved ones and the separators is written as %XX, so a path with blanks, '#'
// or '%' reaches the browser as the same path.
std::string file_uri(const std::string& path, const std::string& anchor)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
            || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    if (!anchor.empty())
        uri += "#" + anchor;
    return uri;
}

bool show_in_own_window(const std::string& path, const std::string& anchor)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream html;
    html << in.rdbuf();
    if (!in)
        return false;
    PageText page = page_text(html.str());
    size_t top = 0;
    if (auto found = page.anchors.find(anchor); found != page.anchors.end())
        top = found->second;
    return show_in_help_window(std::move(page), top) != 0;
}

} // namespace

void set_opener(Opener* opener) { g_opener = opener; }

std::string anchor_of(uint32_t context) { return "context-" + std::to_string(context); }

std::string page_path(const char* help_file)
{
    if (!help_file || !*help_file)
        return {};
    std::string wanted = page_name(help_file);
    std::error_code error;
    fs::path dir = kernel::program_directory();
    if (fs::is_regular_file(dir / wanted, error))
        return (dir / wanted).string();
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
        if (ascii::equal_ignoring_case(entry.path().filename().string(), wanted) && entry.is_regular_file(error))
            return entry.path().string();
    return {};
}

} // namespace help

BOOL WinHelp(HWND, const char* help_file, UINT command, DWORD data)
{
    if (command == HELP_QUIT) {
        help::close_help_window();
        return 1;
    }
    if (command != HELP_CONTEXT && command != HELP_INDEX)
        return 0;
    std::string path = help::page_path(help_file);
    if (path.empty())
        return 0;
    std::string anchor = command == HELP_CONTEXT ? help::anchor_of(data) : std::string();
    // When the desktop's opener cannot be started, the user still gets the page, in the window of the
    // service's own.
    help::Opener* opener = help::g_opener ? help::g_opener : help::desktop();
    if (opener && opener->open(help::file_uri(fs::absolute(path).string(), anchor)))
        return 1;
    return help::show_in_own_window(path, anchor) ? 1 : 0;
}
