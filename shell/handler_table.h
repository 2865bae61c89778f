// A window's message handler table (window word 8): the handlers that the routine libraries install on
// the program's windows through the run time, dispatched by the program's window procedure.
//   0  word   number of entries
//   2  word   last timer number issued
//   4  12-byte entries, in the order of installation:
//        0  word        message number
//        2  word        first value: timers the interval, key messages the key
//        4  word        third value: timers the timer number, key messages the key state (MK_SHIFT,
//                       MK_CONTROL) or the low end of a range of characters
//        6  word        second value: key messages the high end of a range (0: no range)
//        8  far proc    the handler; a selector of 0xFFFF makes the program skip the entry
// The table is a block of the run time's memory; the program frees it when the window is destroyed.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace shell {

namespace handler_table {

constexpr uint16_t kCount = 0;
constexpr uint16_t kLastTimer = 2;
constexpr uint16_t kEntries = 4;
constexpr uint16_t kEntrySize = 12;

constexpr uint16_t kMessage = 0;
constexpr uint16_t kFirst = 2;
constexpr uint16_t kThird = 4;
constexpr uint16_t kSecond = 6;
constexpr uint16_t kHandler = 8;

constexpr uint16_t kSkipSelector = 0xFFFF;

} // namespace handler_table

// A handler is called as a window procedure; key handlers get the key and the key data.
using MessageHandler = LRESULT(HWND, UINT, WPARAM, LPARAM);

// Calls the handler that the table holds for the message (for timers, for that timer number). True when
// one was called; its result is then in `result`.
bool dispatch_to_handler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Calls every key handler of the table that matches a key-down or character message: its key with the
// same Control state (and Shift state, for keys other than the letters A to Z), or a range of
// characters that holds the key.
void run_key_handlers(HWND hwnd, UINT message, WPARAM key, LPARAM key_data);
// Kills the timers the table started, frees the table and clears window word 8.
void free_handler_table(HWND hwnd);

} // namespace shell
