// COPY_A_FILE: a copy through one 65536-byte block of the run time's memory, keeping the source's time
// stamp, and leaving no partial target behind when it fails.
#include "platform/kernel/dos_directories.h"
#include "platform/kernel/dos_file_table.h"
#include "routines/ext/extlib.h"
#include "routines/std/data_files.h"
#include "routines/std/drive_map.h"
#include "routines/std/library_frame.h"
#include "runtime/tavlib.h"

#include <sys/stat.h>

using kernel::DosError;
using tav::Operation;
using tav::Status;

namespace {

constexpr uint32_t kBufferBytes = 65536;
constexpr uint32_t kReadBytes = 65535; // the most one read moves

// The open files and the block of a copy in progress, released on every path. A copy that did not
// finish removes its target.
bool same_file(HFILE open_file, const std::string& host_path)
{
    const kernel::FileTableEntry* entry = kernel::find_open_file(open_file);
    struct stat st { };
    return entry && ::stat(host_path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == entry->device
        && static_cast<uint64_t>(st.st_ino) == entry->inode;
}

class Copy {
public:
    ~Copy()
    {
        if (m_buffer)
            TAVDEALLOC(m_buffer);
        if (m_target > 0)
            (void)kernel::dos_close(m_target);
        if (m_source > 0)
            (void)kernel::dos_close(m_source);
        if (m_target_made && !m_done)
            (void)kernel::dos_delete_file(m_target_name);
    }

    Status run(const char* source, const char* target)
    {
        TRY(std::string source_host,
            baslib::host_path_in_drive_map(source, Operation::OpenFile, baslib::LinkUse::Target));
        TRY(std::string target_host,
            baslib::host_path_in_drive_map(target, Operation::CreateFile, baslib::LinkUse::Target));
        (void)source_host;
        auto opened = kernel::dos_open(source, { kernel::DosAccess::Read, kernel::DosShare::Compatibility });
        if (!opened)
            return Status::dos(Operation::OpenFile, source, opened.error());
        m_source = opened.value();
        // Creating the target would empty the source when both name one file; that file already is
        // its own copy, time stamp and all.
        if (same_file(m_source, target_host)) {
            m_done = true;
            return {};
        }
        auto created = kernel::dos_create(target, 0);
        if (!created)
            return Status::dos(Operation::CreateFile, target, created.error());
        m_target = created.value();
        m_target_made = true;
        m_target_name = target;
        m_buffer = TAVALLOC(kBufferBytes);
        if (m_buffer == nullptr)
            return Status::no_memory();
        TRY_STATUS(copy_bytes(source, target));
        auto when = kernel::dos_get_file_date_time(m_source);
        if (when)
            (void)kernel::dos_set_file_date_time(m_target, when.value());
        m_done = true;
        return {};
    }

private:
    Status copy_bytes(const char* source, const char* target)
    {
        for (;;) {
            auto read = kernel::dos_read(m_source, m_buffer, kReadBytes);
            if (!read)
                return Status::dos(Operation::ReadFile, source, read.error());
            uint32_t n = read.value();
            auto written = kernel::dos_write(m_target, m_buffer, n);
            if (!written || written.value() < n)
                return Status::dos(Operation::WriteFile, target, written ? DosError::DiskFull : written.error());
            if (n < kReadBytes)
                return {};
        }
    }

    HFILE m_source = 0;
    HFILE m_target = 0;
    bool m_target_made = false;
    bool m_done = false;
    const char* m_target_name = nullptr;
    void* m_buffer = nullptr;
};

// The status of a failed copy: the system's error code, with access denied told apart for the source
// (6) and the target (7).
uint8_t copy_status(const Status& status)
{
    if (status.ok())
        return 1;
    switch (status.operation()) {
    case Operation::Memory: return 8;
    case Operation::WriteFile: return 9;
    case Operation::CreateFile: return status.is(DosError::AccessDenied) ? 7 : baslib::dos_code(status);
    default: return status.is(DosError::AccessDenied) ? 6 : baslib::dos_code(status);
    }
}

} // namespace

extern "C" void COPY_A_FILE(const char* source, const char* target, uint8_t* status, HWND)
{
    if (source == nullptr || target == nullptr) {
        baslib::store_status(status, 2);
        return;
    }
    Copy copy;
    baslib::store_status(status, copy_status(copy.run(source, target)));
}
