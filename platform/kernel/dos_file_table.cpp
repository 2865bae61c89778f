/*
 * Keeps this process's DOS handle table as an array of owned entries indexed by handle, and
 * carries out open, create, close, read, write, seek and the other handle services through the
 * host file system that file_system() returns. Opening and creating follow the same order: resolve
 * the DOS path, stat the host file, refuse directories and read-only targets, check sharing
 * against this process's entries by device and inode, make sure a handle is free, open a host
 * descriptor, check its identity again, claim the sharing mode on the host, then install the
 * entry. Each handle service first looks up its entry with find_open_file, and every failure
 * leaves through dos_fail with a DosError.
 */
#include "platform/kernel/dos_file_table.h"

#include "platform/kernel/dos_attributes.h"
#include "platform/kernel/dos_path.h"
#include "platform/kernel/file_system.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kernel {

namespace {

// Slot h holds the entry of handle h, or null when h is free. free_handle and find_open_file never
// reach below kFirstFileHandle, so slots 0 to 4 stay empty, and the size of kMaxFileHandle + 1
// lets handle 255 index the array directly.
std::array<std::unique_ptr<FileTableEntry>, kMaxFileHandle + 1> g_files;

// ReadWrite counts as both reading and writing, so reads() is true for Read and ReadWrite, and
// writes() is true for Write and ReadWrite.
bool reads(DosAccess access) { return access != DosAccess::Write; }

bool writes(DosAccess access) { return access != DosAccess::Read; }

// DenyAll counts as both denials. Compatibility and DenyNone deny nothing.
bool denies_read(DosShare share) { return share == DosShare::DenyAll || share == DosShare::DenyRead; }

bool denies_write(DosShare share) { return share == DosShare::DenyAll || share == DosShare::DenyWrite; }

// Scans upward from kFirstFileHandle and returns the first empty slot, so a closed handle is given
// out again before any higher one. It returns -1 when all 251 slots (5 to 255) are taken.
HFILE free_handle()
{
    for (HFILE h = kFirstFileHandle; h <= kMaxFileHandle; ++h) {
        if (!g_files[static_cast<size_t>(h)])
            return h;
    }
    return -1;
}

// Every open entry of the same file must share with the wanted mode, and one refusal is enough.
// Files are matched by host device and inode, not by path, so two DOS names of one host file
// conflict as well.
DosError conflict_in_this_process(uint64_t device, uint64_t inode, DosOpenMode wanted)
{
    for (const auto& file : g_files) {
        if (file && file->device == device && file->inode == inode && !shares_with(file->mode, wanted))
            return DosError::SharingViolation;
    }
    return DosError::None;
}

// Claims the sharing mode of a fresh descriptor against other processes. A host that cannot keep the
// claim leaves only our own table to protect the file.
DosError claim_for_others(int fd, DosOpenMode mode)
{
    ShareClaim claim;
    claim.reads = reads(mode.access);
    claim.writes = writes(mode.access);
    claim.denies_read = denies_read(mode.share);
    claim.denies_write = denies_write(mode.share);
    int error = file_system().claim_share(fd, claim);
    // Only EBUSY, the host reporting a conflicting claim, becomes a sharing violation. Every other
    // code from claim_share lets the open go on.
    return error == EBUSY ? DosError::SharingViolation : DosError::None;
}

// Callers have already checked free_handle() before opening the descriptor. The entry owns fd from
// here on, and dos_close releases it. Device and inode are copied so that later sharing checks can
// compare files.
HFILE install(int fd, DosOpenMode mode, const HostStat& status, std::string host_path)
{
    HFILE handle = free_handle();
    auto file = std::make_unique<FileTableEntry>();
    file->fd = fd;
    file->mode = mode;
    file->device = status.device;
    file->inode = status.inode;
    file->host_path = std::move(host_path);
    g_files[static_cast<size_t>(handle)] = std::move(file);
    return handle;
}

// ReadWrite leaves the switch and reaches the final return.
HostAccess host_access_of(DosAccess access)
{
    switch (access) {
    case DosAccess::Read: return HostAccess::Read;
    case DosAccess::Write: return HostAccess::Write;
    case DosAccess::ReadWrite: break;
    }
    return HostAccess::ReadWrite;
}

} // namespace

