// The picture format, the picture block of a cardfile, the picture source descriptor and the picture
// variable, byte for byte.
//
// A picture is written at the current position of an open file:
//   0x00 word  0x1C8A (pictures this system writes); 0x1C7A marks the monochrome variant (read only)
//   0x02 word  height in pixels               0x04 word  width in pixels
//   0x06 word  0                              0x08 word  0
//   0x0A word  (width + 7) / 8: bytes per row of a one-bit copy
//   0x0C word  bits per pixel: 1, 4, 8 or 24
//   0x0E word  size of the colour information: 40 + colour-table bytes + 4 x palette entries
//   0x10 word  0
//   0x12 word  bytes per stored row, a multiple of 4
//   0x14 word  rows per band                  0x16 word  band buffer size
//   0x18 30 dwords: after each band, the bytes written so far from offset 0 (unused entries 0)
//   0x90 40 bytes: the bitmap information header; 0xB8: its colour table; then the palette entries
//   then the rows in bands, bottom row first: 1 and 24 bits uncompressed, 4 bits RLE4, 8 bits RLE8
//   (the bands form one stream, each row ended by 0, 0, the whole ended by 0, 1).
//
// In a cardfile a picture block is a dword (the block's length, these 4 bytes included) followed by
// the picture; picture k is found through picture offset k of the table area.
#pragma once

#include <cstdint>

namespace pictures {

// ---- Picture format ----------------------------------------------------------------------------
constexpr uint16_t kMark = 0x1C8A;
constexpr uint16_t kMonochromeMark = 0x1C7A;

constexpr uint32_t kMarkField = 0x00;
constexpr uint32_t kHeightField = 0x02;
constexpr uint32_t kWidthField = 0x04;
constexpr uint32_t kMonoRowBytesField = 0x0A;
constexpr uint32_t kBitsField = 0x0C;
constexpr uint32_t kColourInfoField = 0x0E;
constexpr uint32_t kRowBytesField = 0x12;
constexpr uint32_t kBandRowsField = 0x14;
constexpr uint32_t kBandBufferField = 0x16;
constexpr uint32_t kBandTableField = 0x18;
constexpr uint32_t kBandCount = 30;
constexpr uint32_t kInfoHeaderField = 0x90;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kColourTableField = 0xB8;
constexpr uint32_t kHeaderSize = kColourTableField;
// The part of the header written again at the end: up to the information header's height.
constexpr uint32_t kRewrittenHeaderSize = 0x9C;
// The header and the largest colour table (256 colours).
constexpr uint32_t kWorkBlockSize = kHeaderSize + 4 * 256; // 1208

// A palette of this many entries or more does not go with a picture.
constexpr uint32_t kPaletteLimit = 16368;

// The bands of one picture never exceed 64 KB of buffer, unless a single row does.
constexpr uint32_t kBandBytesLimit = 65535;

// Pictures are drawn with 16-bit coordinates.
constexpr int32_t kLargestSide = 0x7FFF;

// ---- Picture block in a cardfile ---------------------------------------------------------------
constexpr uint32_t kBlockLengthSize = 4;

// ---- Picture source descriptor (30 bytes) ------------------------------------------------------
// A design's image description has the same fields in 38 bytes, its own length in the first word.
constexpr uint32_t kDescriptorSize = 30;
constexpr uint32_t kImageDescriptionSize = 38;
constexpr uint32_t kSourceLength = 0x00;      // word: the description's own length (designs)
constexpr uint32_t kSourceKind = 0x02;        // byte: SourceKind
constexpr uint32_t kSourceShownX = 0x04;      // word: the part to show
constexpr uint32_t kSourceShownY = 0x06;      // word
constexpr uint32_t kSourceShownWidth = 0x08;  // word
constexpr uint32_t kSourceShownHeight = 0x0A; // word
constexpr uint32_t kSourceVariant = 0x0C;     // word: 1 monochrome variant, 3 otherwise
constexpr uint32_t kSourceAddress = 0x0E;     // far pointer: kind 4, the picture's bytes in memory
constexpr uint32_t kSourceWidth = 0x12;       // word: the picture's width
constexpr uint32_t kSourceHeight = 0x14;      // word
constexpr uint32_t kSourceBits = 0x16;        // word
constexpr uint32_t kSourceHandle = 0x18;      // word: kind 0 bitmap, kind 1 resource number, kind 3 file
constexpr uint32_t kSourceLengthField = 0x1A; // dword: kinds 1, 3 and 4, the length of the picture's bytes

enum SourceKind : uint8_t {
    kSourceBitmap = 0,   // a bitmap in memory, its handle at 0x18
    kSourceResource = 1, // a bitmap resource of the program (packed DIB), its number at 0x18
    kSourceCardfile = 2, // with 0xFFFF at 0x1A: the picture of the entry's number in the card's cardfile
    kSourceFile = 3,     // picture format at an open file's current position, handle at 0x18
    kSourceMemory = 4,   // picture-format bytes in memory, far pointer at 0x0E
};
constexpr uint16_t kInCardfile = 0xFFFF; // word at 0x1A of a kind-2 description
constexpr uint16_t kVariantMonochrome = 1;
constexpr uint16_t kVariantColour = 3;

// ---- Picture variable (9 bytes) ----------------------------------------------------------------
constexpr uint32_t kVariableKind = 0x00;     // byte: VariableKind
constexpr uint32_t kVariableCardfile = 0x01; // far pointer: the cardfile handle (kind 2)
constexpr uint32_t kVariableValue = 0x05;    // kind 1: far pointer to a descriptor; kind 2: picture number
constexpr uint32_t kVariableSize = 9;

enum VariableKind : uint8_t { kNoPicture = 0, kVariableDescriptor = 1, kVariableInCardfile = 2 };

} // namespace pictures
