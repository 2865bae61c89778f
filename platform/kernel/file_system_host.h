// The host implementation of FileSystem over POSIX calls.
//
// Byte-range locks are open-file-description locks (F_OFD_SETLK): they belong to one open of a file, not
// to the process, so two handles of one program exclude each other exactly as two programs do, and
// closing one handle never drops the locks of another.
//
// Sharing claims use the same kind of lock on marker bytes far beyond any offset a DOS file can reach
// (2^62 onwards, while DOS offsets stay below 2^32). Each open description takes a shared lock on the
// marker of every right it uses (reading, writing) and of every right it denies (deny read, deny
// write). A new claim first takes its own markers and then asks whether any other description holds a
// marker that conflicts (it denies what the new one uses, or uses what the new one denies); if so it
// drops its markers and is refused. Taking before testing means two racing openers can both be refused
// but never both admitted. The scheme is advisory: programs that do not use it are not held back.
#pragma once

#include "platform/kernel/file_system.h"

#include <mutex>
#include <unordered_map>

namespace kernel {

class HostFileSystem final : public FileSystem {
public:
    HostResult<int> open(const std::string& path, HostAccess access, HostCreate create, uint32_t permissions) override;
    int close(int fd) override;
    HostResult<size_t> read(int fd, void* buffer, size_t n) override;
    HostResult<size_t> write(int fd, const void* buffer, size_t n) override;
    HostResult<int64_t> seek(int fd, int64_t offset, int whence) override;
    int sync_data(int fd) override;
    HostResult<size_t> read_at(int fd, void* buffer, size_t n, uint64_t offset) override;
    HostResult<size_t> write_at(int fd, const void* buffer, size_t n, uint64_t offset) override;
    int sync(int fd) override;
    int truncate(int fd, uint64_t length) override;

    HostResult<HostStat> stat(const std::string& path) override;
    HostResult<HostStat> stat_fd(int fd) override;
    HostResult<uint64_t> size_fd(int fd) override;
    // Asked once per descriptor, without the file's times (see size_fd), and kept until it is closed.
    HostResult<Identity> identity_fd(int fd) override;
    int set_permissions(const std::string& path, uint32_t mode) override;
    int set_modified_time(int fd, int64_t seconds) override;

    HostResult<std::vector<std::string>> list_directory(const std::string& path) override;
    int remove_file(const std::string& path) override;
    int rename(const std::string& from, const std::string& to, RenameMode mode) override;
    int make_directory(const std::string& path) override;
    int remove_directory(const std::string& path) override;
    HostResult<DiskSpace> disk_space(const std::string& path) override;
    HostResult<std::string> working_directory() override;

    HostResult<uint8_t> read_attribute_tag(const std::string& path) override;
    int write_attribute_tag(const std::string& path, uint8_t attributes) override;

    int lock_range(int fd, uint64_t start, uint64_t length) override;
    int unlock_range(int fd, uint64_t start, uint64_t length) override;
    int claim_share(int fd, const ShareClaim& claim) override;
    // Mapped writes only on the local disk file systems, where a shared mapping and write() see one
    // page cache; never on a network share, whose pages other machines do not see.
    int admit_mapped_write(int fd, uint64_t offset, uint64_t length) override;
    // ext2-4 and tmpfs, which never share a file's blocks with another file.
    bool overwrites_in_place(int fd) override;

private:
    // The answer of admit_mapped_write and the identity for each descriptor asked about, until it is
    // closed: an open descriptor stays on its file and file system, and both are asked before every
    // move of a table.
    std::mutex m_admitted_lock;
    std::unordered_map<int, int> m_admitted;
    std::unordered_map<int, Identity> m_identities;
    std::unordered_map<int, bool> m_overwrites;
};

// The one host file system of the process.
HostFileSystem& host_file_system();

} // namespace kernel