// Access comes from bits 0-2 and sharing from bits 4-6; bits 3 and 7 are ignored, and any bit in
// the high byte fails. For example, 0x42 gives ReadWrite with DenyNone. 0x03 fails because access
// is 3, and 0x50 fails because sharing is 5.
DosResult<DosOpenMode> open_mode_of_byte(uint16_t mode)
{
    unsigned access = mode & 0x07;
    unsigned share = (mode >> 4) & 0x07;
    if (access > 2 || share > 4 || (mode & 0xFF00) != 0)
        return dos_fail(DosError::InvalidAccess);
    return DosOpenMode { static_cast<DosAccess>(access), static_cast<DosShare>(share) };
}

// The first test asks whether the existing open denies what the new one wants to do. The second
// asks whether the new open would deny what the existing one already does. For example, existing
// Read/DenyWrite with wanted Write/DenyNone fails the first test. Existing ReadWrite/Compatibility
// with wanted Read/DenyWrite fails the second test.
bool shares_with(DosOpenMode existing, DosOpenMode wanted)
{
    if ((reads(wanted.access) && denies_read(existing.share))
        || (writes(wanted.access) && denies_write(existing.share)))
        return false;
    if ((denies_read(wanted.share) && reads(existing.access))
        || (denies_write(wanted.share) && writes(existing.access)))
        return false;
    return true;
}

DosResult<HFILE> dos_open(const char* path, DosOpenMode mode)
{
    // The error passed in is the one a missing file reports.
    auto resolved = resolve_existing_dos_path(path, DosError::FileNotFound);
    if (!resolved)
        return resolved.error();
    auto& fs = file_system();
    auto status = fs.stat(resolved->host_path);
    if (!status.ok())
        return dos_fail(dos_error_of_errno(status.error));
    if (status.value.is_directory)
        return dos_fail(DosError::AccessDenied);
    // Read-only is judged from the host mode bits: no write bit for owner, group or other. The
    // check does not depend on the user's privileges, so even a privileged user cannot open the
    // file for writing.
    bool read_only = (status.value.mode & 0222) == 0;
    if (read_only && writes(mode.access))
        return dos_fail(DosError::AccessDenied);
    // This first sharing check runs before any descriptor exists, so a refused open costs no host
    // resources.
    if (DosError e = conflict_in_this_process(status.value.device, status.value.inode, mode); e != DosError::None)
        return dos_fail(e);
    // Checked before the descriptor is opened, so that install always finds a slot.
    if (free_handle() < 0)
        return dos_fail(DosError::TooManyOpenFiles);

    // The host descriptor is opened for reading and writing where the file allows it, whatever the DOS
    // access: only such a descriptor can hold an exclusive byte-range lock, and a program may lock a file
    // it opened for reading. The DOS access is enforced by the table.
    HostResult<int> opened = HostResult<int>::failure(EACCES);
    // A read-only file skips the read-write attempt and keeps the EACCES failure set above.
    if (!read_only)
        opened = fs.open(resolved->host_path, HostAccess::ReadWrite, HostCreate::OpenExisting, 0);
    // Falls back to the DOS access when read-write was refused and the DOS access is narrower. It
    // does not retry when the process or system is out of descriptors, since a second open would
    // fail the same way. For example, Read on a read-only file skips the first open and opens here
    // with HostAccess::Read.
    if (!opened.ok() && mode.access != DosAccess::ReadWrite && opened.error != EMFILE && opened.error != ENFILE)
        opened = fs.open(resolved->host_path, host_access_of(mode.access), HostCreate::OpenExisting, 0);
    if (!opened.ok())
        return dos_fail(dos_error_of_errno(opened.error));
    // The file may have been replaced between the look-up and the open: compare what is open now.
    auto now = fs.stat_fd(opened.value);
    if (!now.ok()) {
        fs.close(opened.value);
        return dos_fail(dos_error_of_errno(now.error));
    }
    // When the identity is unchanged, the check at the look-up already covered this file. Only a
    // replaced file needs checking again.
    if ((now.value.device != status.value.device || now.value.inode != status.value.inode)
        && conflict_in_this_process(now.value.device, now.value.inode, mode) != DosError::None) {
        fs.close(opened.value);
        return dos_fail(DosError::SharingViolation);
    }
    // The host claim is made only after the identity is confirmed, and a refused claim closes the
    // descriptor.
    if (DosError e = claim_for_others(opened.value, mode); e != DosError::None) {
        fs.close(opened.value);
        return dos_fail(e);
    }
    // Installs the identity of the file that is actually open, not the one from the look-up.
    return install(opened.value, mode, now.value, resolved->host_path);
}

