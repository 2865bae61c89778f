// The drive map as a boundary for deleting and copying.
#include "routines/std/drive_map.h"

#include "platform/kernel/dos_path.h"
#include "platform/kernel/drives.h"

#include <climits>
#include <cstdlib>

namespace baslib {

namespace {

// Empty when realpath fails, for instance when the path does not exist.
std::string real_path(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// A root of / holds every path; otherwise the path must equal the root or continue it after a '/',
// so /data2 is not below /data.
bool below(const std::string& path, const std::string& root)
{
    if (root == "/")
        return true;
    return path == root
        || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

} // namespace

bool inside_drive_map(const std::string& host_path, LinkUse use)
{
    // The directory holding the entry is followed through its links; the entry itself is followed only
    // when the routine reaches through it.
    std::string real = use == LinkUse::Target ? real_path(host_path) : std::string();
    // For Entry, or for a Target that does not resolve, only the parent directory is followed and
    // the last component is appended as written.
    if (real.empty()) {
        size_t cut = host_path.rfind('/');
        std::string parent = real_path(cut == 0 ? "/" : host_path.substr(0, cut));
        if (parent.empty())
            return false;
        real = parent + "/" + host_path.substr(cut + 1);
    }
    // Unmapped drives and roots that do not resolve are skipped.
    for (int drive = 0; drive < kernel::kDriveCount; ++drive) {
        std::string root = kernel::drive_root(drive);
        if (root.empty())
            continue;
        std::string real_root = real_path(root);
        if (!real_root.empty() && below(real, real_root))
            return true;
    }
    return false;
}

tav::Result<std::string> host_path_in_drive_map(const char* dos_path, tav::Operation operation, LinkUse use)
{
    auto resolved = kernel::resolve_dos_path(dos_path);
    if (!resolved)
        return tav::Status::dos(operation, dos_path, resolved.error());
    // A path that resolves but lies outside every mapped root is refused as AccessDenied.
    if (!inside_drive_map(resolved->host_path, use))
        return tav::Status::dos(operation, dos_path, kernel::DosError::AccessDenied);
    return resolved->host_path;
}

} // namespace baslib
