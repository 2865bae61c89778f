// The host file system as the DOS file services see it: every call that reaches the operating system's
// files goes through one FileSystem, so that tests can put a fault-injecting wrapper (FaultFileSystem)
// between the DOS layer and the disk and watch a full disk, a failing read or a refused lock arrive.
//
// Paths here are host paths (already resolved from DOS paths); errors are host errno values. The DOS
// layer turns them into DOS error codes in one place (dos_error.h).
//
// One thread: the installed file system is changed and used from the program's thread only.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace kernel {

// A value or the errno of the host call that failed (0 when the value is good).
template<typename T>
struct HostResult {
    T value {};
    int error = 0;

    bool ok() const { return error == 0; }
    static HostResult failure(int code) { return HostResult { T {}, code }; }
};

struct HostStat {
    bool is_directory = false;
    bool is_regular = false;
    uint32_t mode = 0; // permission bits (st_mode & 07777)
    uint64_t size = 0;
    int64_t modified = 0; // seconds since the epoch
    uint64_t device = 0;
    uint64_t inode = 0;
};

struct DiskSpace {
    uint64_t free_bytes = 0; // available to an unprivileged user
    uint64_t total_bytes = 0;
    uint32_t block_size = 0;
};

enum class HostAccess : uint8_t { Read, Write, ReadWrite };
enum class HostCreate : uint8_t { OpenExisting, OpenOrCreate, CreateOrTruncate, CreateNew };
enum class RenameMode : uint8_t { Replace, NoReplace };

// What a handle asks of the other openers of its file (see claim_share).
struct ShareClaim {
    bool reads = false;
    bool writes = false;
    bool denies_read = false;
    bool denies_write = false;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens a host file. The descriptor is close-on-exec, so started programs inherit none of ours.
    virtual HostResult<int> open(const std::string& path, HostAccess access, HostCreate create, uint32_t permissions)
        = 0;
    virtual int close(int fd) = 0;
    // One read or write of at most n bytes; the count may be short (end of file, full disk).
    virtual HostResult<size_t> read(int fd, void* buffer, size_t n) = 0;
    virtual HostResult<size_t> write(int fd, const void* buffer, size_t n) = 0;
    // whence is SEEK_SET, SEEK_CUR or SEEK_END; the result is the new position.
    virtual HostResult<int64_t> seek(int fd, int64_t offset, int whence) = 0;
    // One read or write of at most n bytes at an offset. The host's own file system does it in one
    // call that leaves the position alone; any other (a test's disk) gets a seek and a read or write
    // through its own calls, so that what it does to reads and writes holds here too.
    virtual HostResult<size_t> read_at(int fd, void* buffer, size_t n, uint64_t offset);
    virtual HostResult<size_t> write_at(int fd, const void* buffer, size_t n, uint64_t offset);
    virtual int sync(int fd) = 0;
    // Writes the file's data through to the disk with what is needed to read it back (its size), not
    // its times: cheaper where the size did not change. A test's disk gets sync().
    virtual int sync_data(int fd) { return sync(fd); }
    virtual int truncate(int fd, uint64_t length) = 0;

    virtual HostResult<HostStat> stat(const std::string& path) = 0;
    virtual HostResult<HostStat> stat_fd(int fd) = 0;
    // The size of an open file alone. Asking for a file's times makes the host stamp the file's next
    // write with a finer time, which costs the disk an inode write on every write after it; a question
    // about the size alone does not.
    virtual HostResult<uint64_t> size_fd(int fd)
    {
        auto st = stat_fd(fd);
        return st.ok() ? HostResult<uint64_t> { st.value.size, 0 } : HostResult<uint64_t>::failure(st.error);
    }
    // The device and inode of an open file, which stay the same for as long as it is open.
    struct Identity {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
    virtual HostResult<Identity> identity_fd(int fd)
    {
        auto st = stat_fd(fd);
        return st.ok() ? HostResult<Identity> { { st.value.device, st.value.inode }, 0 }
                       : HostResult<Identity>::failure(st.error);
    }
    virtual int set_permissions(const std::string& path, uint32_t mode) = 0;
    virtual int set_modified_time(int fd, int64_t seconds) = 0;

    // The names in a directory, without "." and "..", in no particular order.
    virtual HostResult<std::vector<std::string>> list_directory(const std::string& path) = 0;
    virtual int remove_file(const std::string& path) = 0;
    virtual int rename(const std::string& from, const std::string& to, RenameMode mode) = 0;
    virtual int make_directory(const std::string& path) = 0;
    virtual int remove_directory(const std::string& path) = 0;
    virtual HostResult<DiskSpace> disk_space(const std::string& path) = 0;
    // The process's working directory, where the DOS drives start out when first used.
    virtual HostResult<std::string> working_directory() = 0;

    // The attribute byte kept beside a file for the bits the host has no place for (hidden, system,
    // archive). ENODATA when none was ever stored; ENOTSUP when the host file system cannot keep one.
    virtual HostResult<uint8_t> read_attribute_tag(const std::string& path) = 0;
    virtual int write_attribute_tag(const std::string& path, uint8_t attributes) = 0;

    // Exclusive byte-range lock or unlock on the open file description of fd, without waiting: EAGAIN
    // when another open description (of this or another process) holds an overlapping lock.
    virtual int lock_range(int fd, uint64_t start, uint64_t length) = 0;
    virtual int unlock_range(int fd, uint64_t start, uint64_t length) = 0;

    // Records what fd reads and writes and what it denies to others, and checks that against every
    // other open description that made a claim: EBUSY when the two do not go together, ENOTSUP when
    // the claim cannot be kept for fd (then only this process's own table protects the file). The claim
    // lasts until fd is closed.
    virtual int claim_share(int fd, const ShareClaim& claim) = 0;

    // Asked before a caller writes length bytes at offset of fd through its own shared memory mapping of
    // the file (moving bytes inside a large file at memory speed). 0: go ahead; ENOTSUP: this file system
    // offers no mapping for fd (a network share, a disk that watches every write), so the caller writes
    // with write(); any other errno: the write fails as a write() would have. A file system that counts or
    // stops writes counts the mapped write as one.
    virtual int admit_mapped_write(int /*fd*/, uint64_t /*offset*/, uint64_t /*length*/) { return ENOTSUP; }
    // Whether a store through fd's shared mapping into bytes the file already holds can never fail for
    // want of space: the file system writes such bytes where they are. Not so where every write takes
    // new blocks (copy-on-write file systems, or a copy sharing its blocks with another file): there a
    // full disk would end the writer through its mapping instead of failing a write.
    virtual bool overwrites_in_place(int /*fd*/) { return false; }
};

// The file system the DOS services use now: the host's, unless a test installed another.
FileSystem& file_system();
// Installs a file system (null puts the host's back) and returns the one that was installed before.
// The caller keeps ownership and must restore the previous one before destroying its own.
FileSystem* set_file_system(FileSystem* fs);

// Installs a file system for the life of a scope and restores the previous one after it.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs) : m_previous(set_file_system(&fs)) { }
    ~ScopedFileSystem() { set_file_system(m_previous); }
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* m_previous;
};

} // namespace kernel
