/*
 * Implements FileSystem over Linux calls, returning errno values and retrying reads and writes
 * that a signal interrupts. Byte-range locks are open-file-description locks, so they belong to
 * the handle rather than the process. Sharing claims are shared locks on four marker bytes far
 * past any file data; a conflict is found by asking whether another description holds a marker.
 * Per-descriptor answers (mapped-write admission, identity, in-place overwrite) are cached under
 * one mutex and dropped at close, before the number can be reused.
 */
#include "platform/kernel/file_system_host.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kernel {

namespace {

// The extended attribute that keeps the DOS bits the host has no place for.
constexpr const char* kAttributeTag = "user.dravik.dosattrib";

// Marker bytes of the sharing claims, one byte each, far beyond the 32-bit offsets of DOS files.
constexpr off_t kShareMarkers = off_t(1) << 62;
// Offsets of the marker bytes from kShareMarkers, in the same order as the takes array in
// claim_share.
enum ShareMarker : int { ReadsMarker = 0, WritesMarker = 1, DeniesReadMarker = 2, DeniesWriteMarker = 3 };

// Keeps only the permission bits of st_mode and whole seconds of the modification time.
HostStat stat_of(const struct stat& st)
{
    HostStat out;
    out.is_directory = S_ISDIR(st.st_mode);
    out.is_regular = S_ISREG(st.st_mode);
    out.mode = static_cast<uint32_t>(st.st_mode & 07777);
    out.size = static_cast<uint64_t>(st.st_size);
    out.modified = static_cast<int64_t>(st.st_mtim.tv_sec);
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    return out;
}

int ofd_lock(int fd, short type, off_t start, off_t length)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return 0;
    // A held lock may come back as EACCES or EAGAIN; both become EAGAIN so callers test one code.
    // A length of 0 reaches to the end of the file and beyond, as fcntl defines it.
    return errno == EACCES ? EAGAIN : errno;
}

// Whether an open description other than fd's holds a lock on the marker byte.
bool marker_held_by_other(int fd, int marker)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareMarkers + marker;
    fl.l_len = 1;
    // Asking about a write lock reports any conflicting lock of another description; this
    // description's own locks never conflict. A failing query counts as not held.
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

} // namespace

HostResult<int> HostFileSystem::open(
    const std::string& path, HostAccess access, HostCreate create, uint32_t permissions)
{
    // The permissions argument only matters when the flags below include O_CREAT, and the process
    // umask still applies to it.
    int flags = O_CLOEXEC;
    switch (access) {
    case HostAccess::Read: flags |= O_RDONLY; break;
    case HostAccess::Write: flags |= O_WRONLY; break;
    case HostAccess::ReadWrite: flags |= O_RDWR; break;
    }
    switch (create) {
    case HostCreate::OpenExisting: break;
    case HostCreate::OpenOrCreate: flags |= O_CREAT; break;
    case HostCreate::CreateOrTruncate: flags |= O_CREAT | O_TRUNC; break;
    case HostCreate::CreateNew: flags |= O_CREAT | O_EXCL; break;
    }
    int fd = ::open(path.c_str(), flags, static_cast<mode_t>(permissions));
    if (fd < 0)
        return HostResult<int>::failure(errno);
    return { fd, 0 };
}

int HostFileSystem::close(int fd)
{
    {
        // The cached answers are keyed by descriptor number, which the next open may reuse once
        // the descriptor is closed, so they go first.
        std::lock_guard<std::mutex> hold(m_admitted_lock);
        m_admitted.erase(fd);
        m_identities.erase(fd);
        m_overwrites.erase(fd);
    }
    return ::close(fd) == 0 ? 0 : errno;
}

HostResult<size_t> HostFileSystem::read(int fd, void* buffer, size_t n)
{
    // Only one successful call is made, so a short count is returned as it is.
    for (;;) {
        ssize_t got = ::read(fd, buffer, n);
        if (got >= 0)
            return { static_cast<size_t>(got), 0 };
        if (errno != EINTR)
            return HostResult<size_t>::failure(errno);
    }
}

HostResult<size_t> HostFileSystem::write(int fd, const void* buffer, size_t n)
{
    for (;;) {
        ssize_t put = ::write(fd, buffer, n);
        if (put >= 0)
            return { static_cast<size_t>(put), 0 };
        if (errno != EINTR)
            return HostResult<size_t>::failure(errno);
    }
}

// pread and pwrite leave the file position alone, unlike the base class's seek then read.
HostResult<size_t> HostFileSystem::read_at(int fd, void* buffer, size_t n, uint64_t offset)
{
    for (;;) {
        ssize_t got = ::pread(fd, buffer, n, static_cast<off_t>(offset));
        if (got >= 0)
            return { static_cast<size_t>(got), 0 };
        if (errno != EINTR)
            return HostResult<size_t>::failure(errno);
    }
}

