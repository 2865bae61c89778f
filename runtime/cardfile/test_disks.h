// File systems for the cardfile's tests that pass every call on to the host's and change what a few
// calls do: the pass-through base the tests' own disks build on (a disk that fills up, for one), and a
// disk whose program "dies" after a number of writes.
#pragma once

#include "platform/kernel/file_system.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace cardfile {

// Passes every call to the file system that was in force when it was made.
class PassThroughDisk : public kernel::FileSystem {
public:
    PassThroughDisk() : m_inner(kernel::file_system()) { }

    kernel::HostResult<int> open(const std::string& p, kernel::HostAccess a, kernel::HostCreate c, uint32_t m) override
    {
        return m_inner.open(p, a, c, m);
    }
    int close(int fd) override { return m_inner.close(fd); }
    kernel::HostResult<size_t> read(int fd, void* b, size_t n) override { return m_inner.read(fd, b, n); }
    kernel::HostResult<size_t> write(int fd, const void* b, size_t n) override { return m_inner.write(fd, b, n); }
    kernel::HostResult<int64_t> seek(int fd, int64_t o, int w) override { return m_inner.seek(fd, o, w); }
    int sync(int fd) override { return m_inner.sync(fd); }
    int truncate(int fd, uint64_t l) override { return m_inner.truncate(fd, l); }
    kernel::HostResult<kernel::HostStat> stat(const std::string& p) override { return m_inner.stat(p); }
    kernel::HostResult<kernel::HostStat> stat_fd(int fd) override { return m_inner.stat_fd(fd); }
    kernel::HostResult<uint64_t> size_fd(int fd) override { return m_inner.size_fd(fd); }
    int set_permissions(const std::string& p, uint32_t m) override { return m_inner.set_permissions(p, m); }
    int set_modified_time(int fd, int64_t s) override { return m_inner.set_modified_time(fd, s); }
    kernel::HostResult<std::vector<std::string>> list_directory(const std::string& p) override
    {
        return m_inner.list_directory(p);
    }
    int remove_file(const std::string& p) override { return m_inner.remove_file(p); }
    int rename(const std::string& f, const std::string& t, kernel::RenameMode m) override
    {
        return m_inner.rename(f, t, m);
    }
    int make_directory(const std::string& p) override { return m_inner.make_directory(p); }
    int remove_directory(const std::string& p) override { return m_inner.remove_directory(p); }
    kernel::HostResult<kernel::DiskSpace> disk_space(const std::string& p) override { return m_inner.disk_space(p); }
    kernel::HostResult<std::string> working_directory() override { return m_inner.working_directory(); }
    kernel::HostResult<uint8_t> read_attribute_tag(const std::string& p) override
    {
        return m_inner.read_attribute_tag(p);
    }
    int write_attribute_tag(const std::string& p, uint8_t a) override { return m_inner.write_attribute_tag(p, a); }
    int lock_range(int fd, uint64_t s, uint64_t l) override { return m_inner.lock_range(fd, s, l); }
    int unlock_range(int fd, uint64_t s, uint64_t l) override { return m_inner.unlock_range(fd, s, l); }
    int claim_share(int fd, const kernel::ShareClaim& c) override { return m_inner.claim_share(fd, c); }
    int admit_mapped_write(int fd, uint64_t o, uint64_t l) override { return m_inner.admit_mapped_write(fd, o, l); }
    bool overwrites_in_place(int fd) override { return m_inner.overwrites_in_place(fd); }
    kernel::HostResult<Identity> identity_fd(int fd) override { return m_inner.identity_fd(fd); }

protected:
    kernel::FileSystem& m_inner;
};

// The disk of a program that dies after `writes` writes: from then on nothing reaches the disk, no
// write, cut, removal, rename or flush. With `torn`, the write it dies in stores its first half. A write
// through a shared mapping counts as one write (it dies before it, whole); `mapped` false offers no
// mapping, so that the same changes can be stopped on the buffered path too.
class StoppingDisk final : public PassThroughDisk {
public:
    StoppingDisk(uint32_t writes, bool torn, bool mapped = true) : m_left(writes), m_torn(torn), m_mapped(mapped) { }

    bool stopped() const { return m_stopped; }
    // The program dies here, whatever its count of writes.
    void stop() { m_stopped = true; }

    kernel::HostResult<size_t> write(int fd, const void* b, size_t n) override
    {
        if (m_stopped)
            return kernel::HostResult<size_t>::failure(EIO);
        if (m_left == 0) {
            m_stopped = true;
            if (m_torn && n > 1)
                (void)m_inner.write(fd, b, n / 2);
            return kernel::HostResult<size_t>::failure(EIO);
        }
        --m_left;
        return m_inner.write(fd, b, n);
    }
    kernel::HostResult<int> open(const std::string& p, kernel::HostAccess a, kernel::HostCreate c, uint32_t m) override
    {
        if (m_stopped && c != kernel::HostCreate::OpenExisting)
            return kernel::HostResult<int>::failure(EIO);
        return m_inner.open(p, a, c, m);
    }
    int admit_mapped_write(int fd, uint64_t o, uint64_t l) override
    {
        if (!m_mapped)
            return ENOTSUP;
        if (m_stopped)
            return EIO;
        if (m_left == 0) {
            m_stopped = true;
            return EIO;
        }
        int answer = m_inner.admit_mapped_write(fd, o, l);
        if (answer == 0) {
            --m_left;
            ++m_mapped_writes;
        }
        return answer;
    }
    uint32_t mapped_writes() const { return m_mapped_writes; }
    int truncate(int fd, uint64_t l) override { return m_stopped ? EIO : m_inner.truncate(fd, l); }
    int sync(int fd) override { return m_stopped ? EIO : m_inner.sync(fd); }
    int remove_file(const std::string& p) override { return m_stopped ? EIO : m_inner.remove_file(p); }
    int rename(const std::string& f, const std::string& t, kernel::RenameMode m) override
    {
        return m_stopped ? EIO : m_inner.rename(f, t, m);
    }

private:
    uint32_t m_left;
    bool m_torn;
    bool m_mapped;
    bool m_stopped = false;
    uint32_t m_mapped_writes = 0;
};

} // namespace cardfile
