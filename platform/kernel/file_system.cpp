/*
 * Holds the installed file system pointer and the base read_at and write_at, which seek first and
 * then read or write through the same object.
 */
#include "platform/kernel/file_system.h"

#include "platform/kernel/file_system_host.h"

#include <cstdio>

namespace kernel {

namespace {

FileSystem* g_installed = nullptr;

} // namespace

HostResult<size_t> FileSystem::read_at(int fd, void* buffer, size_t n, uint64_t offset)
{
    // The seek moves the file position, unlike the host's pread; a failed seek returns its errno
    // without reading.
    auto at = seek(fd, static_cast<int64_t>(offset), SEEK_SET);
    if (!at.ok())
        return HostResult<size_t>::failure(at.error);
    return read(fd, buffer, n);
}

HostResult<size_t> FileSystem::write_at(int fd, const void* buffer, size_t n, uint64_t offset)
{
    auto at = seek(fd, static_cast<int64_t>(offset), SEEK_SET);
    if (!at.ok())
        return HostResult<size_t>::failure(at.error);
    return write(fd, buffer, n);
}

FileSystem& file_system() { return g_installed ? *g_installed : host_file_system(); }

FileSystem* set_file_system(FileSystem* fs)
{
    // When nothing was installed this returns the host's object rather than null, and restoring it
    // installs the host's object explicitly.
    FileSystem* previous = &file_system();
    g_installed = fs;
    return previous;
}

} // namespace kernel
