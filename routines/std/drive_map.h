// The drive map as a boundary: routines that delete or copy files act only on files that lie, after
// every symbolic link is followed, inside a host directory that the profile maps to a drive.
#pragma once

#include "runtime/status.h"

#include <cstdint>
#include <string>

namespace baslib {

// What a routine does with the last component when it is a symbolic link: deleting removes the link
// itself, reading or writing through it reaches its target.
enum class LinkUse : uint8_t { Entry, Target };

// Whether the host path lies inside a mapped drive once links are followed. The last component need
// not exist (a copy's target); its directory must.
bool inside_drive_map(const std::string& host_path, LinkUse use);

// The host path of a DOS path whose file or directory the routine may delete or write: AccessDenied
// when it resolves outside the drive map, the path lookup's error when it cannot be resolved.
tav::Result<std::string> host_path_in_drive_map(const char* dos_path, tav::Operation operation, LinkUse use);

} // namespace baslib
