// Raster operations: the 16 binary operations of pens and brushes and the 256 ternary operations of
// blits, applied bitwise to the 24 colour bits of pixels. A ternary operation is named by its index
// (bits 16..23 of the system's code): bit (4p + 2s + d) of the index is the result for pattern bit p,
// source bit s and destination bit d. A binary operation is the ternary one that ignores the source.
#pragma once

#include <cstdint>

namespace gdi {

constexpr uint8_t kRopSrcCopy = 0xCC;
constexpr uint8_t kRopSrcPaint = 0xEE;
constexpr uint8_t kRopSrcAnd = 0x88;
constexpr uint8_t kRopSrcInvert = 0x66;
constexpr uint8_t kRopPatCopy = 0xF0;
constexpr uint8_t kRopPatInvert = 0x5A;
constexpr uint8_t kRopDstInvert = 0x55;
constexpr uint8_t kRopBlackness = 0x00;
constexpr uint8_t kRopWhiteness = 0xFF;
constexpr uint8_t kRopNop = 0xAA;

constexpr uint8_t rop3_index(uint32_t code) { return static_cast<uint8_t>((code >> 16) & 0xFF); }

// The ternary index of a binary operation R2_BLACK (1) .. R2_WHITE (16). Codes outside that range
// give the copy operation.
uint8_t rop3_of_rop2(int16_t rop2);

constexpr bool rop_uses_source(uint8_t index) { return ((index >> 2) & 0x33) != (index & 0x33); }
constexpr bool rop_uses_pattern(uint8_t index) { return ((index >> 4) & 0x0F) != (index & 0x0F); }
constexpr bool rop_uses_dest(uint8_t index) { return ((index >> 1) & 0x55) != (index & 0x55); }

// One pixel: the result's colour bits, opaque.
uint32_t rop3_apply(uint8_t index, uint32_t pattern, uint32_t source, uint32_t dest);

// A row: dest[i] = op(pattern[i], source[i], dest[i]). Pattern or source may be null when the
// operation does not use it. Common operations take fast paths; the rest the generic one.
void rop3_row(uint8_t index, const uint32_t* pattern, const uint32_t* source, uint32_t* dest, int count);

} // namespace gdi
