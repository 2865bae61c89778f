// Data files by value and by range: variables of fixed-size types read and written whole, and byte
// ranges locked and unlocked.
#include "platform/kernel/byte_range_locks.h"
#include "routines/ext/extlib.h"
#include "routines/std/data_files.h"
#include "routines/std/library_frame.h"

#include <cstring>

using kernel::DosError;
using tav::Operation;
using tav::Status;

namespace {

// The bytes of a variable of each type code; 0 for a type that has no fixed width.
uint32_t width_of(uint16_t type_word)
{
    switch (type_word & 0xFF) {
    case 11: return 1;  // check box
    case 5: return 2;   // 32767 number
    case 4: return 4;   // 2-billion number
    case 6: return 8;   // decimal
    case 10: return 8;  // 8-byte value
    case 13: return 25; // link value
    case 38: return 48; // colour value
    case 12: return 88; // card link
    case 9: return 112; // 112-byte value
    default: return 0;
    }
}

enum class Direction : uint8_t { Read, Write };

Status transfer_variable(const int16_t* handle, uint16_t type_word, void* variable, Direction direction)
{
    uint32_t width = width_of(type_word);
    if (width == 0 || variable == nullptr)
        return Status::dos(Operation::Argument, nullptr, DosError::InvalidData);
    TRY(HFILE file, baslib::data_file(handle));
    auto moved = direction == Direction::Read ? baslib::read_file(file, variable, width)
                                              : baslib::write_file(file, variable, width);
    if (!moved)
        return moved.status();
    if (moved.value() < width)
        return Status::dos(direction == Direction::Read ? Operation::ReadFile : Operation::WriteFile, nullptr,
            direction == Direction::Read ? DosError::ReadFault : DosError::DiskFull);
    return {};
}

// One mapping for reading and writing: 2 short, 3 access denied, 4 invalid handle, 5 unknown type, and
// the system's code less two for the rest. The low codes a transfer cannot give (a handle's read or
// write fails with 5 or 6) would land on the routine's own values, so they count as a bad handle.
uint8_t variable_status(const Status& status)
{
    if (status.ok())
        return 1;
    if (status.operation() == Operation::Argument)
        return 5;
    switch (status.error()) {
    case DosError::ReadFault:
    case DosError::DiskFull: return 2;
    case DosError::AccessDenied: return 3;
    case DosError::InvalidHandle: return 4;
    default: return static_cast<uint8_t>(status.code() >= 8 ? status.code() - 2 : 4);
    }
}

void variable_routine(int16_t* handle, uint16_t type_word, void* variable, uint8_t* status, Direction direction)
{
    Status result = transfer_variable(handle, type_word, variable, direction);
    if (!result.ok() && result.operation() != Operation::Argument && variable != nullptr) {
        uint16_t zero = 0; // a failed transfer leaves the variable's first word 0
        memcpy(variable, &zero, width_of(type_word) >= 2 ? 2 : 1);
    }
    baslib::store_status(status, variable_status(result));
}

Status lock_range(const int16_t* handle, const int32_t* length, const int32_t* start, bool lock)
{
    TRY(HFILE file, baslib::data_file(handle));
    auto offset = static_cast<uint32_t>(start ? *start : 0);
    auto bytes = static_cast<uint32_t>(length ? *length : 0);
    auto done = lock ? kernel::dos_lock(file, offset, bytes) : kernel::dos_unlock(file, offset, bytes);
    return done ? Status() : Status::dos(lock ? Operation::Lock : Operation::Unlock, nullptr, done.error());
}

} // namespace

extern "C" {

void READ_FILE_VARIABLE(int16_t* handle, uint16_t type_word, void* variable, uint8_t* status, HWND)
{
    variable_routine(handle, type_word, variable, status, Direction::Read);
}

void WRITE_FILE_VARIABLE(int16_t* handle, uint16_t type_word, void* variable, uint8_t* status, HWND)
{
    variable_routine(handle, type_word, variable, status, Direction::Write);
}

void LOCK_A_DATA_FILE(int16_t* handle, const int32_t* length, const int32_t* start, uint8_t* status, HWND)
{
    Status locked = lock_range(handle, length, start, true);
    if (locked.ok())
        baslib::store_status(status, 1);
    else if (locked.is(DosError::LockViolation) || locked.is(DosError::SharingViolation))
        baslib::store_status(status, 2);
    else if (locked.is(DosError::InvalidHandle))
        baslib::store_status(status, 3);
    else
        baslib::store_status(status, 4);
}

void UNLOCK_A_DATA_FILE(int16_t* handle, const int32_t* length, const int32_t* start, uint8_t* status, HWND)
{
    Status unlocked = lock_range(handle, length, start, false);
    if (unlocked.ok())
        baslib::store_status(status, 1);
    else
        baslib::store_status(status, unlocked.is(DosError::InvalidHandle) ? 3 : 2);
}

} // extern "C"
