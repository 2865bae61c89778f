/*
 * Provides the Windows-style file calls on top of the kernel's DOS file services. Each call checks
 * its arguments, makes one DOS service call, and turns a failed DosResult into HFILE_ERROR or
 * 0xFFFF, while the failing call records the DOS code as the last error. OpenFile also fills an
 * OFSTRUCT with the full path, the error code and the file's packed date and time.
 */
#include "platform/kernel/dos_file_api.h"

#include "platform/kernel/dos_directories.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/dos_path.h"

#include <cstring>
#include <string>

using namespace kernel;

HFILE _lopen(const char* path, int16_t mode)
{
    auto open_mode = open_mode_of_byte(static_cast<uint16_t>(mode));
    if (!open_mode)
        return HFILE_ERROR;
    auto file = dos_open(path, *open_mode);
    return file ? *file : HFILE_ERROR;
}

HFILE _lcreat(const char* path, int16_t attribute)
{
    // The attribute must fit in one byte; for example, 0x100 and -1 are both refused.
    if (attribute < 0 || attribute > 0xFF) {
        dos_fail(DosError::InvalidParameter);
        return HFILE_ERROR;
    }
    auto file = dos_create(path, static_cast<uint8_t>(attribute));
    return file ? *file : HFILE_ERROR;
}

// Success gives 0.
HFILE _lclose(HFILE file) { return dos_close(file) ? 0 : HFILE_ERROR; }

UINT _lread(HFILE file, void* buffer, UINT count)
{
    auto done = dos_read(file, buffer, count);
    // Failure reads as 0xFFFF, so the caller cannot tell it from a count of that size.
    return done ? static_cast<UINT>(*done) : static_cast<UINT>(0xFFFF);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count)
{
    auto done = dos_write(file, buffer, count);
    return done ? static_cast<UINT>(*done) : static_cast<UINT>(0xFFFF);
}

int32_t _hread(HFILE file, void* buffer, int32_t count)
{
    // A negative count is refused before the cast to uint32_t, which would turn -1 into
    // 4294967295.
    if (count < 0) {
        dos_fail(DosError::InvalidParameter);
        return HFILE_ERROR;
    }
    auto done = dos_read(file, buffer, static_cast<uint32_t>(count));
    return done ? static_cast<int32_t>(*done) : HFILE_ERROR;
}

int32_t _hwrite(HFILE file, const void* buffer, int32_t count)
{
    if (count < 0) {
        dos_fail(DosError::InvalidParameter);
        return HFILE_ERROR;
    }
    auto done = dos_write(file, buffer, static_cast<uint32_t>(count));
    return done ? static_cast<int32_t>(*done) : HFILE_ERROR;
}

int32_t _llseek(HFILE file, int32_t offset, int16_t origin)
{
    // Only FILE_BEGIN to FILE_END pass, and the value goes to SeekOrigin unchanged.
    if (origin < FILE_BEGIN || origin > FILE_END) {
        dos_fail(DosError::InvalidFunction);
        return HFILE_ERROR;
    }
    auto at = dos_seek(file, offset, static_cast<SeekOrigin>(origin));
    // Positions past 2 GB cannot be told from the error in a signed result; DOS files stay far below.
    return at ? static_cast<int32_t>(*at) : HFILE_ERROR;
}

HFILE OpenFile(const char* path, OFSTRUCT* record, UINT style)
{
    if (!record) {
        dos_fail(DosError::InvalidParameter);
        return HFILE_ERROR;
    }
    // With OF_REOPEN the name comes from the record. It is read only up to OFS_MAXPATHNAME
    // characters, because the stored path need not end in a zero.
    std::string name = (style & OF_REOPEN)
        ? std::string(record->szPathName, strnlen(record->szPathName, OFS_MAXPATHNAME))
        : std::string(path ? path : "");
    // These fields are set before any failure, so the caller sees them whether the call fails or
    // not.
    record->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT));
    record->fFixedDisk = 1;
    record->nErrCode = 0;
    // Stores the DOS code in the record for the caller to read, then returns HFILE_ERROR.
    auto finish = [&](DosError error) -> HFILE {
        record->nErrCode = code_of(error);
        return HFILE_ERROR;
    };

    auto full = full_dos_path(name.c_str());
    if (!full)
        return finish(full.error());
    // Longer paths are cut to OFS_MAXPATHNAME - 1 characters, followed by a terminator.
    std::strncpy(record->szPathName, full->c_str(), OFS_MAXPATHNAME - 1);
    record->szPathName[OFS_MAXPATHNAME - 1] = 0;
    // OF_PARSE only fills in the full path and touches no file.
    if (style & OF_PARSE)
        return 0;
    // A successful delete returns 1.
    if (style & OF_DELETE) {
        auto deleted = dos_delete_file(name.c_str());
        return deleted ? 1 : finish(deleted.error());
    }

    DosResult<HFILE> file = DosError::InvalidFunction;
    if (style & OF_CREATE) {
        file = dos_create(name.c_str(), 0);
    } else {
        // The low byte of style is the DOS open-mode byte.
        auto mode = open_mode_of_byte(static_cast<uint16_t>(style & 0x00FF));
        if (!mode)
            return finish(mode.error());
        file = dos_open(name.c_str(), *mode);
    }
    if (!file)
        return finish(file.error());
    // The date and time go into reserved[0] to reserved[3] low byte first: date low, date high,
    // time low, time high. If the read fails, they are left as they were.
    if (auto when = dos_get_file_date_time(*file)) {
        record->reserved[0] = LOBYTE(when->date);
        record->reserved[1] = HIBYTE(when->date);
        record->reserved[2] = LOBYTE(when->time);
        record->reserved[3] = HIBYTE(when->time);
    }
    // OF_EXIST only checks that the file opens: it is closed again, the result of the close is
    // ignored, and the handle's number is still returned.
    if (style & OF_EXIST) {
        (void)dos_close(*file);
        return *file;
    }
    return *file;
}
