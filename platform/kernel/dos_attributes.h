// DOS file attributes and where we keep them on the host.
//
// Read-only is the host's owner-write permission: a read-only file has no write permission bits, and
// clearing read-only gives the owner write permission back. Directory comes from the host file type.
// Hidden, system and archive have no host equivalent; they are kept in an extended attribute of the file
// ("user.dravik.dosattrib"), or, where the host file system cannot keep one, in a table of this process
// for as long as it runs. A file that never had them set is hidden when its host name begins with a dot
// (the host's own convention), and has the archive bit when it is a regular file (it has not been
// backed up by any DOS program). The volume-label bit is never reported: our drives have no label.
#pragma once

#include "platform/kernel/dos_error.h"
#include "platform/kernel/file_system.h"

#include <cstdint>
#include <string>

namespace kernel {

constexpr uint8_t kDosReadOnly = 0x01;
constexpr uint8_t kDosHidden = 0x02;
constexpr uint8_t kDosSystem = 0x04;
constexpr uint8_t kDosVolumeLabel = 0x08;
constexpr uint8_t kDosDirectory = 0x10;
constexpr uint8_t kDosArchive = 0x20;

// The attributes of a host file whose status is known; name is its host name (for the dot rule).
uint8_t dos_attributes_of(const std::string& host_path, const std::string& name, const HostStat& status);

// Stores the attributes that can be set (read-only, hidden, system, archive) on a host file.
// AccessDenied when the directory or volume-label bit is asked for.
DosResult<void> store_dos_attributes(const std::string& host_path, const HostStat& status, uint8_t attributes);

DosResult<uint8_t> dos_get_attributes(const char* path);
DosResult<void> dos_set_attributes(const char* path, uint8_t attributes);

} // namespace kernel
