// DOS drives: the letters A to Z, each mapped to a host directory by the profile's [drives] section (one
// key per letter, for example C=/ and D=/home/me/lotto). Without a C key, C: is the host's root. A value
// that is not an absolute host path maps nothing.
//
// Each drive has a current directory, and one drive is current. They start out from the process's
// working directory the first time they are used: the drive whose directory holds it (the deepest one
// when several do) becomes current, with the rest of the working directory as its current directory;
// when no drive holds it, C: at its root is current. Current directories are kept as the host names of
// their directories below the drive's root, and fall back to the root when the profile maps the drive
// elsewhere. Changing them never changes the process's working directory.
#pragma once

#include "platform/kernel/dos_error.h"
#include "platform/kernel/file_system.h"

#include <string>
#include <vector>

namespace kernel {

constexpr int kDriveCount = 26; // 0 = A:, 2 = C:

// The host directory of a drive (without a trailing slash, except "/"), or empty when it is not mapped.
std::string drive_root(int drive);
// Whether the drive is mapped to a host directory that exists.
bool drive_exists(int drive);

// The drive number of a letter (either case), or -1.
int drive_of_letter(char letter);

int current_drive();
// Makes a drive current. InvalidDrive when it does not exist.
DosResult<void> set_current_drive(int drive);

// The current directory of a drive as DOS shows it, without the drive: "\" for the root, else
// "\DIR\SUB" with the host's names. InvalidDrive when the drive does not exist.
DosResult<std::string> current_directory(int drive);
// The host names of the directories from the drive's root to its current directory.
std::vector<std::string> current_directory_components(int drive);
// Makes a directory the current directory of the drive the path names (or of the current drive); the
// current drive stays. PathNotFound when it is not a directory.
DosResult<void> change_directory(const char* path);
// Whether a host directory is the current directory of some drive (such a directory cannot be removed).
bool is_some_current_directory(const std::string& host_path);

// Free and total space of a drive's file system.
DosResult<DiskSpace> drive_space(int drive);

// Forgets the current drive and directories, so that the next use starts out again from the working
// directory. For tests that map the drives anew.
void reset_drives();

} // namespace kernel