// The bytes are copied into an anonymous memory file. MFD_CLOEXEC keeps the descriptor from
// passing to programs started with exec. No sharing check or host claim is made for such a file.
DosResult<HFILE> dos_open_bytes(const void* data, uint32_t size, const char* name)
{
    if (free_handle() < 0)
        return dos_fail(DosError::TooManyOpenFiles);
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return dos_fail(dos_error_of_errno(errno));
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Loops because a write may take only part of the bytes. A zero-byte write is treated as EIO
    // so that the loop cannot spin forever.
    for (uint32_t done = 0; done < size;) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            ::close(fd);
            return dos_fail(dos_error_of_errno(error));
        }
        done += static_cast<uint32_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    struct stat st { };
    ::fstat(fd, &st);
    HostStat status;
    status.device = st.st_dev;
    status.inode = st.st_ino;
    // The host path is only the name in parentheses, a label rather than a file on disk.
    return install(fd, DosOpenMode { DosAccess::Read, DosShare::DenyNone }, status, std::string("(") + name + ")");
}

DosResult<HFILE> dos_create(const char* path, uint8_t attributes, CreateMode create)
{
    // A directory or volume label cannot be made by a file create.
    if (attributes & (kDosDirectory | kDosVolumeLabel))
        return dos_fail(DosError::AccessDenied);
    auto resolved = resolve_dos_path(path);
    if (!resolved)
        return resolved.error();
    // No components means the path names the root of the drive itself.
    if (resolved->components.empty())
        return dos_fail(DosError::AccessDenied);
    auto& fs = file_system();
    const DosOpenMode mode { DosAccess::ReadWrite, DosShare::Compatibility };
    // For New, an existing file fails with FileExists before any host call. For Truncate, the same
    // directory, read-only and sharing refusals apply as for dos_open. If the stat fails, the host
    // open below decides.
    if (resolved->exists) {
        if (create == CreateMode::New)
            return dos_fail(DosError::FileExists);
        auto status = fs.stat(resolved->host_path);
        if (status.ok()) {
            if (status.value.is_directory || (status.value.mode & 0222) == 0)
                return dos_fail(DosError::AccessDenied);
            if (DosError e = conflict_in_this_process(status.value.device, status.value.inode, mode);
                e != DosError::None)
                return dos_fail(e);
        }
    }
    if (free_handle() < 0)
        return dos_fail(DosError::TooManyOpenFiles);
    // An existing file is emptied only after the sharing checks passed, so that a file another handle
    // denies writing to keeps its contents.
    auto opened = fs.open(resolved->host_path, HostAccess::ReadWrite,
        create == CreateMode::New ? HostCreate::CreateNew : HostCreate::OpenOrCreate, 0666);
    if (!opened.ok())
        return dos_fail(dos_error_of_errno(opened.error, DosError::PathNotFound));
    int fd = opened.value;
    // Each step below runs only while all the earlier ones succeeded: the identity check again,
    // then the host claim, then the truncate, then the attributes. The first failure closes the
    // descriptor.
    auto status = fs.stat_fd(fd);
    DosError error = status.ok() ? DosError::None : dos_error_of_errno(status.error);
    if (error == DosError::None)
        error = conflict_in_this_process(status.value.device, status.value.inode, mode);
    if (error == DosError::None)
        error = claim_for_others(fd, mode);
    if (error == DosError::None && fs.truncate(fd, 0) != 0)
        error = DosError::AccessDenied;
    // The attributes are stored after the descriptor is open, so a read-only attribute set here
    // does not stop this handle from writing. An attribute byte of 0 stores nothing.
    if (error == DosError::None && attributes != 0) {
        auto stored = store_dos_attributes(resolved->host_path, status.value, attributes);
        if (!stored)
            error = stored.error();
    }
    if (error != DosError::None) {
        fs.close(fd);
        return dos_fail(error);
    }
    return install(fd, mode, status.value, resolved->host_path);
}

