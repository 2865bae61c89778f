#include "platform/kernel/file_system.h"

#include "platform/kernel/file_system_host.h"

namespace kernel {

namespace {

FileSystem* g_installed = nullptr;

} // namespace

FileSystem& file_system() { return g_installed ? *g_installed : host_file_system(); }

FileSystem* set_file_system(FileSystem* fs)
{
    FileSystem* previous = &file_system();
    g_installed = fs;
    return previous;
}

} // namespace kernel
