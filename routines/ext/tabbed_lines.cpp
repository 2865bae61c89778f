// READ_TABBED_LINE and WRITE_TABBED_LINE: text lines whose tabs are expanded to blanks when read and
// whose runs of blanks are compressed to tabs when written.
#include "routines/ext/tabbed_lines.h"
#include "routines/ext/extlib.h"
#include "routines/std/data_files.h"
#include "routines/std/library_frame.h"

#include <string>

using kernel::DosError;
using kernel::SeekOrigin;

namespace extlib {

namespace {

// Control-Z, byte 26, ends reading like the end of the file but still counts in consumed.
constexpr char kEndOfFileMark = 26;

} // namespace

uint32_t tab_width(uint16_t tab_option)
{
    auto option = static_cast<uint8_t>(tab_option & 0xFF);
    // Only the low byte counts: tab_option 0x0102 has low byte 2 and gives stops every 5 columns.
    return option < 2 ? 0 : option == 2 ? 5 : 8;
}

TabbedRead read_tabbed_line(HFILE file, uint16_t capacity, char* line, uint32_t width)
{
    TabbedRead read;
    // One byte is kept for the terminating zero; capacity 0 would wrap room to the largest value,
    // so READ_TABBED_LINE refuses it first.
    uint32_t room = capacity - 1u;
    uint32_t length = 0;
    read.status = 1;
    while (length < room) {
        char c = 0;
        auto got = baslib::read_file(file, &c, 1);
        if (!got) {
            read.status = 3;
            break;
        }
        if (got.value() == 0) {
            read.status = 2;
            break;
        }
        // consumed counts file bytes, not line characters: a tab adds 1 here but up to width to
        // length, and CR LF adds 2 with no characters.
        ++read.consumed;
        if (c == kEndOfFileMark) {
            read.status = 2;
            break;
        }
        if (c == '\r') {
            // CR LF ends a line, and so does LF CR: a line feed stored just before the CR goes again.
            char next = 0;
            // One byte of look-ahead; a failed or empty read leaves the CR alone as the line's
            // end.
            auto ahead = baslib::read_file(file, &next, 1);
            if (ahead && ahead.value() == 1) {
                if (next == '\n') {
                    ++read.consumed;
                } else {
                    (void)baslib::seek_file(file, -1, SeekOrigin::Current);
                    // E.g. bytes "ab", LF, CR, "X": the LF is copied, making length 3, then
                    // dropped to 2, and X is read again by the next call.
                    if (length > 0 && line[length - 1] == '\n')
                        --length;
                }
            }
            break;
        }
        if (c == '\t') {
            line[length++] = ' ';
            // Fills to the next multiple of width: at width 8, a tab after 3 characters writes
            // blanks at 3 to 7, leaving length 8; width 0 writes just the one blank, and reaching
            // room cuts the fill short.
            while (width != 0 && length % width != 0 && length < room)
                line[length++] = ' ';
            continue;
        }
        line[length++] = c;
    }
    line[length] = 0;
    read.length = length;
    return read;
}

std::string compress_blanks(const char* text, uint32_t width)
{
    std::string out;
    size_t i = 0;
    while (text[i]) {
        if (width == 0 || text[i] != ' ') {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (text[end] == ' ')
            ++end;
        // The next tab stop after column i: "ab" followed by six blanks and "c" at width 8 gives i
        // = 2, end = 8, stop = 8, so one tab replaces the six blanks.
        size_t stop = (i / width + 1) * width;
        if (end >= stop && stop - i > 1) {
            out += '\t'; // the run reaches the next stop: one tab stands for its blanks up to there
            i = stop;
        } else if (end >= stop) {
            out += ' '; // a single blank that ends exactly at the stop stays a blank
            i = stop;
        } else {
            out.append(end - i, ' ');
            i = end;
        }
    }
    return out;
}

} // namespace extlib

extern "C" {

void READ_TABBED_LINE(int16_t* handle, uint16_t capacity, char* line, uint16_t tab_option, uint8_t* status,
    int16_t* length, int16_t* consumed, HWND)
{
    auto file = baslib::data_file(handle);
    // Checked before reading, so a null line or zero capacity gets the read-error status 3 and
    // nothing is consumed.
    if (!file || line == nullptr || capacity == 0) {
        baslib::store_status(status, 3);
        return;
    }
    extlib::TabbedRead read = extlib::read_tabbed_line(file.value(), capacity, line, extlib::tab_width(tab_option));
    baslib::store_number(length, static_cast<int32_t>(read.length));
    baslib::store_number(consumed, static_cast<int32_t>(read.consumed));
    baslib::store_status(status, read.status);
}

void WRITE_TABBED_LINE(
    int16_t* handle, uint16_t, const char* line, uint16_t tab_option, uint8_t* status, int16_t* bytes_written, HWND)
{
    // Stays 0 when the handle or the write fails, so bytes_written then reports 0.
    uint32_t written = 0;
    tav::Status result = [&]() -> tav::Status {
        TRY(HFILE file, baslib::data_file(handle));
        // A null line writes just CR LF.
        std::string out = extlib::compress_blanks(line ? line : "", extlib::tab_width(tab_option)) + "\r\n";
        TRY(written, baslib::write_file(file, out.data(), static_cast<uint32_t>(out.size())));
        // A short write becomes DiskFull so that it is reported as status 2.
        if (written < out.size())
            return tav::Status::dos(tav::Operation::WriteFile, nullptr, DosError::DiskFull);
        return {};
    }();
    baslib::store_number(bytes_written, static_cast<int32_t>(written));
    if (result.ok())
        baslib::store_status(status, 1);
    else if (result.is(DosError::DiskFull))
        baslib::store_status(status, 2);
    else
        baslib::store_status(status, result.is(DosError::AccessDenied) ? 4 : 3);
}

} // extern "C"
