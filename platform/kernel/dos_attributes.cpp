/*
 * Works out a file's DOS attributes from its host status and writes them back. Directory and
 * read-only come from the file type and write permission bits. Hidden, system and archive come
 * from an extended-attribute tag, or from a process table where the file system refuses tags. Both
 * the get and set services resolve the DOS path and stat the host file before doing anything else.
 */
#include "platform/kernel/dos_attributes.h"

#include "platform/kernel/dos_path.h"

#include <cerrno>
#include <map>
#include <utility>

namespace kernel {

namespace {

// These are the only bits kept in a tag; read-only and directory always come from the host status.
constexpr uint8_t kTaggedBits = kDosHidden | kDosSystem | kDosArchive;

// Tags of files on host file systems without extended attributes, by device and inode.
std::map<std::pair<uint64_t, uint64_t>, uint8_t>& fallback_tags()
{
    static std::map<std::pair<uint64_t, uint64_t>, uint8_t> tags;
    return tags;
}

} // namespace

// The first source that answers wins: a stored tag, then the process table, then the defaults.
// Read-only and directory are worked out before this and are added to whichever source answers.
uint8_t dos_attributes_of(const std::string& host_path, const std::string& name, const HostStat& status)
{
    uint8_t attributes = 0;
    if (status.is_directory)
        attributes |= kDosDirectory;
    else if ((status.mode & 0222) == 0)
        attributes |= kDosReadOnly;
    auto tag = file_system().read_attribute_tag(host_path);
    if (tag.ok())
        return static_cast<uint8_t>(attributes | (tag.value & kTaggedBits));
    auto kept = fallback_tags().find({ status.device, status.inode });
    if (kept != fallback_tags().end())
        return static_cast<uint8_t>(attributes | kept->second);
    // The dot and archive defaults apply only to a file with no stored tag and no table entry.
    if (!name.empty() && name.front() == '.')
        attributes |= kDosHidden;
    if (status.is_regular)
        attributes |= kDosArchive;
    return attributes;
}

DosResult<void> store_dos_attributes(const std::string& host_path, const HostStat& status, uint8_t attributes)
{
    if (attributes & (kDosDirectory | kDosVolumeLabel))
        return dos_fail(DosError::AccessDenied);
    auto& fs = file_system();
    // Directories keep their permissions: DOS ignores read-only on a directory, and taking the write
    // permission away would stop files being made in it.
    if (!status.is_directory) {
        // Setting read-only clears all three write bits, while clearing it adds back only the
        // owner's write bit. For example, 0664 with read-only becomes 0444, and 0444 without it
        // becomes 0644.
        uint32_t mode = (attributes & kDosReadOnly) ? (status.mode & ~0222u) : (status.mode | 0200u);
        // An unchanged mode makes no host call.
        if (mode != status.mode) {
            int error = fs.set_permissions(host_path, mode);
            if (error != 0)
                return dos_fail(dos_error_of_errno(error));
        }
    }
    uint8_t tag = attributes & kTaggedBits;
    int error = fs.write_attribute_tag(host_path, tag);
    // Permissions are already set by this point; only the tag moves to the table.
    if (error == ENOTSUP || error == EOPNOTSUPP) {
        fallback_tags()[{ status.device, status.inode }] = tag;
        return {};
    }
    if (error != 0)
        return dos_fail(dos_error_of_errno(error));
    return {};
}

DosResult<uint8_t> dos_get_attributes(const char* path)
{
    auto resolved = resolve_existing_dos_path(path, DosError::FileNotFound);
    if (!resolved)
        return resolved.error();
    auto status = file_system().stat(resolved->host_path);
    if (!status.ok())
        return dos_fail(dos_error_of_errno(status.error));
    // A drive's root has no components, so it gets an empty name and the dot rule cannot mark it
    // hidden.
    std::string name = resolved->components.empty() ? std::string() : resolved->components.back();
    return dos_attributes_of(resolved->host_path, name, status.value);
}

DosResult<void> dos_set_attributes(const char* path, uint8_t attributes)
{
    auto resolved = resolve_existing_dos_path(path, DosError::FileNotFound);
    if (!resolved)
        return resolved.error();
    auto status = file_system().stat(resolved->host_path);
    if (!status.ok())
        return dos_fail(dos_error_of_errno(status.error));
    return store_dos_attributes(resolved->host_path, status.value, attributes);
}

} // namespace kernel
