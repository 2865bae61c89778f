// Extended file services: creating a file only when it is new, attributes, disk space, the program's
// home directory and the cardfile lock retry count.
#include "platform/kernel/dos_attributes.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/drives.h"
#include "routines/ext/extlib.h"
#include "routines/std/baslib.h"
#include "routines/std/library_frame.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstdint>

using kernel::DosError;

namespace {

// A byte count as a 2-billion number: a disk larger than that reports the largest such number rather
// than a value that wrapped around.
int32_t as_2_billion(uint64_t bytes) { return static_cast<int32_t>(std::min<uint64_t>(bytes, INT32_MAX)); }

// The system's code as a status, never one that reads as success.
uint8_t system_code(DosError error) { return static_cast<uint8_t>(std::max<uint16_t>(kernel::code_of(error), 2)); }

} // namespace

extern "C" {

void CREATE_NEW_DATA_FILE(const char* name, uint16_t attributes, int16_t* handle, uint8_t* status, HWND)
{
    auto created = name ? kernel::dos_create(name, static_cast<uint8_t>(attributes & 0xFF), kernel::CreateMode::New)
                        : kernel::DosResult<HFILE>(DosError::PathNotFound);
    if (created) {
        baslib::store_number(handle, created.value());
        baslib::store_status(status, 1);
        return;
    }
    switch (created.error()) {
    case DosError::PathNotFound: baslib::store_status(status, 2); break;
    case DosError::FileExists: baslib::store_status(status, 3); break;
    default: baslib::store_status(status, 4); break;
    }
}

void GET_FILE_ATTRIBUTES(const char* name, int16_t* attributes, uint8_t* status, HWND)
{
    auto got = name ? kernel::dos_get_attributes(name) : kernel::DosResult<uint8_t>(DosError::FileNotFound);
    baslib::store_number(attributes, got ? got.value() : 0);
    if (got)
        baslib::store_status(status, 1);
    else
        baslib::store_status(status, got.error() == DosError::AccessDenied ? 4 : system_code(got.error()));
}

void SET_FILE_ATTRIBUTES(const char* name, uint16_t attributes, uint8_t* status, HWND)
{
    // Programs give the archive bit as 0x08, the place the volume label has among the system's bits.
    auto bits = static_cast<uint8_t>(attributes & 0xFF);
    if (bits & kernel::kDosVolumeLabel)
        bits = static_cast<uint8_t>((bits & ~kernel::kDosVolumeLabel) | kernel::kDosArchive);
    auto set = name ? kernel::dos_set_attributes(name, bits) : kernel::DosResult<void>(DosError::FileNotFound);
    if (set)
        baslib::store_status(status, 1);
    else
        baslib::store_status(status, set.error() == DosError::AccessDenied ? 4 : system_code(set.error()));
}

void GET_DISK_SPACE_AVAILABLE(const char* drive, int32_t* total_bytes, int32_t* free_bytes, uint8_t* status, HWND)
{
    int number = drive ? kernel::drive_of_letter(drive[0]) : -1;
    auto space
        = number < 0 ? kernel::DosResult<kernel::DiskSpace>(DosError::InvalidDrive) : kernel::drive_space(number);
    if (!space) {
        baslib::store_status(status, 2);
        return;
    }
    if (total_bytes)
        *total_bytes = as_2_billion(space->total_bytes);
    if (free_bytes)
        *free_bytes = as_2_billion(space->free_bytes);
    baslib::store_status(status, 1);
}

void GET_HOME_DIRECTORY(uint16_t capacity, char* directory, HWND window)
{
    GET_FULL_PATH_NAME(capacity, directory, "", window);
}

void SET_CARDFILE_LOCK_RETRY(int16_t retries, int16_t* previous, HWND)
{
    // The run time counts attempts, programs count retries after the first attempt. At least one
    // attempt is always made.
    auto attempts = static_cast<uint16_t>(std::clamp<int32_t>(int32_t { retries } + 1, 1, 0xFFFF));
    uint16_t before = SET_LOCK_RETRY_COUNT(attempts);
    baslib::store_number(previous, static_cast<int32_t>(before) - 1);
}

} // extern "C"
