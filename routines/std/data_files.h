// The data-file handles that BASLIB's and EXTLIB's routines share: a program keeps a DOS file handle in
// a 32767 number and passes it by reference; 0 means no file is open.
#pragma once

#include "platform/kernel/dos_file_table.h"
#include "runtime/status.h"

#include <cstdint>

namespace baslib {

// The handle a program passed, or an InvalidHandle status for a missing variable or a handle of 0, so
// that such calls report their no-file status without reaching the file services.
tav::Result<HFILE> data_file(const int16_t* handle);

// The file services as Results, so that each routine maps its failures to its statuses in one place.
tav::Result<uint32_t> read_file(HFILE file, void* buffer, uint32_t count);
tav::Result<uint32_t> write_file(HFILE file, const void* buffer, uint32_t count);
tav::Result<uint32_t> seek_file(HFILE file, int32_t offset, kernel::SeekOrigin origin);

// The open modes of the data-file routines: 1 read, 2 write, 3 read and write.
tav::Result<kernel::DosAccess> access_of_mode(int32_t mode);

} // namespace baslib
