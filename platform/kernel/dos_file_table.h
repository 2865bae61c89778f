// The table of DOS file handles: 16-bit handles over host descriptors, with the DOS access and sharing
// modes.
//
// Handles 0 to 4 are reserved, as DOS reserves them for the standard devices; files get the lowest free
// handle from 5 on, and kMaxFileHandle - 4 files can be open at once.
//
// Sharing rule. Each open names an access (read, write, both) and a sharing mode (what it denies to
// the file's other openers: compatibility, deny all, deny write, deny read, deny none). A new open of a
// file is refused with a sharing violation (32) when it wants an access that an existing open denies,
// or denies an access that an existing open has. Compatibility mode denies nothing: DOS keeps it for
// programs that know nothing of sharing, and they expect to open their files again. The rule holds
// exactly between the handles of this process (compared by host device and inode), and between
// processes that use this layer through the advisory claims of the host file system
// (file_system_host.h); programs that do not use this layer are not held back.
//
// Other refusals: a directory, or a read-only file for writing, is access denied (5); a missing file is
// 2 and a missing directory on the way 3; no free handle is 4.
#pragma once

#include "platform/kernel/byte_range_locks.h"
#include "platform/kernel/dos_date_time.h"
#include "platform/kernel/dos_error.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

namespace kernel {

enum class DosAccess : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class DosShare : uint8_t { Compatibility = 0, DenyAll = 1, DenyWrite = 2, DenyRead = 3, DenyNone = 4 };

struct DosOpenMode {
    DosAccess access = DosAccess::Read;
    DosShare share = DosShare::Compatibility;
};

// The DOS open-mode byte: access in bits 0-2, sharing mode in bits 4-6; bit 7 (inheritance by child
// programs) means nothing here. InvalidAccess for an access or sharing mode DOS does not define.
DosResult<DosOpenMode> open_mode_of_byte(uint16_t mode);

// Whether an open with mode wanted may join an open of the same file with mode existing.
bool shares_with(DosOpenMode existing, DosOpenMode wanted);

constexpr HFILE kFirstFileHandle = 5;
constexpr HFILE kMaxFileHandle = 255;

enum class CreateMode : uint8_t {
    Truncate, // create the file, or empty it when it exists
    New,      // create the file only when it does not exist (FileExists otherwise)
};
enum class SeekOrigin : uint8_t { Start = 0, Current = 1, End = 2 };

DosResult<HFILE> dos_open(const char* path, DosOpenMode mode);
// Creates a file for reading and writing in compatibility mode, with the attributes given (read-only,
// hidden, system, archive). The new handle may write even when the file is made read-only.
DosResult<HFILE> dos_create(const char* path, uint8_t attributes, CreateMode mode = CreateMode::Truncate);
DosResult<void> dos_close(HFILE file);
// A read-only handle over a copy of some bytes (a module's resource), positioned at their start; the
// copy lives until the handle is closed.
DosResult<HFILE> dos_open_bytes(const void* data, uint32_t size, const char* name);

// Reads up to count bytes at the handle's position; fewer only at the end of the file.
DosResult<uint32_t> dos_read(HFILE file, void* buffer, uint32_t count);
// Writes count bytes at the handle's position. When the disk fills, the bytes that fit are written and
// their (short) count is the result, as DOS reports a full disk; the last DOS error becomes DiskFull.
// Writing 0 bytes changes nothing (DOS would cut the file at the position; use dos_truncate for that).
DosResult<uint32_t> dos_write(HFILE file, const void* buffer, uint32_t count);
// The same at an offset, leaving the handle's position where it was (on the host's own disk one call
// each; a test's disk gets a seek first).
DosResult<uint32_t> dos_read_at(HFILE file, uint32_t offset, void* buffer, uint32_t count);
DosResult<uint32_t> dos_write_at(HFILE file, uint32_t offset, const void* buffer, uint32_t count);
// Moves the position and returns it, measured from the start. A position before the start is
// NegativeSeek (131); one beyond 4 GB - 1 is InvalidParameter.
DosResult<uint32_t> dos_seek(HFILE file, int32_t offset, SeekOrigin origin);
// Writes the file's data through to the disk.
DosResult<void> dos_commit(HFILE file);
// Cuts (or extends) the file at the handle's position.
DosResult<void> dos_truncate(HFILE file);
DosResult<uint32_t> dos_file_length(HFILE file);

DosResult<DosDateTime> dos_get_file_date_time(HFILE file);
// InvalidParameter when the packed date or time names no real moment.
DosResult<void> dos_set_file_date_time(HFILE file, DosDateTime when);

// The number of handles open now.
int open_file_count();

// What the table keeps for an open handle, for the services built on it (byte-range locks).
struct FileTableEntry {
    int fd = -1;
    DosOpenMode mode;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string host_path;
    ByteRangeLocks locks;
};

// The open file of a handle, or null when the handle names none. Valid until the handle is closed.
FileTableEntry* find_open_file(HFILE file);

// Whether a handle of this process has the host file open (compared by device and inode).
bool is_open_in_this_process(uint64_t device, uint64_t inode);

} // namespace kernel
