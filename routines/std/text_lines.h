// Reading and writing text lines of data files.
#pragma once

#include "platform/types.h"
#include "runtime/status.h"

#include <cstdint>

namespace baslib {

// The outcome of reading one line: 1 a line was read, 2 the end of the file (or an end-of-file mark)
// was reached, 3 the file could not be read; and the bytes of the file the line took.
struct LineRead {
    uint8_t status = 3;
    uint32_t consumed = 0;
};

// Reads one line from the file's position into `line` (at most capacity - 1 characters and a zero) and
// leaves the position just after what the line consumed. A line ends at CR, LF, CR LF or a zero byte;
// an end-of-file mark (26) ends the reading; a line longer than the capacity comes in parts.
// REQUIRES: capacity >= 1.
LineRead read_text_line(HFILE file, uint16_t capacity, char* line);

} // namespace baslib