DosResult<void> dos_close(HFILE file)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    // Closing the descriptor releases its byte-range locks and sharing claims on the host.
    int error = file_system().close(open->fd);
    // The slot is cleared even when the host close reports an error, so the handle is always
    // freed. EINTR counts as success.
    g_files[static_cast<size_t>(file)].reset();
    if (error != 0 && error != EINTR)
        return dos_fail(dos_error_of_errno(error));
    return {};
}

namespace {

// Reads at the handle's position, or at `at` leaving the position alone.
DosResult<uint32_t> read_bytes(HFILE file, void* buffer, uint32_t count, const uint32_t* at)
{
    // Stops at the count, at end of file (a zero read) or at an error. An error after some bytes
    // returns those bytes as a short count. An error before any byte fails, with EIO mapped to
    // ReadFault.
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    if (!reads(open->mode.access))
        return dos_fail(DosError::AccessDenied);
    auto* bytes = static_cast<uint8_t*>(buffer);
    auto& fs = file_system();
    uint32_t done = 0;
    while (done < count) {
        // The offset is widened before done is added, so it cannot wrap. For example, 0xFFFFFFF0 +
        // 0x20 reads at 0x100000010, not 0x10.
        auto got = at ? fs.read_at(open->fd, bytes + done, count - done, uint64_t { *at } + done)
                      : fs.read(open->fd, bytes + done, count - done);
        if (!got.ok()) {
            if (done > 0)
                break;
            return dos_fail(got.error == EIO ? DosError::ReadFault : dos_error_of_errno(got.error));
        }
        if (got.value == 0)
            break;
        done += static_cast<uint32_t>(got.value);
    }
    return done;
}

DosResult<uint32_t> write_bytes(HFILE file, const void* buffer, uint32_t count, const uint32_t* at)
{
    // Follows the same loop as read_bytes.
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    if (!writes(open->mode.access))
        return dos_fail(DosError::AccessDenied);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    auto& fs = file_system();
    uint32_t done = 0;
    while (done < count) {
        auto put = at ? fs.write_at(open->fd, bytes + done, count - done, uint64_t { *at } + done)
                      : fs.write(open->fd, bytes + done, count - done);
        // A full disk or an exhausted quota is not a failure. The bytes written so far, possibly
        // 0, are the result, and only the last DOS error records DiskFull.
        if (!put.ok() && (put.error == ENOSPC || put.error == EDQUOT)) {
            set_last_dos_error(DosError::DiskFull);
            break;
        }
        if (!put.ok()) {
            if (done > 0)
                break;
            return dos_fail(put.error == EIO ? DosError::WriteFault : dos_error_of_errno(put.error));
        }
        if (put.value == 0) {
            // A host that takes nothing without saying why has no room left.
            set_last_dos_error(DosError::DiskFull);
            break;
        }
        done += static_cast<uint32_t>(put.value);
    }
    return done;
}

} // namespace

DosResult<uint32_t> dos_read(HFILE file, void* buffer, uint32_t count)
{
    // A null offset means the handle's own position.
    return read_bytes(file, buffer, count, nullptr);
}

DosResult<uint32_t> dos_write(HFILE file, const void* buffer, uint32_t count)
{
    return write_bytes(file, buffer, count, nullptr);
}

DosResult<uint32_t> dos_read_at(HFILE file, uint32_t offset, void* buffer, uint32_t count)
{
    // Passes the address of the by-value parameter, which lives for the whole call.
    return read_bytes(file, buffer, count, &offset);
}

DosResult<uint32_t> dos_write_at(HFILE file, uint32_t offset, const void* buffer, uint32_t count)
{
    return write_bytes(file, buffer, count, &offset);
}

