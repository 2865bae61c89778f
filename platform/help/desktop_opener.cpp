// The desktop's opener: the page goes to the user's browser through "xdg-open".
#include "platform/help/help.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace help {

namespace {

// The opener's file on PATH, or empty.
std::string find_on_path(std::string_view program)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view {} : rest.substr(colon + 1);
        if (dir.empty())
            continue; // an empty entry would name the current directory, which is nobody's opener
        std::string candidate = std::string(dir) + "/" + std::string(program);
        struct stat st { };
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The openers started so far and not yet seen to end. An opener hands the page on and ends; its end is
// collected on the next open, so no process is left behind as a zombie and the program never waits for
// the browser.
std::vector<pid_t>& children()
{
    static std::vector<pid_t> started;
    return started;
}

void reap()
{
    std::erase_if(children(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

class DesktopOpener final : public Opener {
public:
    explicit DesktopOpener(std::string program) : m_program(std::move(program)) { }

    bool open(const std::string& uri) override
    {
        reap();
        // The URI always starts with "file://", so the opener never takes it for an option of its own.
        std::string name = "xdg-open";
        char* argv[] = { name.data(), const_cast<char*>(uri.c_str()), nullptr };
        pid_t pid = 0;
        if (::posix_spawn(&pid, m_program.c_str(), nullptr, nullptr, argv, environ) != 0)
            return false;
        children().push_back(pid);
        return true;
    }

private:
    std::string m_program;
};

} // namespace

std::unique_ptr<Opener> desktop_opener()
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return nullptr;
    std::string program = find_on_path("xdg-open");
    if (program.empty())
        return nullptr;
    return std::make_unique<DesktopOpener>(std::move(program));
}

} // namespace help
