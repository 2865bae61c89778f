// A FileSystem for tests that passes every call to another one (the host's by default) and makes chosen
// calls fail as a sick disk or a busy network would: the disk fills after a number of bytes, the k-th
// read, lock or open fails. Install it with ScopedFileSystem for the length of a test.
#pragma once

#include "platform/kernel/file_system.h"

#include <cerrno>
#include <cstdint>
#include <optional>

namespace kernel {

// Calls number first, first + 1, ... first + count - 1 of one kind fail with error (calls are counted
// from 1 over the life of the wrapper, or since the plan was last set).
struct FaultTrigger {
    uint32_t first = 1;
    uint32_t count = 1;
    int error = EIO;

    bool fires_at(uint32_t call) const { return call >= first && call - first < count; }
};

struct FaultPlan {
    // After this many bytes have been written through the wrapper, the disk is full: the write that
    // crosses the limit stores only the bytes that fit and reports that short count; later writes store
    // nothing and fail with ENOSPC.
    std::optional<uint64_t> disk_full_after_bytes;
    std::optional<FaultTrigger> reads;
    std::optional<FaultTrigger> writes; // fails whole writes with the trigger's error, storing nothing
    std::optional<FaultTrigger> locks;  // byte-range locks (not unlocks); EAGAIN acts as a held lock
    std::optional<FaultTrigger> opens;
    std::optional<FaultTrigger> syncs;
};

class FaultFileSystem final : public FileSystem {
public:
    explicit FaultFileSystem(FileSystem* inner = nullptr);

    // Sets a new plan and starts all counters again.
    void set_plan(const FaultPlan& plan);
    const FaultPlan& plan() const { return m_plan; }

    uint64_t bytes_written() const { return m_bytes_written; }
    uint32_t read_calls() const { return m_reads; }
    uint32_t lock_calls() const { return m_locks; }
    uint32_t open_calls() const { return m_opens; }

    HostResult<int> open(const std::string& path, HostAccess access, HostCreate create, uint32_t permissions) override;
    int close(int fd) override;
    HostResult<size_t> read(int fd, void* buffer, size_t n) override;
    HostResult<size_t> write(int fd, const void* buffer, size_t n) override;
    HostResult<int64_t> seek(int fd, int64_t offset, int whence) override;
    int sync(int fd) override;
    int truncate(int fd, uint64_t length) override;

    HostResult<HostStat> stat(const std::string& path) override;
    HostResult<HostStat> stat_fd(int fd) override;
    HostResult<uint64_t> size_fd(int fd) override;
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

private:
    FileSystem& inner() { return m_inner ? *m_inner : file_system_below(); }
    static FileSystem& file_system_below();

    FileSystem* m_inner = nullptr;
    FaultPlan m_plan;
    uint64_t m_bytes_written = 0;
    uint32_t m_reads = 0;
    uint32_t m_writes = 0;
    uint32_t m_locks = 0;
    uint32_t m_opens = 0;
    uint32_t m_syncs = 0;
};

} // namespace kernel
