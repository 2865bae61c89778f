/*
 * Keeps the DOS drive state in one module-wide table: each letter maps to a host root read from
 * the profile, one drive is current, and each drive keeps its current directory as host names
 * below its root. Every entry point that reads the table calls start() first, either directly or
 * through directory_of. start() seeds the state once from the process's working directory.
 * directory_of drops a drive's remembered names whenever the profile now gives that drive a
 * different root.
 */
#include "platform/kernel/drives.h"

#include "platform/kernel/dos_path.h"
#include "platform/kernel/profile.h"

#include <array>

namespace kernel {

namespace {

struct DriveDirectory {
    std::vector<std::string> components;
    // The root the components were found under; when the profile maps the drive elsewhere they mean
    // nothing there, and the drive starts again at its root.
    std::string root;
};

// Index 2 of directories and the default of current are both C:, the drive used when no mapped
// root holds the working directory.
struct DriveTable {
    bool started = false;
    int current = 2;
    std::array<DriveDirectory, kDriveCount> directories;
};

DriveTable g_drives;

// Splits a host path at '/' and drops empty names, so "//a///b/" gives {"a","b"} and "/" gives
// none.
std::vector<std::string> split_host_path(const std::string& path)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > at)
            out.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return out;
}

// Whether the host path lies at or below the root; the components below it go to rest.
bool holds(const std::string& root, const std::string& path, std::vector<std::string>& rest)
{
    auto root_parts = split_host_path(root);
    auto path_parts = split_host_path(path);
    if (path_parts.size() < root_parts.size())
        return false;
    // Whole names are compared, so "/home/me" holds "/home/me/x" but not "/home/meat".
    for (size_t i = 0; i < root_parts.size(); ++i) {
        if (root_parts[i] != path_parts[i])
            return false;
    }
    rest.assign(path_parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()), path_parts.end());
    return true;
}

void start()
{
    if (g_drives.started)
        return;
    // Marked started before the working directory is read, so a failing read is not retried and
    // leaves C: current at its root.
    g_drives.started = true;
    g_drives.current = 2;
    auto cwd = file_system().working_directory();
    if (!cwd.ok())
        return;
    size_t best_depth = 0;
    for (int drive = 0; drive < kDriveCount; ++drive) {
        std::string root = drive_root(drive);
        std::vector<std::string> rest;
        if (root.empty() || !holds(root, cwd.value, rest))
            continue;
        // The +1 lets a root of "/" reach depth 1 and beat the starting 0. With C=/, D=/home/me
        // and the working directory /home/me/src, C: scores 1 and D: scores 3, so D: becomes
        // current with {"src"}.
        size_t depth = split_host_path(root).size() + 1;
        // Only a strictly deeper root wins, so on a tie the lower letter stays current.
        if (depth > best_depth) {
            best_depth = depth;
            g_drives.current = drive;
            g_drives.directories[static_cast<size_t>(drive)] = { rest, root };
        }
    }
}

DriveDirectory& directory_of(int drive)
{
    start();
    auto& dir = g_drives.directories[static_cast<size_t>(drive)];
    std::string root = drive_root(drive);
    // The names were found under another root, so they are dropped and the drive starts at its
    // root.
    if (dir.root != root)
        dir = { {}, root };
    return dir;
}

} // namespace

int drive_of_letter(char letter)
{
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    return -1;
}

std::string drive_root(int drive)
{
    if (drive < 0 || drive >= kDriveCount)
        return {};
    const char key[2] = { static_cast<char>('A' + drive), 0 };
    std::string value = profile_string("drives", key, drive == 2 ? "/" : "");
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t");
    if (first == std::string::npos)
        return {};
    value = value.substr(first, last - first + 1);
    if (value.empty() || value.front() != '/')
        return {};
    // Trailing slashes go but "/" itself stays, so " /home/me/ " gives "/home/me" and "///" gives
    // "/".
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    return value;
}

bool drive_exists(int drive)
{
    std::string root = drive_root(drive);
    if (root.empty())
        return false;
    auto st = file_system().stat(root);
    return st.ok() && st.value.is_directory;
}

int current_drive()
{
    start();
    return g_drives.current;
}

DosResult<void> set_current_drive(int drive)
{
    // start() runs first so that its later first run cannot replace this choice with the drive
    // found from the working directory.
    start();
    if (!drive_exists(drive))
        return dos_fail(DosError::InvalidDrive);
    g_drives.current = drive;
    return {};
}

DosResult<std::string> current_directory(int drive)
{
    if (!drive_exists(drive))
        return dos_fail(DosError::InvalidDrive);
    std::string out;
    // Each name gets a leading backslash, so {"src","lib"} gives "\src\lib".
    for (const auto& part : directory_of(drive).components)
        out += "\\" + part;
    return out.empty() ? std::string("\\") : out;
}

std::vector<std::string> current_directory_components(int drive)
{
    // directory_of indexes the table without a range check, so a bad drive number is turned away
    // here.
    if (drive < 0 || drive >= kDriveCount)
        return {};
    return directory_of(drive).components;
}

DosResult<void> change_directory(const char* path)
{
    auto resolved = resolve_existing_dos_path(path, DosError::PathNotFound);
    if (!resolved)
        return resolved.error();
    auto st = file_system().stat(resolved->host_path);
    if (!st.ok() || !st.value.is_directory)
        return dos_fail(DosError::PathNotFound);
    auto& dir = directory_of(resolved->drive);
    // Only that drive's names change; the current drive and the process's working directory stay
    // as they were.
    dir.components = resolved->components;
    return {};
}

bool is_some_current_directory(const std::string& host_path)
{
    start();
    for (int drive = 0; drive < kDriveCount; ++drive) {
        const auto& dir = g_drives.directories[static_cast<size_t>(drive)];
        // A drive whose directory was never set up, or whose profile root has since moved, is
        // skipped.
        if (dir.root.empty() || dir.root != drive_root(drive))
            continue;
        if (join_host_path(dir.root, dir.components) == host_path)
            return true;
    }
    return false;
}

DosResult<DiskSpace> drive_space(int drive)
{
    if (!drive_exists(drive))
        return dos_fail(DosError::InvalidDrive);
    auto space = file_system().disk_space(drive_root(drive));
    if (!space.ok())
        return dos_fail(dos_error_of_errno(space.error, DosError::InvalidDrive));
    return space.value;
}

// The default table has started false, so the next call to start() reads the working directory
// again.
void reset_drives() { g_drives = DriveTable {}; }

} // namespace kernel
