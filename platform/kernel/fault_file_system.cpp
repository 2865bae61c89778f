/*
 * Passes each FileSystem call to the wrapped one. Opens, reads, writes, locks and syncs are
 * counted, and a call is failed without being forwarded when the plan's trigger names its count.
 * Writes also spend a byte budget that makes the disk look full. read_at, write_at and sync_data
 * are left to the base class, which works through seek plus read or write and through sync here,
 * so they meet the plan too. admit_mapped_write keeps the base answer ENOTSUP, so callers fall
 * back to write().
 */
#include "platform/kernel/fault_file_system.h"

#include "platform/kernel/file_system_host.h"

#include <algorithm>

namespace kernel {

// A null inner is resolved to the host's file system at every call, through inner().
FaultFileSystem::FaultFileSystem(FileSystem* inner) : m_inner(inner) { }

// The wrapper always sits on a real file system; when none was named it is the host's (never the
// installed one, which is usually the wrapper itself).
FileSystem& FaultFileSystem::file_system_below() { return host_file_system(); }

void FaultFileSystem::set_plan(const FaultPlan& plan)
{
    m_plan = plan;
    // The byte budget counts from the moment the plan is set, like the call counts.
    m_bytes_written = 0;
    m_reads = m_writes = m_locks = m_opens = m_syncs = 0;
}

HostResult<int> FaultFileSystem::open(
    const std::string& path, HostAccess access, HostCreate create, uint32_t permissions)
{
    ++m_opens;
    // The call is counted before the check, so a failed call uses up its number: with first 2 and
    // count 1, only the second open fails.
    if (m_plan.opens && m_plan.opens->fires_at(m_opens))
        return HostResult<int>::failure(m_plan.opens->error);
    return inner().open(path, access, create, permissions);
}

int FaultFileSystem::close(int fd) { return inner().close(fd); }

HostResult<size_t> FaultFileSystem::read(int fd, void* buffer, size_t n)
{
    ++m_reads;
    if (m_plan.reads && m_plan.reads->fires_at(m_reads))
        return HostResult<size_t>::failure(m_plan.reads->error);
    return inner().read(fd, buffer, n);
}

HostResult<size_t> FaultFileSystem::write(int fd, const void* buffer, size_t n)
{
    ++m_writes;
    if (m_plan.writes && m_plan.writes->fires_at(m_writes))
        return HostResult<size_t>::failure(m_plan.writes->error);
    // The whole-write trigger has been checked first; from here only the byte budget can shorten
    // the write.
    size_t allowed = n;
    if (m_plan.disk_full_after_bytes) {
        // Room left before the disk is full. With a budget of 10, 6 bytes written and n of 8, room
        // is 4, so 4 bytes go to the inner write and the caller gets a short count.
        uint64_t room
            = *m_plan.disk_full_after_bytes > m_bytes_written ? *m_plan.disk_full_after_bytes - m_bytes_written : 0;
        // A zero-byte write with no room still goes through to the inner file system.
        if (room == 0 && n > 0)
            return HostResult<size_t>::failure(ENOSPC);
        allowed = static_cast<size_t>(std::min<uint64_t>(n, room));
    }
    auto put = inner().write(fd, buffer, allowed);
    // Only what the inner write reports as stored counts against the budget; a failed write spends
    // nothing.
    if (put.ok())
        m_bytes_written += put.value;
    return put;
}

HostResult<int64_t> FaultFileSystem::seek(int fd, int64_t offset, int whence)
{
    return inner().seek(fd, offset, whence);
}

int FaultFileSystem::sync(int fd)
{
    ++m_syncs;
    if (m_plan.syncs && m_plan.syncs->fires_at(m_syncs))
        return m_plan.syncs->error;
    return inner().sync(fd);
}

int FaultFileSystem::truncate(int fd, uint64_t length) { return inner().truncate(fd, length); }

HostResult<HostStat> FaultFileSystem::stat(const std::string& path) { return inner().stat(path); }

HostResult<HostStat> FaultFileSystem::stat_fd(int fd) { return inner().stat_fd(fd); }
HostResult<uint64_t> FaultFileSystem::size_fd(int fd) { return inner().size_fd(fd); }

int FaultFileSystem::set_permissions(const std::string& path, uint32_t mode)
{
    return inner().set_permissions(path, mode);
}

int FaultFileSystem::set_modified_time(int fd, int64_t seconds) { return inner().set_modified_time(fd, seconds); }

HostResult<std::vector<std::string>> FaultFileSystem::list_directory(const std::string& path)
{
    return inner().list_directory(path);
}

int FaultFileSystem::remove_file(const std::string& path) { return inner().remove_file(path); }

int FaultFileSystem::rename(const std::string& from, const std::string& to, RenameMode mode)
{
    return inner().rename(from, to, mode);
}

int FaultFileSystem::make_directory(const std::string& path) { return inner().make_directory(path); }

int FaultFileSystem::remove_directory(const std::string& path) { return inner().remove_directory(path); }

HostResult<DiskSpace> FaultFileSystem::disk_space(const std::string& path) { return inner().disk_space(path); }

HostResult<std::string> FaultFileSystem::working_directory() { return inner().working_directory(); }

HostResult<uint8_t> FaultFileSystem::read_attribute_tag(const std::string& path)
{
    return inner().read_attribute_tag(path);
}

int FaultFileSystem::write_attribute_tag(const std::string& path, uint8_t attributes)
{
    return inner().write_attribute_tag(path, attributes);
}

// Only locks are counted and failed; unlock_range forwards straight through, so a test can release
// a lock after injected failures.
int FaultFileSystem::lock_range(int fd, uint64_t start, uint64_t length)
{
    ++m_locks;
    if (m_plan.locks && m_plan.locks->fires_at(m_locks))
        return m_plan.locks->error;
    return inner().lock_range(fd, start, length);
}

int FaultFileSystem::unlock_range(int fd, uint64_t start, uint64_t length)
{
    return inner().unlock_range(fd, start, length);
}

int FaultFileSystem::claim_share(int fd, const ShareClaim& claim) { return inner().claim_share(fd, claim); }

} // namespace kernel
