// Data files: opening, creating, closing, raw reads and writes, moving the position and filling.
#include "routines/std/data_files.h"
#include "routines/std/baslib.h"
#include "routines/std/library_frame.h"

#include <algorithm>
#include <vector>

using kernel::DosError;
using tav::Operation;
using tav::Status;

namespace baslib {

tav::Result<HFILE> data_file(const int16_t* handle)
{
    // The status names ReadFile even when a write, seek or close asked. The routines below decide
    // only by the DosError or by success.
    if (handle == nullptr || *handle == 0)
        return Status::dos(Operation::ReadFile, nullptr, DosError::InvalidHandle);
    return static_cast<HFILE>(*handle);
}

tav::Result<uint32_t> read_file(HFILE file, void* buffer, uint32_t count)
{
    // The value is the count of bytes actually moved, so a short read is still a success here;
    // READ_DATA_FILE compares it with the count it asked for.
    auto r = kernel::dos_read(file, buffer, count);
    if (!r)
        return Status::dos(Operation::ReadFile, nullptr, r.error());
    return r.value();
}

tav::Result<uint32_t> write_file(HFILE file, const void* buffer, uint32_t count)
{
    auto r = kernel::dos_write(file, buffer, count);
    if (!r)
        return Status::dos(Operation::WriteFile, nullptr, r.error());
    return r.value();
}

tav::Result<uint32_t> seek_file(HFILE file, int32_t offset, kernel::SeekOrigin origin)
{
    auto r = kernel::dos_seek(file, offset, origin);
    if (!r)
        return Status::dos(Operation::SeekFile, nullptr, r.error());
    return r.value();
}

tav::Result<kernel::DosAccess> access_of_mode(int32_t mode)
{
    // Modes 1, 2 and 3 become access values 0, 1 and 2 by subtracting one. A mode of 0, 4 or a
    // negative one fails with InvalidAccess before any open.
    if (mode < 1 || mode > 3)
        return Status::dos(Operation::Argument, nullptr, DosError::InvalidAccess);
    return static_cast<kernel::DosAccess>(mode - 1);
}

} // namespace baslib

namespace {

tav::Result<HFILE> open_data_file(const char* name, int16_t mode)
{
    TRY(kernel::DosAccess access, baslib::access_of_mode(mode));
    auto opened = kernel::dos_open(name, { access, kernel::DosShare::DenyNone });
    if (!opened)
        return Status::dos(Operation::OpenFile, name, opened.error());
    return opened.value();
}

tav::Result<uint32_t> read_data(const int16_t* handle, int16_t count, void* buffer, int16_t buffer_size)
{
    TRY(HFILE file, baslib::data_file(handle));
    // The read is capped at the buffer size, and a negative count or size gives 0. Count 100 with
    // size 40 reads 40, and count -5 reads nothing. A null buffer is refused only when bytes would
    // be read.
    int16_t wanted = std::max<int16_t>(0, std::min(count, buffer_size));
    if (wanted > 0 && buffer == nullptr)
        return Status::dos(Operation::ReadFile, nullptr, DosError::InvalidParameter);
    return baslib::read_file(file, buffer, static_cast<uint32_t>(wanted));
}

} // namespace

