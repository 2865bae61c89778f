// DOS paths and how they reach host files.
//
// A DOS path is an optional drive ("D:"), then components separated by backslashes or forward slashes.
// A path that starts with a separator starts at the drive's root; any other starts at the drive's
// current directory. "." components are dropped and ".." goes up one directory, but never above the
// drive's root: a path cannot leave the host directory its drive is mapped to (symbolic links inside it
// aside).
//
// Every component is looked up in its host directory: the exact host name first, then the first name in
// byte order that equals it without regard to case, then a name whose short alias it is (see
// dos_short_names.h). So "C:\Tmp\DATA\games.USA" finds the host file /tmp/data/GAMES.usa when C: is /.
// A missing directory on the way is PathNotFound (3); a missing last component is reported as such
// (exists false) and keeps the name as given, so that the file can be created.
#pragma once

#include "platform/kernel/dos_error.h"

#include <string>
#include <vector>

namespace kernel {

// A path brought to absolute form on its drive, components not yet looked up on the host.
struct DosPath {
    int drive = 0;
    std::vector<std::string> components;
};

struct ResolvedPath {
    int drive = 0;
    std::vector<std::string> components; // host names below the drive's root
    std::string host_path;
    bool exists = false; // whether the last component was found (the drive's root always is)
};

// PathNotFound for an empty path or a drive that is not mapped.
DosResult<DosPath> parse_dos_path(const char* path);

DosResult<ResolvedPath> resolve_dos_path(const char* path);
DosResult<ResolvedPath> resolve_dos_path(const DosPath& path);

// A path whose last component must already be there: `missing` is the error when it is not (file
// routines say FileNotFound, directory routines PathNotFound).
DosResult<ResolvedPath> resolve_existing_dos_path(const char* path, DosError missing);

// A host directory below which the components lie, joined with slashes.
std::string join_host_path(const std::string& root, const std::vector<std::string>& components);

// The full DOS form of a resolved path: "D:\GAMES\lotto.crd" with the host's names.
std::string full_dos_path(const ResolvedPath& path);

// The full DOS form of any DOS path, found as resolve_dos_path finds it (the last component may be
// missing and keeps its case).
DosResult<std::string> full_dos_path(const char* path);

// The DOS path of a host path (absolute, not resolved through links), on the drive with the deepest root
// that holds it. PathNotFound when no drive does.
DosResult<std::string> dos_path_of_host(const std::string& host_path);

} // namespace kernel
