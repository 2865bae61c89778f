// Files: deleting and renaming, their time stamps, finding them by pattern and completing their names.
#include "platform/kernel/dos_date_time.h"
#include "platform/kernel/dos_directories.h"
#include "platform/kernel/dos_file_table.h"
#include "routines/std/baslib.h"
#include "routines/std/data_files.h"
#include "routines/std/drive_map.h"
#include "routines/std/library_frame.h"

#include <cstring>

using kernel::DosError;
using tav::Operation;
using tav::Status;

namespace {

// The name is first resolved through the drive map, so a name whose host path leaves the map fails
// before anything is deleted. Only that check's status matters; the host path it yields is not
// used. A linked directory leading outside the drive is refused this way, with status 4 in the
// tests.
tav::Status delete_file(const char* name)
{
    TRY(std::string host, baslib::host_path_in_drive_map(name, Operation::DeleteFile, baslib::LinkUse::Entry));
    (void)host;
    auto deleted = kernel::dos_delete_file(name);
    return deleted ? Status() : Status::dos(Operation::DeleteFile, name, deleted.error());
}

// data_file turns the routine's handle into an open file and fails for a handle that names none,
// such as 0. Errors are reported as a read failure with no file name.
tav::Result<kernel::DosDateTime> file_time(const int16_t* handle)
{
    TRY(HFILE file, baslib::data_file(handle));
    auto when = kernel::dos_get_file_date_time(file);
    if (!when)
        return Status::dos(Operation::ReadFile, nullptr, when.error());
    return when.value();
}

tav::Status set_file_time(const int16_t* handle, const kernel::CalendarTime& when)
{
    TRY(HFILE file, baslib::data_file(handle));
    // The packed date keeps the year as a 7-bit offset from 1980, so only 1980 through 2107 can be
    // stored. Any other year is refused as an invalid parameter before the file is touched.
    if (when.year < 1980 || when.year > 2107)
        return Status::dos(Operation::WriteFile, nullptr, DosError::InvalidParameter);
    auto set = kernel::dos_set_file_date_time(file, kernel::pack_dos_date_time(when));
    return set ? Status() : Status::dos(Operation::WriteFile, nullptr, set.error());
}

// Only the low byte of the program's number is used, and a null pointer reads as 0; for example
// 0x117 gives 0x17, which is 23.
int low_byte(const int16_t* value) { return value ? (*value & 0xFF) : 0; }

// Reports a found file: its attribute byte and its short name, cut to the capacity.
void report_found(const kernel::DosResult<kernel::FoundFile>& found, uint16_t capacity, char* name, uint8_t* attributes)
{
    if (attributes)
        *attributes = found->attributes;
    baslib::store_text(capacity, name, found->name);
}

} // namespace