extern "C" {

void OPEN_DATA_FILE(const char* name, int16_t* handle, int16_t mode, uint8_t* status, HWND)
{
    auto opened = open_data_file(name, mode);
    if (opened) {
        baslib::store_number(handle, opened.value());
        baslib::store_status(status, 1);
        return;
    }
    // Access denied and a sharing violation both report 3, and too many open files reports 4.
    // Every other failure, an invalid mode included, reports 2.
    switch (opened.status().error()) {
    case DosError::AccessDenied:
    case DosError::SharingViolation: baslib::store_status(status, 3); break;
    case DosError::TooManyOpenFiles: baslib::store_status(status, 4); break;
    default: baslib::store_status(status, 2); break;
    }
}

void CREATE_DATA_FILE(const char* name, uint16_t attributes, int16_t* handle, uint8_t* status, HWND)
{
    auto created = kernel::dos_create(name, static_cast<uint8_t>(attributes & 0xFF));
    if (created) {
        baslib::store_number(handle, created.value());
        baslib::store_status(status, 1);
        return;
    }
    // The system's code less one (3 path not found gives 2); never a value that reads as success.
    int code = kernel::code_of(created.error()) - 1;
    baslib::store_status(status, static_cast<uint8_t>(std::clamp(code, 2, 255)));
}

void CLOSE_DATA_FILE(int16_t* handle, uint8_t* status, HWND)
{
    auto file = baslib::data_file(handle);
    // A null or 0 handle reports 2 without calling dos_close, the same status as a close that
    // failed.
    baslib::store_status(status, file && kernel::dos_close(file.value()) ? 1 : 2);
}

void READ_DATA_FILE(
    int16_t* handle, int16_t count, void* buffer, int16_t buffer_size, uint8_t* status, int16_t* bytes_read, HWND)
{
    auto read = read_data(handle, count, buffer, buffer_size);
    if (!read) {
        baslib::store_number(bytes_read, 0);
        // Every failure stores 0 bytes read. Access denied gives 4, and any other error, a bad
        // handle or a null buffer included, gives 3.
        baslib::store_status(status, read.status().is(DosError::AccessDenied) ? 4 : 3);
        return;
    }
    // Recomputed as in read_data, so a read shorter than asked, such as one reaching the end of
    // the file, reports 2 with the bytes it did read. Count 100, size 40 and 40 bytes read gives
    // 1.
    int16_t wanted = std::max<int16_t>(0, std::min(count, buffer_size));
    baslib::store_number(bytes_read, static_cast<int32_t>(read.value()));
    baslib::store_status(status, read.value() == static_cast<uint32_t>(wanted) ? 1 : 2);
}

void WRITE_DATA_FILE(int16_t* handle, const void* buffer, int16_t count, uint8_t* status, int16_t* bytes_written, HWND)
{
    auto written = [&]() -> tav::Result<uint32_t> {
        TRY(HFILE file, baslib::data_file(handle));
        if (count > 0 && buffer == nullptr)
            return Status::dos(Operation::WriteFile, nullptr, DosError::InvalidParameter);
        // A negative count writes zero bytes rather than being converted to a huge unsigned count.
        return baslib::write_file(file, buffer, static_cast<uint32_t>(std::max<int16_t>(count, 0)));
    }();
    if (written) {
        baslib::store_number(bytes_written, static_cast<int32_t>(written.value()));
        baslib::store_status(status, 1);
        return;
    }
    baslib::store_number(bytes_written, 0);
    switch (written.status().error()) {
    case DosError::InvalidHandle: baslib::store_status(status, 3); break;
    case DosError::AccessDenied: baslib::store_status(status, 4); break;
    default: baslib::store_status(status, 2); break;
    }
}

void MOVE_FILE_POSITION(int16_t* handle, int32_t offset, int16_t method, int32_t* position, uint8_t* status, HWND)
{
    auto moved = [&]() -> tav::Result<uint32_t> {
        TRY(HFILE file, baslib::data_file(handle));
        // Methods 1 to 3 become origins 0 to 2 by subtracting one; any other method fails as
        // InvalidFunction without seeking.
        if (method < 1 || method > 3)
            return Status::dos(Operation::SeekFile, nullptr, DosError::InvalidFunction);
        return baslib::seek_file(file, offset, static_cast<kernel::SeekOrigin>(method - 1));
    }();
    // position is optional; when given, it gets the new offset, or 0 on any failure.
    if (position)
        *position = moved ? static_cast<int32_t>(moved.value()) : 0;
    baslib::store_status(status, moved ? 1 : 2);
}

void FILL_FILE_WITH_VALUE(int16_t* handle, int16_t count, uint16_t value, HWND)
{
    auto file = baslib::data_file(handle);
    // With no file or no positive count nothing is written, and this routine has no status to
    // report either way.
    if (!file || count <= 0)
        return;
    // count copies of the low byte of value go out in one write whose result is dropped; value
    // 0x1234 with count 3 writes the bytes 34 34 34 hex.
    std::vector<uint8_t> block(static_cast<size_t>(count), static_cast<uint8_t>(value & 0xFF));
    (void)baslib::write_file(file.value(), block.data(), static_cast<uint32_t>(block.size()));
}

} // extern "C"