HostResult<size_t> HostFileSystem::write_at(int fd, const void* buffer, size_t n, uint64_t offset)
{
    for (;;) {
        ssize_t put = ::pwrite(fd, buffer, n, static_cast<off_t>(offset));
        if (put >= 0)
            return { static_cast<size_t>(put), 0 };
        if (errno != EINTR)
            return HostResult<size_t>::failure(errno);
    }
}

HostResult<int64_t> HostFileSystem::seek(int fd, int64_t offset, int whence)
{
    off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (at < 0)
        return HostResult<int64_t>::failure(errno);
    return { static_cast<int64_t>(at), 0 };
}

int HostFileSystem::sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int HostFileSystem::sync_data(int fd) { return ::fdatasync(fd) == 0 ? 0 : errno; }

int HostFileSystem::truncate(int fd, uint64_t length)
{
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

HostResult<HostStat> HostFileSystem::stat(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return HostResult<HostStat>::failure(errno);
    return { stat_of(st), 0 };
}

HostResult<HostStat> HostFileSystem::stat_fd(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return HostResult<HostStat>::failure(errno);
    return { stat_of(st), 0 };
}

HostResult<uint64_t> HostFileSystem::size_fd(int fd)
{
    struct statx about { };
    // An empty path with AT_EMPTY_PATH refers to fd itself; only the size is asked for.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_SIZE, &about) != 0)
        return HostResult<uint64_t>::failure(errno);
    return { about.stx_size, 0 };
}

HostResult<FileSystem::Identity> HostFileSystem::identity_fd(int fd)
{
    std::lock_guard<std::mutex> hold(m_admitted_lock);
    // The device and inode cannot change while fd stays open, so the first answer is kept until
    // close.
    if (auto known = m_identities.find(fd); known != m_identities.end())
        return { known->second, 0 };
    struct statx about { };
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &about) != 0)
        return HostResult<Identity>::failure(errno);
    // makedev joins the major and minor numbers into the same form as st_dev in stat_of, so the
    // two can be compared.
    Identity identity { makedev(about.stx_dev_major, about.stx_dev_minor), about.stx_ino };
    m_identities.emplace(fd, identity);
    return { identity, 0 };
}

