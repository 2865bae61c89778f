// Records of the run time's fonts and colours.
//
// Font record (54 bytes): a logical font (50 bytes) followed by a colour (red, green, blue, a fourth
// byte); the colour 0xFF000000 (fourth byte 0xFF, the others 0) means the font brings no colour.
//
// Colour set (16 bytes):
//   0x00 byte     not read
//   0x01 3 bytes  foreground colour: blue, green, red
//   0x04 byte     part of the solid test: bytes 0x04-0x0F all 0xFF mean a solid foreground colour
//   0x05 3 bytes  background colour: blue, green, red
//   0x08 8 bytes  pattern rows, top row first, most significant bit leftmost; a set bit is foreground
#pragma once

#include <cstddef>
#include <cstdint>

namespace windows::fonts_format {

constexpr size_t kLogFontSize = 50;
constexpr size_t kFontRecordSize = 54;
constexpr size_t kFontColour = 50;
constexpr uint32_t kNoColour = 0xFF000000;

constexpr size_t kColoursSize = 16;
constexpr size_t kForeground = 0x01;
constexpr size_t kSolidTest = 0x04;
constexpr size_t kBackground = 0x05;
constexpr size_t kPattern = 0x08;
constexpr size_t kPatternRows = 8;

// The system font: a bold, variable-pitch Swiss face of height 14; links and push buttons take it
// two pixels taller.
constexpr int16_t kSystemFontHeight = 14;
constexpr int16_t kLargeFontExtra = 2;
constexpr const char* kSystemFace = "Tavrel System Font";
constexpr const char* kFontFile = "TAVSYS.FON";

} // namespace windows::fonts_format
