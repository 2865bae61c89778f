// Disks and directories: the current drive and directories, making and removing directories, and the
// program's command line.
#include "platform/kernel/command_line.h"
#include "platform/kernel/dos_directories.h"
#include "platform/kernel/drives.h"
#include "routines/std/baslib.h"
#include "routines/std/library_frame.h"

#include <algorithm>
#include <string>

using kernel::DosError;

namespace {

constexpr size_t kDirectoryLimit = 63;   // the longest current directory DOS reports
constexpr size_t kCommandLineLimit = 79; // the longest command line the routine copies

// True for a null pointer as well as an empty text; each directory routine rejects both with its
// own status.
bool empty_name(const char* name) { return name == nullptr || name[0] == 0; }

} // namespace

extern "C" {

void GET_CURRENT_DISK(uint16_t capacity, char* drive, HWND)
{
    // Drive number 0 is A, 1 is B and so on; the letter is stored with its terminator into
    // capacity bytes.
    char letter[2] = { static_cast<char>('A' + kernel::current_drive()), 0 };
    baslib::store_text(capacity, drive, letter);
}

void SET_CURRENT_DISK(const char* drive, uint8_t* status, HWND)
{
    // A null text, or a letter drive_of_letter rejects, gives status 2.
    int wanted = drive ? kernel::drive_of_letter(drive[0]) : -1;
    if (wanted < 0) {
        baslib::store_status(status, 2);
        return;
    }
    (void)kernel::set_current_drive(wanted);
    // The result of set_current_drive is ignored; reading the drive back decides between 1 and 3.
    baslib::store_status(status, kernel::current_drive() == wanted ? 1 : 3);
}

void GET_CURRENT_DIRECTORY(const char* drive, uint16_t capacity, char* directory, uint8_t* status, HWND)
{
    int number = drive ? kernel::drive_of_letter(drive[0]) : -1;
    auto current
        = number < 0 ? kernel::DosResult<std::string>(DosError::InvalidDrive) : kernel::current_directory(number);
    if (!current) {
        baslib::store_status(status, 2);
        return;
    }
    std::string text = current.value();
    // The directory comes back without its leading backslash and is cut to 63 characters, so
    // \GAMES becomes GAMES.
    if (!text.empty() && text[0] == '\\')
        text.erase(0, 1);
    baslib::store_text(capacity, directory, text.substr(0, kDirectoryLimit));
    baslib::store_status(status, 1);
}

void SET_CURRENT_DIRECTORY(const char* directory, uint8_t* status, HWND)
{
    if (empty_name(directory)) {
        baslib::store_status(status, 3);
        return;
    }
    baslib::store_status(status, kernel::change_directory(directory) ? 1 : 2);
}

void MAKE_A_NEW_DIRECTORY(const char* directory, uint8_t* status, HWND)
{
    if (empty_name(directory)) {
        baslib::store_status(status, 4);
        return;
    }
    auto made = kernel::dos_make_directory(directory);
    // PathNotFound gives 2, and any other error 3.
    baslib::store_status(status, made ? 1 : made.error() == DosError::PathNotFound ? 2 : 3);
}

void REMOVE_A_DIRECTORY(const char* directory, uint8_t* status, HWND)
{
    if (empty_name(directory)) {
        baslib::store_status(status, 5);
        return;
    }
    // Not found, as a path or a file, gives 2, access denied 3, and any other error 4.
    auto removed = kernel::dos_remove_directory(directory);
    if (removed)
        baslib::store_status(status, 1);
    else if (removed.error() == DosError::PathNotFound || removed.error() == DosError::FileNotFound)
        baslib::store_status(status, 2);
    else if (removed.error() == DosError::AccessDenied)
        baslib::store_status(status, 3);
    else
        baslib::store_status(status, 4);
}

void GET_COMMAND_LINE(uint16_t capacity, char* command_line, HWND)
{
    // Nothing is written when there is no room even for a terminator.
    if (capacity == 0 || command_line == nullptr)
        return;
    std::string tail = kernel::command_tail();
    size_t start = tail.find_first_not_of(' ');
    tail = start == std::string::npos ? std::string() : tail.substr(start);
    // Leading spaces are dropped, the text is cut at the first CR and then to at most 79
    // characters or capacity - 1, and trailing spaces go last. Spaces exposed by the cut are
    // removed too, so a tail of space, run fast, space, CR gives run fast.
    tail = tail.substr(0, tail.find('\r')).substr(0, std::min<size_t>(kCommandLineLimit, capacity - 1u));
    size_t end = tail.find_last_not_of(' ');
    tail.resize(end == std::string::npos ? 0 : end + 1);
    baslib::store_text(capacity, command_line, tail);
}

} // extern "C"