int HostFileSystem::set_permissions(const std::string& path, uint32_t mode)
{
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int HostFileSystem::set_modified_time(int fd, int64_t seconds)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it was; only the modification time is set, to whole
    // seconds.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

HostResult<std::vector<std::string>> HostFileSystem::list_directory(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return HostResult<std::vector<std::string>>::failure(errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on error, so only a changed errno tells them apart.
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    // errno is read before closedir, which may change it.
    int error = errno;
    ::closedir(dir);
    if (error != 0)
        return HostResult<std::vector<std::string>>::failure(error);
    return { std::move(names), 0 };
}

int HostFileSystem::remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int HostFileSystem::rename(const std::string& from, const std::string& to, RenameMode mode)
{
    if (mode == RenameMode::NoReplace) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        // EINVAL or ENOSYS means the flag is not supported here; any other error, EEXIST included,
        // is final.
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // This file system cannot refuse to replace by itself: check first, which leaves a short window
        // in which another program could create the target.
        struct stat st;
        // lstat counts a target that is a dangling symbolic link as existing.
        if (::lstat(to.c_str(), &st) == 0)
            return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int HostFileSystem::make_directory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int HostFileSystem::remove_directory(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }

HostResult<DiskSpace> HostFileSystem::disk_space(const std::string& path)
{
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0)
        return HostResult<DiskSpace>::failure(errno);
    DiskSpace space;
    // Uses the blocks available to an unprivileged user: 1000 blocks of 4096 bytes give 4096000
    // free bytes.
    space.free_bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    space.total_bytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    space.block_size = static_cast<uint32_t>(vfs.f_frsize);
    return { space, 0 };
}

HostResult<std::string> HostFileSystem::working_directory()
{
    // Starts at 256 bytes and doubles on ERANGE, so a 300-character path fails at 256 and fits at
    // 512.
    std::string path(256, '\0');
    for (;;) {
        if (::getcwd(path.data(), path.size())) {
            // The buffer is cut back to the length getcwd wrote.
            path.resize(std::char_traits<char>::length(path.c_str()));
            return { std::move(path), 0 };
        }
        if (errno != ERANGE)
            return HostResult<std::string>::failure(errno);
        path.resize(path.size() * 2);
    }
}

HostResult<uint8_t> HostFileSystem::read_attribute_tag(const std::string& path)
{
    uint8_t value = 0;
    // A one-byte buffer: a longer stored value fails with ERANGE from getxattr.
    ssize_t got = ::getxattr(path.c_str(), kAttributeTag, &value, 1);
    if (got == 1)
        return { value, 0 };
    if (got < 0)
        return HostResult<uint8_t>::failure(errno == ENOTSUP ? ENOTSUP : errno);
    // An empty stored value is reported the same way as no value at all.
    return HostResult<uint8_t>::failure(ENODATA);
}

int HostFileSystem::write_attribute_tag(const std::string& path, uint8_t attributes)
{
    // Flags of 0 create the attribute or replace it.
    return ::setxattr(path.c_str(), kAttributeTag, &attributes, 1, 0) == 0 ? 0 : errno;
}

int HostFileSystem::lock_range(int fd, uint64_t start, uint64_t length)
{
    int error = ofd_lock(fd, F_WRLCK, static_cast<off_t>(start), static_cast<off_t>(length));
    // A handle opened for reading only cannot hold an exclusive lock on the host; a shared one still
    // keeps out every exclusive lock of the other handles, which is what DOS programs lock against.
    if (error == EBADF)
        error = ofd_lock(fd, F_RDLCK, static_cast<off_t>(start), static_cast<off_t>(length));
    return error;
}

int HostFileSystem::unlock_range(int fd, uint64_t start, uint64_t length)
{
    return ofd_lock(fd, F_UNLCK, static_cast<off_t>(start), static_cast<off_t>(length));
}

int HostFileSystem::claim_share(int fd, const ShareClaim& claim)
{
    // Each true field becomes a shared lock on its own marker byte. Shared locks of different
    // descriptions coexist, so claims record themselves without blocking each other.
    const bool takes[4] = { claim.reads, claim.writes, claim.denies_read, claim.denies_write };
    for (int marker = 0; marker < 4; ++marker) {
        if (!takes[marker])
            continue;
        int error = ofd_lock(fd, F_RDLCK, kShareMarkers + marker, 1);
        if (error != 0) {
            // Releases every marker of this description, so a claim that failed halfway leaves
            // none behind.
            ofd_lock(fd, F_UNLCK, kShareMarkers, 4);
            // A descriptor that cannot take shared locks (opened for writing only, or a file system
            // without them) cannot take part; the caller relies on its own table then.
            return error == EAGAIN ? EBUSY : ENOTSUP;
        }
    }
    // Each claim is checked against its opposite. For example, a handle claiming reads and denying
    // writes holds markers 0 and 3; a later handle claiming writes takes marker 1, finds marker 3
    // held by another description and fails with EBUSY.
    bool conflict = (claim.reads && marker_held_by_other(fd, DeniesReadMarker))
        || (claim.writes && marker_held_by_other(fd, DeniesWriteMarker))
        || (claim.denies_read && marker_held_by_other(fd, ReadsMarker))
        || (claim.denies_write && marker_held_by_other(fd, WritesMarker));
    // The markers are taken before the check, so of two claims made at once the later check sees
    // the earlier locks.
    if (conflict) {
        ofd_lock(fd, F_UNLCK, kShareMarkers, 4);
        return EBUSY;
    }
    return 0;
}

namespace {

int mapped_write_answer(int fd)
{
    struct statfs about { };
    // When the file system cannot be identified, the caller writes with write().
    if (::fstatfs(fd, &about) != 0)
        return ENOTSUP;
    switch (static_cast<uint64_t>(about.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
    case 0x794C7630: // overlay
        return 0;
    // Any other file system, network shares included, gets no mapping.
    default: return ENOTSUP;
    }
}

} // namespace

int HostFileSystem::admit_mapped_write(int fd, uint64_t /*offset*/, uint64_t /*length*/)
{
    // The answer depends only on the file system under fd, so offset and length are ignored and
    // the first answer is kept until close.
    std::lock_guard<std::mutex> hold(m_admitted_lock);
    auto known = m_admitted.find(fd);
    if (known != m_admitted.end())
        return known->second;
    int answer = mapped_write_answer(fd);
    m_admitted.emplace(fd, answer);
    return answer;
}

bool HostFileSystem::overwrites_in_place(int fd)
{
    std::lock_guard<std::mutex> hold(m_admitted_lock);
    if (auto known = m_overwrites.find(fd); known != m_overwrites.end())
        return known->second;
    struct statfs about { };
    // True only for the two values marked ext2 to ext4 and tmpfs above; a failing fstatfs gives
    // false.
    bool answer = ::fstatfs(fd, &about) == 0
        && (static_cast<uint64_t>(about.f_type) == 0xEF53 || static_cast<uint64_t>(about.f_type) == 0x01021994);
    m_overwrites.emplace(fd, answer);
    return answer;
}

HostFileSystem& host_file_system()
{
    // Built on first use, which C++ makes safe across threads, and kept until the program exits.
    static HostFileSystem host;
    return host;
}

} // namespace kernel
