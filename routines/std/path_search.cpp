// Finding files along the search path (the current drive, its root, the program's directory and the
// PATH directories) and the program's own directory.
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/dos_path.h"
#include "platform/kernel/drives.h"
#include "routines/std/baslib.h"
#include "routines/std/data_files.h"
#include "routines/std/library_frame.h"
#include "runtime/tavlib.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kSoughtNameLimit = 80; // the longest name the path search looks for
constexpr size_t kBuiltPathLimit = 255; // the longest path GET_FULL_PATH_NAME builds

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The name's directory part as given, then with one leading directory removed at a time, down to the
// bare file name.
std::vector<std::string> shortened_names(const std::string& rest)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : rest) {
        if (is_separator(c)) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    std::vector<std::string> names;
    for (size_t k = 0; k < parts.size(); ++k) {
        std::string name;
        for (size_t i = k; i < parts.size(); ++i)
            name += (i == k ? "" : "\\") + parts[i];
        names.push_back(name);
    }
    return names;
}

// The directories of the program's PATH, as DOS directories ending in a backslash. On this host the
// entries are host directories separated by colons; those that no drive holds are passed over.
std::vector<std::string> search_path_directories()
{
    std::vector<std::string> directories;
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "";
    size_t start = 0;
    while (start <= entries.size()) {
        size_t end = entries.find(':', start);
        std::string entry = entries.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!entry.empty() && entry[0] == '/') {
            if (auto dos = kernel::dos_path_of_host(entry); dos.ok()) {
                std::string directory = dos.value();
                if (directory.back() != '\\')
                    directory += '\\';
                directories.push_back(directory);
            }
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return directories;
}

// Every place the search tries, in order.
std::vector<std::string> search_candidates(const std::string& sought, HWND window)
{
    std::string drive(1, static_cast<char>('A' + kernel::current_drive()));
    drive += ':';
    bool has_drive = sought.size() >= 2 && sought[1] == ':';
    std::string rest = has_drive ? sought.substr(2) : sought;
    bool rooted = !rest.empty() && is_separator(rest[0]);
    std::vector<std::string> names = shortened_names(rest);
    std::vector<std::string> candidates;
    if (has_drive)
        for (const auto& name : names)
            candidates.push_back(drive + (rooted ? "\\" : "") + name);
    for (const auto& name : names)
        candidates.push_back(drive + "\\" + name);
    std::string home = baslib::program_directory_of(window);
    if (!home.empty())
        for (const auto& name : names)
            candidates.push_back(home + name);
    for (const auto& directory : search_path_directories())
        for (const auto& name : names)
            candidates.push_back(directory + name);
    return candidates;
}

// The name in the caller's output text, read no further than its capacity and the search's limit; it
// is kept in the library's path work area, as the search's state lives there.
std::string sought_name(uint16_t capacity, const char* name)
{
    auto& data = baslib::library_data();
    size_t n = std::min(baslib::bounded_length(name, capacity), kSoughtNameLimit);
    memcpy(data.sought_name, name, n);
    data.sought_name[n] = 0;
    return data.sought_name;
}

void write_back(uint16_t capacity, char* name, const std::string& found)
{
    auto full = kernel::full_dos_path(found.c_str());
    std::string path = full ? full.value() : found;
    auto& data = baslib::library_data();
    baslib::store_text(sizeof data.built_path, data.built_path, path);
    baslib::store_text(capacity, name, data.built_path);
}

} // namespace

extern "C" {

void GET_FULL_PATH_NAME(uint16_t capacity, char* full_path, const char* name, HWND window)
{
    std::string path = baslib::program_directory_of(window) + (name ? name : "");
    baslib::store_text(capacity, full_path, path.substr(0, kBuiltPathLimit));
}

void OPEN_PATHED_DATAFILE(uint16_t capacity, char* name, uint16_t mode, int16_t* handle, uint8_t* status, HWND window)
{
    auto access = baslib::access_of_mode(mode & 0xFF);
    if (!access || name == nullptr || capacity == 0) {
        baslib::store_status(status, 2);
        return;
    }
    kernel::DosOpenMode open_mode { access.value(), kernel::DosShare::Compatibility };
    std::string sought = sought_name(capacity, name);
    if (auto opened = kernel::dos_open(sought.c_str(), open_mode)) {
        baslib::store_number(handle, opened.value());
        baslib::store_status(status, 1);
        return;
    }
    for (const auto& candidate : search_candidates(sought, window)) {
        if (auto opened = kernel::dos_open(candidate.c_str(), open_mode)) {
            baslib::store_number(handle, opened.value());
            write_back(capacity, name, candidate);
            baslib::store_status(status, 1);
            return;
        }
    }
    baslib::store_status(status, 2);
}

void OPEN_PATHED_CARDFILE(
    uint16_t mode, void* cardfile, uint16_t capacity, char* name, void* card, uint8_t* status, HWND window)
{
    constexpr uint8_t kNotFound = 2;
    if (name == nullptr || capacity == 0 || strnlen(name, capacity) == capacity) {
        baslib::store_status(status, kNotFound);
        return;
    }
    uint8_t result = 0;
    OPEN_CARDFILE(mode, cardfile, name, card, &result);
    if (result == kNotFound) {
        std::string sought = sought_name(capacity, name);
        for (const auto& candidate : search_candidates(sought, window)) {
            // A probe with read and write access, closed again: the cardfile open decides the rest.
            auto probe = kernel::dos_open(candidate.c_str(), { kernel::DosAccess::ReadWrite });
            if (!probe)
                continue;
            (void)kernel::dos_close(probe.value());
            OPEN_CARDFILE(mode, cardfile, candidate.c_str(), card, &result);
            if (result == 1)
                write_back(capacity, name, candidate);
            break;
        }
    }
    baslib::store_status(status, result);
}

} // extern "C"
