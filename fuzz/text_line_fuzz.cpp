// Fuzz target: the readers of text lines and tabbed lines of data files. The input (after a first byte
// that chooses the text's capacity and the tab option) becomes a file on a drive of a temporary
// directory, which is read line by line to its end.
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/profile.h"
#include "routines/ext/tabbed_lines.h"
#include "routines/std/text_lines.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char directory[] = "/tmp/dravik-line-fuzz-XXXXXX";
    if (!mkdtemp(directory))
        abort();
    std::string ini = std::string(directory) + "/win.ini";
    std::ofstream(ini) << "[drives]\nC=" << directory << "\n";
    setenv("DRAVIK_WIN_INI", ini.c_str(), 1);
    kernel::reload_profile();
    kernel::reset_drives();
    return 0;
}

namespace {

HFILE file_with(const uint8_t* data, size_t size)
{
    auto file = kernel::dos_create("C:\\LINES.TXT", 0);
    if (!file)
        abort();
    if (size > 0 && !kernel::dos_write(file.value(), data, static_cast<uint32_t>(size)))
        abort();
    (void)kernel::dos_seek(file.value(), 0, kernel::SeekOrigin::Start);
    return file.value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    auto capacity = static_cast<uint16_t>(1 + (data[0] & 0x3F));
    uint16_t option = static_cast<uint16_t>(data[0] >> 6);
    ++data;
    --size;
    std::vector<char> line(capacity + 1u);

    HFILE file = file_with(data, size);
    size_t consumed = 0;
    for (size_t lines = 0; lines <= size + 1; ++lines) {
        line[capacity] = 0x55;
        baslib::LineRead read = baslib::read_text_line(file, capacity, line.data());
        if (line[capacity] != 0x55 || strnlen(line.data(), capacity) == capacity)
            __builtin_trap(); // the line must stay terminated inside its capacity
        consumed += read.consumed;
        if (read.status != 1)
            break;
    }
    if (consumed > size)
        __builtin_trap();
    (void)kernel::dos_close(file);

    file = file_with(data, size);
    for (size_t lines = 0; lines <= size + 1; ++lines) {
        line[capacity] = 0x55;
        extlib::TabbedRead read = extlib::read_tabbed_line(file, capacity, line.data(), extlib::tab_width(option));
        if (line[capacity] != 0x55 || read.length >= capacity || strlen(line.data()) > read.length)
            __builtin_trap();
        if (read.status != 1 || (read.consumed == 0 && capacity > 1))
            break;
        if (capacity == 1)
            break; // a text of one byte holds no character: every read is an empty full line
    }
    (void)kernel::dos_close(file);
    return 0;
}
