// File systems for the cardfile's tests that pass every call on to the host's and change what a few
// calls do: the pass-through base the tests' own disks build on (a disk that fills up, for one), and a
// disk whose program "dies" after a number of writes.
#pragma once

#include "platform/kernel/file_system.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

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

// The disk of a machine that loses power after `writes` writes: from then on nothing reaches the disk,
// as on a StoppingDisk. It remembers each file as its last flush left it (the files named at the start
// as they were then; a file the program creates exists empty until it is flushed; a removal or rename
// reaches the disk at once). lose_power() then leaves each file as the disk may have kept it: its last
// flushed bytes, with each 512-byte sector written since either as written or as flushed, and either
// size, as `take_written` picks. No mapped writes: every write passes here.
class PowerLossDisk final : public PassThroughDisk {
public:
    PowerLossDisk(uint32_t writes, const std::vector<std::string>& files) : m_left(writes)
    {
        for (const std::string& f : files)
            m_flushed[key(f)] = contents(f);
    }

    bool stopped() const { return m_stopped; }

    void lose_power(const std::function<bool()>& take_written)
    {
        for (auto& [path, flushed] : m_flushed) {
            auto now = contents(path);
            if (!flushed) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
                continue;
            }
            std::vector<uint8_t> kept = *flushed;
            if (now) {
                kept.resize(take_written() ? now->size() : flushed->size(), 0);
                for (size_t sector = 0; sector < kept.size(); sector += kSector) {
                    size_t end = std::min(kept.size(), sector + kSector);
                    bool differs = false;
                    for (size_t i = sector; i < end && !differs; ++i)
                        differs = (i < now->size() ? (*now)[i] : 0) != (i < flushed->size() ? (*flushed)[i] : 0);
                    if (differs && take_written())
                        for (size_t i = sector; i < end; ++i)
                            kept[i] = i < now->size() ? (*now)[i] : 0;
                }
            }
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(kept.data()), static_cast<std::streamsize>(kept.size()));
        }
    }

    kernel::HostResult<int> open(const std::string& p, kernel::HostAccess a, kernel::HostCreate c, uint32_t m) override
    {
        if (m_stopped && c != kernel::HostCreate::OpenExisting)
            return kernel::HostResult<int>::failure(EIO);
        bool existed = std::filesystem::exists(p);
        if (existed && !m_flushed.count(key(p)))
            m_flushed[key(p)] = contents(p);
        auto opened = m_inner.open(p, a, c, m);
        if (opened.ok()) {
            m_paths[opened.value] = key(p);
            if (!existed)
                m_flushed[key(p)] = std::vector<uint8_t> {};
        }
        return opened;
    }
    int close(int fd) override
    {
        m_paths.erase(fd);
        return m_inner.close(fd);
    }
    kernel::HostResult<size_t> write(int fd, const void* b, size_t n) override
    {
        if (m_stopped || m_left == 0) {
            m_stopped = true;
            return kernel::HostResult<size_t>::failure(EIO);
        }
        --m_left;
        return m_inner.write(fd, b, n);
    }
    int sync(int fd) override
    {
        // The host's own flush is not needed: this disk says what a power loss keeps.
        if (m_stopped)
            return EIO;
        if (auto it = m_paths.find(fd); it != m_paths.end())
            m_flushed[it->second] = contents(it->second);
        return 0;
    }
    int truncate(int fd, uint64_t l) override { return m_stopped ? EIO : m_inner.truncate(fd, l); }
    int remove_file(const std::string& p) override
    {
        if (m_stopped)
            return EIO;
        int result = m_inner.remove_file(p);
        if (result == 0)
            m_flushed[key(p)] = std::nullopt;
        return result;
    }
    int rename(const std::string& f, const std::string& t, kernel::RenameMode m) override
    {
        if (m_stopped)
            return EIO;
        int result = m_inner.rename(f, t, m);
        if (result == 0) {
            m_flushed[key(t)] = m_flushed.count(key(f)) ? m_flushed[key(f)] : contents(t);
            m_flushed[key(f)] = std::nullopt;
        }
        return result;
    }
    int admit_mapped_write(int, uint64_t, uint64_t) override { return ENOTSUP; }

private:
    static constexpr size_t kSector = 512;

    static std::string key(const std::string& path)
    {
        std::error_code ignored;
        return std::filesystem::weakly_canonical(path, ignored).string();
    }
    static std::optional<std::vector<uint8_t>> contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    uint32_t m_left;
    bool m_stopped = false;
    std::map<std::string, std::optional<std::vector<uint8_t>>> m_flushed;
    std::map<int, std::string> m_paths;
};

} // namespace cardfile
