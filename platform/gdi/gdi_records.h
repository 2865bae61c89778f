// The drawing services' records in their 16-bit layouts. Card designs, font records, pictures and the
// printing code hold these bytes, so every record keeps its documented size and field offsets; the
// structs are packed and pinned with static_asserts. Integers are little-endian, as on the host.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

// A colour: 0x00BBGGRR. A high byte of 1 names an entry of the selected palette (PALETTEINDEX), 2 the
// nearest palette colour (PALETTERGB); both resolve to plain colours on our true-colour surfaces.
using COLORREF = uint32_t;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
constexpr COLORREF PALETTEINDEX(uint16_t i) { return 0x01000000u | i; }
constexpr COLORREF PALETTERGB(uint8_t r, uint8_t g, uint8_t b) { return 0x02000000u | RGB(r, g, b); }

#pragma pack(push, 1)

struct POINT {
    int16_t x;
    int16_t y;
};
static_assert(sizeof(POINT) == 4);

struct SIZE {
    int16_t cx;
    int16_t cy;
};
static_assert(sizeof(SIZE) == 4);

struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
static_assert(sizeof(RECT) == 8);

constexpr size_t LF_FACESIZE = 32;

// The logical font: 50 bytes, the form in which card designs and font records keep a font.
struct LOGFONT {
    int16_t lfHeight; // < 0: character height (em) in pixels; > 0: cell height; 0: the default size
    int16_t lfWidth;
    int16_t lfEscapement; // tenths of a degree, counter-clockwise
    int16_t lfOrientation;
    int16_t lfWeight; // 0 = default (400), 400 normal, 700 bold
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE]; // Windows-1252, zero-terminated unless all 32 bytes are used
};
static_assert(sizeof(LOGFONT) == 50);
static_assert(offsetof(LOGFONT, lfWeight) == 8);
static_assert(offsetof(LOGFONT, lfItalic) == 10);
static_assert(offsetof(LOGFONT, lfCharSet) == 13);
static_assert(offsetof(LOGFONT, lfPitchAndFamily) == 17);
static_assert(offsetof(LOGFONT, lfFaceName) == 18);

// Text metrics: 31 bytes in the 16-bit layout (tmOverhang sits at the odd offset 25).
struct TEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    int16_t tmOverhang;
    int16_t tmDigitizedAspectX;
    int16_t tmDigitizedAspectY;
};
static_assert(sizeof(TEXTMETRIC) == 31);
static_assert(offsetof(TEXTMETRIC, tmItalic) == 16);
static_assert(offsetof(TEXTMETRIC, tmCharSet) == 24);
static_assert(offsetof(TEXTMETRIC, tmOverhang) == 25);

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth; // only x is used
    COLORREF lopnColor;
};
static_assert(sizeof(LOGPEN) == 10);
static_assert(offsetof(LOGPEN, lopnColor) == 6);

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor; // for BS_DIBPATTERN: DIB_RGB_COLORS or DIB_PAL_COLORS
    int16_t lbHatch;  // hatch style, the pattern bitmap (BS_PATTERN) or the packed DIB block (BS_DIBPATTERN)
};
static_assert(sizeof(LOGBRUSH) == 8);
static_assert(offsetof(LOGBRUSH, lbHatch) == 6);

// A device-dependent bitmap as GetObject describes it. Rows are padded to 16 bits.
struct BITMAP {
    int16_t bmType;
    int16_t bmWidth;
    int16_t bmHeight;
    int16_t bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    FarPtr bmBits;
};
static_assert(sizeof(BITMAP) == 14);
static_assert(offsetof(BITMAP, bmBits) == 10);

// The header of a device-independent bitmap (40 bytes, 32-bit fields).
struct BITMAPINFOHEADER {
    DWORD biSize;
    int32_t biWidth;
    int32_t biHeight; // > 0: bottom row first; < 0: top row first
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

// The header followed by its colour table (as many entries as the bit count needs, or biClrUsed).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(offsetof(BITMAPINFO, bmiColors) == 40);

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

struct LOGPALETTE {
    WORD palVersion; // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
static_assert(offsetof(LOGPALETTE, palPalEntry) == 4);

// The printer settings record (68 bytes).
struct DEVMODE {
    char dmDeviceName[32];
    UINT dmSpecVersion;
    UINT dmDriverVersion;
    UINT dmSize;
    UINT dmDriverExtra;
    DWORD dmFields;
    int16_t dmOrientation; // 1 portrait, 2 landscape
    int16_t dmPaperSize;   // 1 letter, 9 A4
    int16_t dmPaperLength; // tenths of a millimetre
    int16_t dmPaperWidth;
    int16_t dmScale;
    int16_t dmCopies;
    int16_t dmDefaultSource;
    int16_t dmPrintQuality;
    int16_t dmColor;
    int16_t dmDuplex;
    int16_t dmYResolution;
    int16_t dmTTOption;
};
static_assert(sizeof(DEVMODE) == 68);
static_assert(offsetof(DEVMODE, dmFields) == 40);
static_assert(offsetof(DEVMODE, dmOrientation) == 44);
static_assert(offsetof(DEVMODE, dmCopies) == 54);

// The start-document record: its texts are far pointers, as the record is the system's own.
struct DOCINFO {
    int16_t cbSize;
    FarPtr lpszDocName;
    FarPtr lpszOutput; // a file to print to, or 0
};
static_assert(sizeof(DOCINFO) == 10);

#pragma pack(pop)
