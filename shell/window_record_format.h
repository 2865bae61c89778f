// The window record: one per window the application opens, in the program's data, 16 bytes.
//   0  word   the window handle; 0 while closed
//   2  word   the window flags as passed to OPEN_WINDOW, with the bits the shell adds
//   4  dword  reserved; cleared when the window closes
//   8  words  left, top, right, bottom: the rectangle asked for
// The run time's card input uses bit 0x4000 of the flags word while its loop turns menu keys into
// commands.
#pragma once

#include <cstdint>

namespace shell::window_record {

constexpr uint16_t kHandle = 0;
constexpr uint16_t kFlags = 2;
constexpr uint16_t kReserved = 4;
constexpr uint16_t kLeft = 8;
constexpr uint16_t kTop = 10;
constexpr uint16_t kRight = 12;
constexpr uint16_t kBottom = 14;
constexpr uint16_t kSize = 16;

} // namespace shell::window_record

// Window flags of the record and of window word 12.
namespace shell::window_flags {

constexpr uint16_t kChildWithCaption = 0x0001; // a child of the current window
constexpr uint16_t kSizes = 0x0002;            // may change its size
constexpr uint16_t kSizingFrame = 0x0004;
constexpr uint16_t kSystemMenu = 0x0008;
constexpr uint16_t kTakesClicks = 0x0010; // activates on a click while another window is current
constexpr uint16_t kFramedChild = 0x0020; // a child with caption, frame, system menu and boxes
constexpr uint16_t kStopIcon = 0x2000;    // dialog windows: the stop icon
constexpr uint16_t kInformation = 0x4000; // dialog windows: the information icon; menu bar clicks
constexpr uint16_t kDialog = 0x8000;      // any negative flags but −1 make a dialog window
constexpr uint16_t kMainWindowFlags = 30; // what the record of the main window holds

} // namespace shell::window_flags
