// The tabbed-line reader and the blank compression, shared by the routines and the fuzz target.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string>

namespace extlib {

// The tab stops of a tab option (low byte): 0 for none, else every 5 or every 8 columns.
uint32_t tab_width(uint16_t tab_option);

struct TabbedRead {
    uint8_t status = 3; // 1 line read, 2 end of file or end-of-file mark, 3 read error
    uint32_t length = 0;
    uint32_t consumed = 0;
};

// Reads one line a byte at a time into `line` (at most capacity - 1 characters and a zero), expanding
// tabs to the tab stops of `width` (0: a tab is one blank). REQUIRES: capacity >= 1.
TabbedRead read_tabbed_line(HFILE file, uint16_t capacity, char* line, uint32_t width);

// The text with its runs of blanks that reach a tab stop written as tabs.
std::string compress_blanks(const char* text, uint32_t width);

} // namespace extlib
