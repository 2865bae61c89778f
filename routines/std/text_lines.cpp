// READ_TEXT_LINE and WRITE_TEXT_LINE.
#include "routines/std/text_lines.h"
#include "routines/std/baslib.h"
#include "routines/std/data_files.h"
#include "routines/std/library_frame.h"

#include <cstring>
#include <vector>

using kernel::DosError;
using kernel::SeekOrigin;

namespace baslib {

namespace {

constexpr char kEndOfFileMark = 26;

// Moves the position back over bytes read ahead of the line's end.
void give_back(HFILE file, uint32_t bytes)
{
    if (bytes > 0)
        (void)seek_file(file, -static_cast<int32_t>(bytes), SeekOrigin::Current);
}

// After a full buffer without a line end: the next two bytes tell whether the line ends right there
// (CR LF, consumed), the file ends, or the long line goes on with the next call.
LineRead after_full_buffer(HFILE file, uint32_t consumed)
{
    char next[2] {};
    auto got = read_file(file, next, 2);
    uint32_t n = got ? got.value() : 0;
    if (n == 0)
        return { 2, consumed };
    if (next[0] == kEndOfFileMark) {
        give_back(file, n - 1);
        return { 2, consumed + 1 };
    }
    if (n == 2 && next[0] == '\r' && next[1] == '\n')
        return { 1, consumed + 2 };
    give_back(file, n);
    return { 1, consumed };
}

} // namespace

LineRead read_text_line(HFILE file, uint16_t capacity, char* line)
{
    uint32_t room = capacity - 1u;
    std::vector<char> buffer(room + 1u, 0);
    auto got = read_file(file, buffer.data(), room);
    if (!got)
        return { 3, 0 };
    uint32_t n = got.value();
    buffer[n] = 0;
    if (n == 0) {
        line[0] = 0;
        return { 2, 0 };
    }
    for (uint32_t i = 0; i < n; ++i) {
        char c = buffer[i];
        if (c == kEndOfFileMark) {
            buffer[i] = 0;
            memcpy(line, buffer.data(), i + 1);
            give_back(file, n - (i + 1));
            return { 2, i + 1 };
        }
        if (c != '\r' && c != '\n' && c != 0)
            continue;
        buffer[i] = 0;
        memcpy(line, buffer.data(), i + 1);
        if (c == '\r' && i + 1 == n && n == room) {
            // The CR filled the buffer's last place: its LF, if any, is still in the file.
            give_back(file, 1);
            char pair[2] {};
            auto ahead = read_file(file, pair, 2);
            if (ahead && ahead.value() == 2 && pair[1] == '\n')
                return { 1, i + 2 };
            give_back(file, ahead ? ahead.value() : 0);
            (void)read_file(file, pair, 1); // the CR itself is part of this line's end
            return { 1, i + 1 };
        }
        uint32_t end = i + 1;
        if (c != '\n' && end < n && buffer[end] == '\n') // CR LF, or a zero byte and LF
            ++end;
        give_back(file, n - end);
        return { 1, end };
    }
    memcpy(line, buffer.data(), n + 1);
    if (n == room)
        return after_full_buffer(file, n);
    return { 2, n };
}

} // namespace baslib

extern "C" {

void READ_TEXT_LINE(int16_t* handle, uint16_t capacity, char* line, uint8_t* status, int16_t* consumed, HWND)
{
    auto file = baslib::data_file(handle);
    if (!file || line == nullptr || capacity == 0) {
        baslib::store_number(consumed, 0);
        baslib::store_status(status, 3);
        return;
    }
    baslib::LineRead read = baslib::read_text_line(file.value(), capacity, line);
    baslib::store_number(consumed, static_cast<int32_t>(read.consumed));
    baslib::store_status(status, read.status);
}

void WRITE_TEXT_LINE(int16_t* handle, const char* line, uint8_t* status, int16_t* bytes_written, HWND)
{
    // A full disk reports the text's bytes that did reach the file; any other failure 0.
    uint32_t text_written = 0;
    auto written = [&]() -> tav::Status {
        TRY(HFILE file, baslib::data_file(handle));
        auto length = static_cast<uint32_t>(baslib::bounded_length(line, 0xFFFF));
        TRY(text_written, baslib::write_file(file, line, length));
        if (text_written < length)
            return tav::Status::dos(tav::Operation::WriteFile, nullptr, DosError::DiskFull);
        TRY(uint32_t end, baslib::write_file(file, "\r\n", 2));
        if (end < 2)
            return tav::Status::dos(tav::Operation::WriteFile, nullptr, DosError::DiskFull);
        return {};
    }();
    bool full = written.is(DosError::DiskFull);
    baslib::store_number(bytes_written, written.ok() || full ? static_cast<int32_t>(text_written) : 0);
    baslib::store_status(status, written.ok() ? 1 : full ? 2 : 3);
}

} // extern "C"
