// Directory entries: making and removing directories, deleting and renaming files.
#pragma once

#include "platform/kernel/dos_error.h"

namespace kernel {

// AccessDenied when the name is taken, as DOS reports it; PathNotFound when a
// directory on the way is missing.
DosResult<void> dos_make_directory(const char* path);
// AccessDenied when the directory is not empty or is a drive's root; CurrentDirectory when it is the
// current directory of a drive; PathNotFound when it does not exist.
DosResult<void> dos_remove_directory(const char* path);
// Deletes a file. FileNotFound when missing; AccessDenied for a directory or a read-only file.
DosResult<void> dos_delete_file(const char* path);
// Renames or moves a file or directory within one drive. NotSameDevice across drives; AccessDenied when
// the new name is taken (nothing is replaced) or the old one is a drive's root.
DosResult<void> dos_rename(const char* from, const char* to);

} // namespace kernel
