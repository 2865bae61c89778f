// Help: the program's help is a set of HTML pages, one page per help file and one anchor per help
// context ("context-7" for context 7). WinHelp opens the page at the context's anchor with the desktop's
// opener; where there is none (no opener installed, or no display to show a browser on) it shows the
// page's text in a plain window of its own, which HELP_QUIT closes.
//
// Finding the page: the help file's name without its directory, with ".html" for its extension
// ("Dravik.hlp" names "Dravik.html"), looked up without regard to case in the program's directory
// (kernel::program_directory(), where the pages are installed beside the program).
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>
#include <vector>

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;

// HELP_CONTEXT opens the page at the anchor of the context in `data`; HELP_INDEX (HELP_CONTENTS) opens
// it at its top (in the window of its own when the opener cannot be started); HELP_QUIT closes the help window of its
// own, when one is open (a page shown by the desktop's opener belongs to the browser and stays). 0 when the page is
// missing, could not be shown or the command is unknown (1 otherwise).
BOOL WinHelp(HWND hwnd, const char* help_file, UINT command, DWORD data);

namespace help {

// Shows a page to the user. `uri` is a file URI, with the context's anchor as its fragment.
class Opener {
public:
    virtual ~Opener() = default;
    // True when the page is on its way to the user.
    virtual bool open(const std::string& uri) = 0;
};

// The desktop's opener, "xdg-open" found on PATH, started with posix_spawn and an argument vector (the
// URI is one argument; no command interpreter sees it). Null when there is no such program or no
// display (DISPLAY or WAYLAND_DISPLAY) to show a browser on.
std::unique_ptr<Opener> desktop_opener();

// An opener that only records what it was asked to open, for tests.
class RecordingOpener final : public Opener {
public:
    bool open(const std::string& uri) override
    {
        m_uris.push_back(uri);
        return true;
    }
    const std::vector<std::string>& uris() const { return m_uris; }

private:
    std::vector<std::string> m_uris;
};

// Puts an opener in the place of the desktop's (not owned; it must outlive its use). Null gives the
// choice back to the service: the desktop's opener when there is one, else the window of its own.
void set_opener(Opener* opener);

// The anchor that stands for a help context in the pages.
std::string anchor_of(uint32_t context);

// The host path of the page that a help file name names, or empty when it is not there.
std::string page_path(const char* help_file);

// The help window of its own while it is open, else 0.
HWND help_window();

} // namespace help
