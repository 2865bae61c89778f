// Display objects: loose graphics kept in display-object blocks of a window's chain so that the
// window can paint them again.
//
// Display object (32 bytes): byte type (0 unknown, 1 line, 2 box, 3 ellipse, 4 picture, 5 text,
// 6 variable); byte cover level; words left, top, right, bottom; 22 bytes by type:
//   line        0x0A word mode (2 inverting); 0x12 colour r, g, b, 0; 0x16 8 bytes; 0x1E style; 0x1F width
//   box/ellipse 0x0A word fill mode; 0x0C word raster operation; 0x0E 16 bytes (filled: the colour
//               set; outline: 4 zeros, the pen colour, colour bytes 8-15); 0x1E style, 0x1F width
//   picture     0x0A word kind (3 a descriptor); 0x0E far pointer
//   text        0x0A byte source (0 string, 1 RCDATA, 2 pointer); 0x0B byte 0x80 transparent; 0x0C word
//               module; 0x0E 4 bytes text pointer or identifier in the high word; 0x12 far font record
//   variable    0x0A byte type code; 0x0B byte 0x80 transparent; 0x0C word format (bit 0x01 right-
//               aligned); 0x0E far value; 0x12 far font record
//   unknown     0x0A far paint procedure (the key); 0x0E far destroy procedure; 0x12 dword data
#pragma once

#include "platform/types.h"
#include "runtime/tavlib.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace windows::display_object {

constexpr size_t kType = 0x00;
constexpr size_t kCover = 0x01;
constexpr size_t kLeft = 0x02;
constexpr size_t kTop = 0x04;
constexpr size_t kRight = 0x06;
constexpr size_t kBottom = 0x08;
constexpr size_t kMode = 0x0A;
constexpr size_t kRop = 0x0C;
constexpr size_t kColours = 0x0E;
constexpr size_t kLineColour = 0x12;
constexpr size_t kColourTail = 0x16;
constexpr size_t kPenStyle = 0x1E;
constexpr size_t kPenWidth = 0x1F;
constexpr size_t kTextFlags = 0x0B;
constexpr size_t kModule = 0x0C;
constexpr size_t kPointer = 0x0E;
constexpr size_t kFont = 0x12;
constexpr size_t kPaintProc = 0x0A;
constexpr size_t kDestroyProc = 0x0E;
constexpr size_t kData = 0x12;

enum Type : uint8_t { kUnknown = 0, kLine = 1, kBox = 2, kEllipse = 3, kPicture = 4, kText = 5, kVariable = 6 };

constexpr uint8_t kTransparentBack = 0x80;
constexpr uint16_t kMaxObjects = 2030;

} // namespace windows::display_object

namespace windows {

// Adds a 32-byte object to the window's display objects (removing those it covers); the stored
// object, or null when no memory.
void* add_display_object(HWND window, const uint8_t* object);
// Removes the first display object whose paint procedure is `key` and that the test (when given)
// accepts; no destroy procedure is called. True when one was removed.
bool remove_unknown_object(HWND window, uint32_t key, uint32_t value, DisplayObjectTestProc test);
// The objects of a display-object block, in order.
std::vector<uint8_t*> display_objects_of(void* block);

} // namespace windows
