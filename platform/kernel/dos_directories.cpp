/*
 * Carries out the DOS directory-entry services. Each resolves the DOS path to a host path, checks
 * the DOS rules that the host would not enforce, and then makes one file-system call. Host errno
 * values become DOS codes through dos_error_of_errno, and each failure is recorded as the last
 * error by dos_fail.
 */
#include "platform/kernel/dos_directories.h"

#include "platform/kernel/dos_path.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/file_system.h"

#include <cerrno>

namespace kernel {

DosResult<void> dos_make_directory(const char* path)
{
    auto resolved = resolve_dos_path(path);
    if (!resolved)
        return resolved.error();
    // An existing name is refused before any host call.
    if (resolved->exists)
        return dos_fail(DosError::AccessDenied);
    int error = file_system().make_directory(resolved->host_path);
    if (error != 0)
        return dos_fail(error == EEXIST ? DosError::AccessDenied : dos_error_of_errno(error, DosError::PathNotFound));
    return {};
}

DosResult<void> dos_remove_directory(const char* path)
{
    auto resolved = resolve_existing_dos_path(path, DosError::PathNotFound);
    if (!resolved)
        return resolved.error();
    // No components means the path names a drive's root.
    if (resolved->components.empty())
        return dos_fail(DosError::AccessDenied);
    auto& fs = file_system();
    auto status = fs.stat(resolved->host_path);
    // A file named as a directory counts as a missing path.
    if (!status.ok() || !status.value.is_directory)
        return dos_fail(DosError::PathNotFound);
    if (is_some_current_directory(resolved->host_path))
        return dos_fail(DosError::CurrentDirectory);
    int error = fs.remove_directory(resolved->host_path);
    // A directory that still has entries gives ENOTEMPTY, which maps to AccessDenied.
    if (error != 0)
        return dos_fail(dos_error_of_errno(error, DosError::PathNotFound));
    return {};
}

DosResult<void> dos_delete_file(const char* path)
{
    auto resolved = resolve_existing_dos_path(path, DosError::FileNotFound);
    if (!resolved)
        return resolved.error();
    auto& fs = file_system();
    auto status = fs.stat(resolved->host_path);
    // A failed stat does not stop the delete; remove_file then reports the host error. A file with
    // no write bits is read-only, as dos_attributes_of reports it.
    if (status.ok() && (status.value.is_directory || (status.value.mode & 0222) == 0))
        return dos_fail(DosError::AccessDenied);
    int error = fs.remove_file(resolved->host_path);
    if (error != 0)
        return dos_fail(dos_error_of_errno(error));
    return {};
}

DosResult<void> dos_rename(const char* from, const char* to)
{
    auto source = resolve_dos_path(from);
    if (!source)
        return source.error();
    if (!source->exists)
        return dos_fail(DosError::FileNotFound);
    if (source->components.empty())
        return dos_fail(DosError::AccessDenied);
    auto resolved_target = resolve_dos_path(to);
    if (!resolved_target)
        return resolved_target.error();
    ResolvedPath target = resolved_target.value();
    if (target.drive != source->drive)
        return dos_fail(DosError::NotSameDevice);
    // A name that differs only in case names the same entry to DOS: renaming "lotto.crd" to "LOTTO.CRD"
    // changes the case and replaces nothing.
    bool same_entry = target.exists && target.host_path == source->host_path;
    if (target.exists && !same_entry)
        return dos_fail(DosError::AccessDenied);
    if (same_entry) {
        // The last component is taken as the caller typed it in to. For example, renaming
        // "sub\new.crd" to "sub\NEW.CRD" resolves the target to the host's "new.crd"; it is
        // respelled "NEW.CRD", the host paths differ, and the rename goes ahead.
        auto parsed = parse_dos_path(to);
        if (!parsed || parsed->components.empty())
            return dos_fail(DosError::AccessDenied);
        target.components.back() = parsed->components.back();
        std::vector<std::string> parent(target.components.begin(), target.components.end() - 1);
        target.host_path
            = join_host_path(join_host_path(drive_root(target.drive), parent), { target.components.back() });
        // The same spelling leaves nothing to do.
        if (target.host_path == source->host_path)
            return {};
    }
    // NoReplace stops a file that appeared after the checks from being overwritten; its EEXIST is
    // reported as AccessDenied.
    int error = file_system().rename(source->host_path, target.host_path, RenameMode::NoReplace);
    if (error != 0)
        return dos_fail(error == EEXIST ? DosError::AccessDenied : dos_error_of_errno(error, DosError::PathNotFound));
    return {};
}

} // namespace kernel
