// What every BASLIB routine has in common: writing output texts within their capacity, storing a
// status, the international separators read at each call, the library's data segment, letting the
// system run, and the directory of the program that owns the calling card window.
#pragma once

#include "platform/kernel/find_files.h"
#include "platform/types.h"
#include "runtime/status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace baslib {

// Copies text into an output text: at most capacity - 1 characters and a zero. A capacity of 0 or a
// null buffer writes nothing.
void store_text(uint16_t capacity, char* out, std::string_view text);

// Stores a status when the caller gave a status variable.
inline void store_status(uint8_t* status, uint8_t value)
{
    if (status)
        *status = value;
}

// Stores a 32767 number output when the caller gave one.
inline void store_number(int16_t* out, int32_t value)
{
    if (out)
        *out = static_cast<int16_t>(value);
}

// The separators of the system settings ([intl] sThousand and sDecimal), read afresh at every call,
// so that a change of the settings shows in the next routine that reads or writes a number.
struct Separators {
    char thousands = ',';
    char decimal = '.';
};
Separators current_separators();

// Removes each waiting message of the queue and dispatches it untranslated until the queue is empty,
// so that other windows are served while a long routine works.
void drain_message_queue();

// The length of a text, read no further than limit bytes.
inline size_t bounded_length(const char* text, size_t limit) { return text ? strnlen(text, limit) : 0; }

// The library's shared state. It lives in the library's one data segment, so it is shared by every
// program that uses the library.
struct LibraryData {
    // The random generator: start (0 = not yet started) and the draws made since the last start.
    uint16_t random_state = 0;
    uint8_t draw_count = 0;
    // The one file search in progress, left by the last FIND_FIRST_FILE of any caller.
    kernel::FileSearch search;
    // The path search's work area: the name sought and the path being built.
    char sought_name[81] = {};
    char built_path[260] = {};
};
LibraryData& library_data();

// The DOS directory, ending with a backslash, of the module file of the program that owns the card
// window (the program's own directory when the window names none).
std::string program_directory_of(HWND window);

// BASLIB's instance, registered as a module on first use: the owner of its dialogs.
HINSTANCE baslib_instance();

// The value an exported routine stores for a failure: the DOS error code of the status.
inline uint8_t dos_code(const tav::Status& status) { return static_cast<uint8_t>(status.code()); }

} // namespace baslib