extern "C" {

// Status 1 means deleted and 4 means access denied; other failures take their DOS code, which the
// tests show as 2 for a missing file and 3 for a missing directory.
void DELETE_A_FILE(const char* name, uint8_t* status, HWND)
{
    Status deleted = delete_file(name);
    if (deleted.ok())
        baslib::store_status(status, 1);
    else if (deleted.is(DosError::AccessDenied))
        baslib::store_status(status, 4);
    else
        baslib::store_status(status, baslib::dos_code(deleted));
}

// The two leading numbers and the window are ignored. A failure maps to 2 for no such file, 3 for
// no such path, 4 for access denied, and 5 for anything else, such as a move to another drive.
void RENAME_A_FILE(int16_t, int16_t, const char* old_name, const char* new_name, uint8_t* status, HWND)
{
    auto renamed = kernel::dos_rename(old_name, new_name);
    if (renamed) {
        baslib::store_status(status, 1);
        return;
    }
    switch (renamed.error()) {
    case DosError::FileNotFound: baslib::store_status(status, 2); break;
    case DosError::PathNotFound: baslib::store_status(status, 3); break;
    case DosError::AccessDenied: baslib::store_status(status, 4); break;
    default: baslib::store_status(status, 5); break;
    }
}

void GET_FILE_TIME_AND_DATE(int16_t* handle, int16_t* seconds, int16_t* minutes, int16_t* hours, int16_t* day,
    int16_t* month, int16_t* year, uint8_t* status, HWND)
{
    auto when = file_time(handle);
    if (!when) {
        baslib::store_status(status, 2);
        return;
    }
    // Unpacks the DOS fields: hours in bits 11 to 15, minutes in bits 5 to 10, and two-second
    // units in bits 0 to 4 of the time; years since 1980 in bits 9 to 15, month in bits 5 to 8,
    // and day in bits 0 to 4 of the date. The seconds are reported in the stored units, not
    // doubled.
    uint16_t time = when.value().time;
    uint16_t date = when.value().date;
    baslib::store_number(hours, time >> 11);
    baslib::store_number(minutes, (time >> 5) & 0x3F);
    baslib::store_number(seconds, time & 0x1F);
    baslib::store_number(year, (date >> 9) + 1980);
    baslib::store_number(month, (date >> 5) & 0x0F);
    baslib::store_number(day, date & 0x1F);
    baslib::store_status(status, 1);
}

void SET_FILE_TIME_AND_DATE(int16_t* handle, const int16_t* seconds, const int16_t* minutes, const int16_t* hours,
    const int16_t* day, const int16_t* month, const int16_t* year, uint8_t* status, HWND)
{
    kernel::CalendarTime when;
    // Because the unit is doubled here and GET reports the stored field, a program that sets 23
    // reads 23 back.
    when.second = low_byte(seconds) * 2; // the file system keeps seconds in units of two
    when.minute = low_byte(minutes);
    when.hour = low_byte(hours);
    when.day = low_byte(day);
    when.month = low_byte(month);
    // The year takes the whole number, since it needs more than a byte. A null year becomes 0,
    // which the range check refuses with status 2.
    when.year = year ? *year : 0;
    baslib::store_status(status, set_file_time(handle, when).ok() ? 1 : 2);
}

// Status 1 means found, 3 means the pattern's directory does not exist, and 2 covers every other
// failure; a null pattern is searched as empty text. A routine mask of 8 becomes 0x10, the
// system's directory bit. The attributes reported back are the system's bits, not shifted back.
void FIND_FIRST_FILE(const char* pattern, int16_t attribute_mask, uint16_t capacity, char* name, uint8_t* attributes,
    uint8_t* status, HWND)
{
    // The routine's mask counts from the hidden bit; the system's from the read-only bit.
    auto mask = static_cast<uint8_t>((attribute_mask << 1) & 0xFF);
    // The search state lives in the library-wide data and is reset by each first search.
    // FIND_NEXT_FILE continues from it, so a first search must come first, and starting a new one
    // drops the old listing.
    auto& search = baslib::library_data().search;
    search = kernel::FileSearch();
    auto found = kernel::dos_find_first(pattern ? pattern : "", mask, search);
    if (found) {
        report_found(found, capacity, name, attributes);
        baslib::store_status(status, 1);
        return;
    }
    baslib::store_status(status, found.error() == DosError::PathNotFound ? 3 : 2);
}

// Any failure, including the end of the listing, reports status 2.
void FIND_NEXT_FILE(uint16_t capacity, char* name, uint8_t* attributes, uint8_t* status, HWND)
{
    auto found = kernel::dos_find_next(baslib::library_data().search);
    if (!found) {
        baslib::store_status(status, 2);
        return;
    }
    report_found(found, capacity, name, attributes);
    baslib::store_status(status, 1);
}

// p is the index just past the name's first dot, or one past the end when there is no dot, and
// everything from p on is replaced. The capacity must be at least p + 5, or the name is left
// unchanged. For "DATA", p is 5, so capacity 9 changes nothing and capacity 10 gives "DATA.BET".
// The extension is cut to three characters, and a null extension leaves just the dot.
void FIX_FILE_NAME_EXTENSION(uint16_t capacity, char* name, const char* extension, HWND)
{
    if (name == nullptr || capacity == 0)
        return;
    size_t length = strnlen(name, capacity);
    if (length == capacity)
        return; // not a terminated text within its capacity: nothing to fix safely
    const char* dot = static_cast<const char*>(memchr(name, '.', length));
    size_t p = dot ? static_cast<size_t>(dot - name) + 1 : length + 1;
    if (capacity < p + 5)
        return;
    name[p - 1] = '.';
    size_t k = 0;
    for (; k < 3 && extension && extension[k]; ++k)
        name[p + k] = extension[k];
    // The terminator right after the copied characters drops whatever remained of the old
    // extension.
    name[p + k] = 0;
}

} // extern "C"