DosResult<uint32_t> dos_seek(HFILE file, int32_t offset, SeekOrigin origin)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    auto& fs = file_system();
    int64_t base = 0;
    // Current and End are found by seeking 0 bytes from that origin, which also reports the
    // position. Any origin other than the three defined gives InvalidFunction.
    if (origin == SeekOrigin::Current || origin == SeekOrigin::End) {
        auto at = fs.seek(open->fd, 0, origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END);
        if (!at.ok())
            return dos_fail(dos_error_of_errno(at.error));
        base = at.value;
    } else if (origin != SeekOrigin::Start) {
        return dos_fail(DosError::InvalidFunction);
    }
    // Computed in 64 bits, so range errors are caught before the handle moves. For example, at
    // position 5 an offset of -6 gives -1, which is NegativeSeek, and the position stays 5. In a
    // 10-byte file, End with -4 gives 6.
    int64_t target = base + offset;
    if (target < 0)
        return dos_fail(DosError::NegativeSeek);
    if (target > int64_t(UINT32_MAX))
        return dos_fail(DosError::InvalidParameter);
    auto moved = fs.seek(open->fd, target, SEEK_SET);
    if (!moved.ok())
        return dos_fail(dos_error_of_errno(moved.error));
    return static_cast<uint32_t>(moved.value);
}

DosResult<void> dos_commit(HFILE file)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    // EIO becomes WriteFault, as the data could not reach the disk.
    int error = file_system().sync(open->fd);
    if (error != 0)
        return dos_fail(error == EIO ? DosError::WriteFault : dos_error_of_errno(error));
    return {};
}

DosResult<void> dos_truncate(HFILE file)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    if (!writes(open->mode.access))
        return dos_fail(DosError::AccessDenied);
    auto& fs = file_system();
    // The current position is read by seeking 0 bytes from it, and the file is cut there. For
    // example, at position 5 in a 10-byte file the length becomes 5. A position past the end
    // extends the file.
    auto at = fs.seek(open->fd, 0, SEEK_CUR);
    if (!at.ok())
        return dos_fail(dos_error_of_errno(at.error));
    int error = fs.truncate(open->fd, static_cast<uint64_t>(at.value));
    if (error != 0)
        return dos_fail(dos_error_of_errno(error));
    return {};
}

DosResult<uint32_t> dos_file_length(HFILE file)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    auto size = file_system().size_fd(open->fd);
    if (!size.ok())
        return dos_fail(dos_error_of_errno(size.error));
    // A length above 4 GB - 1 is reported as 4 GB - 1.
    return size.value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size.value);
}

DosResult<DosDateTime> dos_get_file_date_time(HFILE file)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    auto status = file_system().stat_fd(open->fd);
    if (!status.ok())
        return dos_fail(dos_error_of_errno(status.error));
    return dos_date_time_of(status.value.modified);
}

DosResult<void> dos_set_file_date_time(HFILE file, DosDateTime when)
{
    FileTableEntry* open = find_open_file(file);
    if (!open)
        return dos_fail(DosError::InvalidHandle);
    // A negative result marks a packed date or time that names no real moment, such as 31
    // February.
    int64_t seconds = host_seconds_of(when);
    if (seconds < 0)
        return dos_fail(DosError::InvalidParameter);
    int error = file_system().set_modified_time(open->fd, seconds);
    if (error != 0)
        return dos_fail(dos_error_of_errno(error));
    return {};
}

// Counts the filled slots.
int open_file_count()
{
    int count = 0;
    for (const auto& file : g_files)
        count += file ? 1 : 0;
    return count;
}

FileTableEntry* find_open_file(HFILE file)
{
    // The range check comes before the array index. Reserved handles 0-4, negative handles and
    // anything above 255 all give null.
    if (file < kFirstFileHandle || file > kMaxFileHandle)
        return nullptr;
    return g_files[static_cast<size_t>(file)].get();
}

// Any handle counts, whatever its access or sharing mode.
bool is_open_in_this_process(uint64_t device, uint64_t inode)
{
    for (const auto& file : g_files) {
        if (file && file->device == device && file->inode == inode)
            return true;
    }
    return false;
}

} // namespace kernel
