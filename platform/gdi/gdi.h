// The drawing services: device contexts, pens, brushes, fonts, text, shapes, raster operations,
// bitmaps, device-independent bitmaps, palettes and printing, with the system's names, numbers and
// record layouts. Coordinates are 16-bit logical units (one unit = one device pixel), colours are
// COLORREFs (0x00BBGGRR).
//
// Handles: device contexts and drawing objects share one table of 16-bit handles. An object that is
// deleted while a device context still has it selected lives on until it is deselected, so a device
// context never draws with a freed object.
//
// One thread: like everything in the platform, these calls are made from the program's thread only.
#pragma once

#include "platform/gdi/gdi_records.h"
#include "platform/types.h"

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

// Binary raster operations (SetROP2) for pens and brushes.
constexpr int16_t R2_BLACK = 1;
constexpr int16_t R2_NOTMERGEPEN = 2;
constexpr int16_t R2_MASKNOTPEN = 3;
constexpr int16_t R2_NOTCOPYPEN = 4;
constexpr int16_t R2_MASKPENNOT = 5;
constexpr int16_t R2_NOT = 6;
constexpr int16_t R2_XORPEN = 7;
constexpr int16_t R2_NOTMASKPEN = 8;
constexpr int16_t R2_MASKPEN = 9;
constexpr int16_t R2_NOTXORPEN = 10;
constexpr int16_t R2_NOP = 11;
constexpr int16_t R2_MERGENOTPEN = 12;
constexpr int16_t R2_COPYPEN = 13;
constexpr int16_t R2_MERGEPENNOT = 14;
constexpr int16_t R2_MERGEPEN = 15;
constexpr int16_t R2_WHITE = 16;

// Ternary raster operations for blits: the operation index in bits 16..23, as the system codes them.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Background modes.
constexpr int16_t TRANSPARENT = 1;
constexpr int16_t OPAQUE = 2;

// Text alignment.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// ExtTextOut options.
constexpr UINT ETO_GRAYED = 1;
constexpr UINT ETO_OPAQUE = 2;
constexpr UINT ETO_CLIPPED = 4;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_TABSTOP = 0x0080;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_EXTERNALLEADING = 0x0200;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_INTERNAL = 0x1000;

// Pen styles.
constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_DASHDOT = 3;
constexpr UINT PS_DASHDOTDOT = 4;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERN = 5;
constexpr int16_t HS_HORIZONTAL = 0;
constexpr int16_t HS_VERTICAL = 1;
constexpr int16_t HS_FDIAGONAL = 2;
constexpr int16_t HS_BDIAGONAL = 3;
constexpr int16_t HS_CROSS = 4;
constexpr int16_t HS_DIAGCROSS = 5;

// Stock objects.
constexpr int16_t WHITE_BRUSH = 0;
constexpr int16_t LTGRAY_BRUSH = 1;
constexpr int16_t GRAY_BRUSH = 2;
constexpr int16_t DKGRAY_BRUSH = 3;
constexpr int16_t BLACK_BRUSH = 4;
constexpr int16_t NULL_BRUSH = 5;
constexpr int16_t HOLLOW_BRUSH = NULL_BRUSH;
constexpr int16_t WHITE_PEN = 6;
constexpr int16_t BLACK_PEN = 7;
constexpr int16_t NULL_PEN = 8;
constexpr int16_t OEM_FIXED_FONT = 10;
constexpr int16_t ANSI_FIXED_FONT = 11;
constexpr int16_t ANSI_VAR_FONT = 12;
constexpr int16_t SYSTEM_FONT = 13;
constexpr int16_t DEVICE_DEFAULT_FONT = 14;
constexpr int16_t DEFAULT_PALETTE = 15;
constexpr int16_t SYSTEM_FIXED_FONT = 16;

// Object types (GetObjectType is ours; the numbers follow the later system's).
constexpr int16_t OBJ_PEN = 1;
constexpr int16_t OBJ_BRUSH = 2;
constexpr int16_t OBJ_DC = 3;
constexpr int16_t OBJ_PAL = 5;
constexpr int16_t OBJ_FONT = 6;
constexpr int16_t OBJ_BITMAP = 7;
constexpr int16_t OBJ_REGION = 8;
constexpr int16_t OBJ_MEMDC = 10;

// Font weights, character sets, precisions, qualities, pitches and families.
constexpr int16_t FW_DONTCARE = 0;
constexpr int16_t FW_NORMAL = 400;
constexpr int16_t FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
// Text metric pitch bits (tmPitchAndFamily): the "fixed pitch" bit is set for variable-pitch fonts.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;
// EnumFonts font types.
constexpr int16_t RASTER_FONTTYPE = 0x0001;
constexpr int16_t DEVICE_FONTTYPE = 0x0002;
constexpr int16_t TRUETYPE_FONTTYPE = 0x0004;

// Device-independent bitmaps.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// Stretch modes.
constexpr int16_t BLACKONWHITE = 1;
constexpr int16_t WHITEONBLACK = 2;
constexpr int16_t COLORONCOLOR = 3;

// Regions.
constexpr int16_t ERROR = 0;
constexpr int16_t NULLREGION = 1;
constexpr int16_t SIMPLEREGION = 2;
constexpr int16_t COMPLEXREGION = 3;
constexpr int16_t RGN_AND = 1;
constexpr int16_t RGN_OR = 2;
constexpr int16_t RGN_XOR = 3;
constexpr int16_t RGN_DIFF = 4;
constexpr int16_t RGN_COPY = 5;

// Device capabilities (GetDeviceCaps indexes) and their values.
constexpr int16_t DRIVERVERSION = 0;
constexpr int16_t TECHNOLOGY = 2;
constexpr int16_t HORZSIZE = 4;
constexpr int16_t VERTSIZE = 6;
constexpr int16_t HORZRES = 8;
constexpr int16_t VERTRES = 10;
constexpr int16_t BITSPIXEL = 12;
constexpr int16_t PLANES = 14;
constexpr int16_t NUMBRUSHES = 16;
constexpr int16_t NUMPENS = 18;
constexpr int16_t NUMMARKERS = 20;
constexpr int16_t NUMFONTS = 22;
constexpr int16_t NUMCOLORS = 24;
constexpr int16_t PDEVICESIZE = 26;
constexpr int16_t CURVECAPS = 28;
constexpr int16_t LINECAPS = 30;
constexpr int16_t POLYGONALCAPS = 32;
constexpr int16_t TEXTCAPS = 34;
constexpr int16_t CLIPCAPS = 36;
constexpr int16_t RASTERCAPS = 38;
constexpr int16_t ASPECTX = 40;
constexpr int16_t ASPECTY = 42;
constexpr int16_t ASPECTXY = 44;
constexpr int16_t LOGPIXELSX = 88;
constexpr int16_t LOGPIXELSY = 90;
constexpr int16_t SIZEPALETTE = 104;
constexpr int16_t NUMRESERVED = 106;
constexpr int16_t COLORRES = 108;
constexpr int16_t DT_PLOTTER = 0;
constexpr int16_t DT_RASDISPLAY = 1;
constexpr int16_t DT_RASPRINTER = 2;
constexpr UINT RC_BITBLT = 0x0001;
constexpr UINT RC_BANDING = 0x0002;
constexpr UINT RC_SCALING = 0x0004;
constexpr UINT RC_BITMAP64 = 0x0008;
constexpr UINT RC_GDI20_OUTPUT = 0x0010;
constexpr UINT RC_DI_BITMAP = 0x0080;
constexpr UINT RC_PALETTE = 0x0100;
constexpr UINT RC_DIBTODEV = 0x0200;
constexpr UINT RC_BIGFONT = 0x0400;
constexpr UINT RC_STRETCHBLT = 0x0800;
constexpr UINT RC_FLOODFILL = 0x1000;
constexpr UINT RC_STRETCHDIB = 0x2000;

// Printing escapes and results.
constexpr int16_t NEWFRAME = 1;
constexpr int16_t ABORTDOC = 2;
constexpr int16_t QUERYESCSUPPORT = 8;
constexpr int16_t SETABORTPROC = 9;
constexpr int16_t STARTDOC = 10;
constexpr int16_t ENDDOC = 11;
constexpr int16_t GETPHYSPAGESIZE = 12;
constexpr int16_t GETPRINTINGOFFSET = 13;
constexpr int16_t PASSTHROUGH = 19;
constexpr int16_t SP_ERROR = -1;
constexpr int16_t SP_APPABORT = -2;
constexpr int16_t SP_USERABORT = -3;
constexpr int16_t SP_OUTOFDISK = -4;
constexpr int16_t SP_OUTOFMEMORY = -5;
// Printer settings fields.
constexpr DWORD DM_ORIENTATION = 0x0001;
constexpr DWORD DM_PAPERSIZE = 0x0002;
constexpr DWORD DM_COPIES = 0x0100;
constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;
constexpr int16_t DMPAPER_LETTER = 1;
constexpr int16_t DMPAPER_A4 = 9;

// ---- Device contexts ----
HDC CreateCompatibleDC(HDC hdc); // 0: compatible with the screen
// A printer context: driver and device name the printer, output names the PDF file to write (null:
// a file in the temporary directory, see printer_output_path). The settings record may be null.
HDC CreateDC(const char* driver, const char* device, const char* output, const DEVMODE* settings);
HDC CreateIC(const char* driver, const char* device, const char* output, const DEVMODE* settings);
BOOL DeleteDC(HDC hdc);
int16_t SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int16_t saved); // saved < 0: relative to the newest state
int16_t GetDeviceCaps(HDC hdc, int16_t index);

COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
int16_t SetBkMode(HDC hdc, int16_t mode);
int16_t GetBkMode(HDC hdc);
int16_t SetROP2(HDC hdc, int16_t rop);
int16_t GetROP2(HDC hdc);
int16_t SetStretchBltMode(HDC hdc, int16_t mode);
int16_t GetStretchBltMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
DWORD SetBrushOrg(HDC hdc, int16_t x, int16_t y); // previous origin: x low word, y high
DWORD GetBrushOrg(HDC hdc);
DWORD SetViewportOrg(HDC hdc, int16_t x, int16_t y); // previous origin
DWORD GetViewportOrg(HDC hdc);
DWORD SetWindowOrg(HDC hdc, int16_t x, int16_t y);
DWORD GetWindowOrg(HDC hdc);
DWORD GetCurrentPosition(HDC hdc);
BOOL DPtoLP(HDC hdc, POINT* points, int16_t count);
BOOL LPtoDP(HDC hdc, POINT* points, int16_t count);

int16_t IntersectClipRect(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom);
int16_t ExcludeClipRect(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom);
int16_t SelectClipRgn(HDC hdc, HRGN region); // the region is copied; 0 removes the clipping
int16_t GetClipBox(HDC hdc, RECT* box);
BOOL PtVisible(HDC hdc, int16_t x, int16_t y);

// ---- Objects ----
HGDIOBJ GetStockObject(int16_t index);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object); // the previous object of that kind, or 0 on failure
BOOL DeleteObject(HGDIOBJ object);
int16_t GetObject(HGDIOBJ object, int16_t size, void* out);
int16_t GetObjectType(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, int16_t type);
BOOL UnrealizeObject(HGDIOBJ object);

HPEN CreatePen(int16_t style, int16_t width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateHatchBrush(int16_t hatch, COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// A packed device-independent bitmap (header, colour table, bits) in a global memory block.
HBRUSH CreateDIBPatternBrush(HGLOBAL packed_dib, UINT usage);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// ---- Regions ----
HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
void SetRectRgn(HRGN region, int16_t left, int16_t top, int16_t right, int16_t bottom);
int16_t CombineRgn(HRGN dest, HRGN a, HRGN b, int16_t mode);
int16_t OffsetRgn(HRGN region, int16_t dx, int16_t dy);
int16_t GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int16_t x, int16_t y);
BOOL EqualRgn(HRGN a, HRGN b);

// ---- Fonts ----
HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight, BYTE italic,
    BYTE underline, BYTE strike_out, BYTE charset, BYTE out_precision, BYTE clip_precision, BYTE quality,
    BYTE pitch_and_family, const char* face);
// Font files: "TAVSYS.FON" (any directory, any case) is the run time's own font and maps to the font
// that ships with the program; other names are host font files. Returns the number of fonts added.
int16_t AddFontResource(const char* file);
BOOL RemoveFontResource(const char* file);
using FONTENUMPROC = int16_t (*)(const LOGFONT* font, const TEXTMETRIC* metrics, int16_t font_type, LPARAM data);
// Calls proc for each face (face null) or each style of one face, until proc returns 0; returns the
// last value proc returned (0 when there was nothing to enumerate).
int16_t EnumFonts(HDC hdc, const char* face, FONTENUMPROC proc, LPARAM data);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);
int16_t GetTextFace(HDC hdc, int16_t size, char* face);

// ---- Text (Windows-1252 bytes; count -1 means zero-terminated where noted) ----
BOOL TextOut(HDC hdc, int16_t x, int16_t y, const char* text, int16_t count);
BOOL ExtTextOut(
    HDC hdc, int16_t x, int16_t y, UINT options, const RECT* rect, const char* text, UINT count, const int16_t* dx);
DWORD GetTextExtent(HDC hdc, const char* text, int16_t count); // width low word, height high word
BOOL GetTextExtentPoint(HDC hdc, const char* text, int16_t count, SIZE* size);
// The advance widths of characters first .. last (widths holds last - first + 1 entries).
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int16_t* widths);
// Tab stops in logical units from tab_origin; no stops: every 8 average character widths.
DWORD TabbedTextOut(HDC hdc, int16_t x, int16_t y, const char* text, int16_t count, int16_t tab_count,
    const int16_t* tab_stops, int16_t tab_origin);
DWORD GetTabbedTextExtent(HDC hdc, const char* text, int16_t count, int16_t tab_count, const int16_t* tab_stops);
int16_t DrawText(HDC hdc, const char* text, int16_t count, RECT* rect, UINT format); // count -1: to the zero

// ---- Lines and shapes ----
DWORD MoveTo(HDC hdc, int16_t x, int16_t y); // previous position
BOOL LineTo(HDC hdc, int16_t x, int16_t y);  // the end point itself is not drawn
BOOL Polyline(HDC hdc, const POINT* points, int16_t count);
BOOL Rectangle(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom);
BOOL RoundRect(
    HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t ellipse_width, int16_t ellipse_height);
BOOL Ellipse(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom);
int16_t FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int16_t FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC hdc, const RECT* rect);
COLORREF SetPixel(HDC hdc, int16_t x, int16_t y, COLORREF colour);
COLORREF GetPixel(HDC hdc, int16_t x, int16_t y); // 0xFFFFFFFF outside the clipping

// ---- Blits and bitmaps ----
BOOL PatBlt(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop);
BOOL BitBlt(
    HDC dest, int16_t x, int16_t y, int16_t width, int16_t height, HDC source, int16_t sx, int16_t sy, DWORD rop);
BOOL StretchBlt(HDC dest, int16_t x, int16_t y, int16_t width, int16_t height, HDC source, int16_t sx, int16_t sy,
    int16_t swidth, int16_t sheight, DWORD rop);
HBITMAP CreateBitmap(int16_t width, int16_t height, BYTE planes, BYTE bits_per_pixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
HBITMAP CreateCompatibleBitmap(HDC hdc, int16_t width, int16_t height);
// Device-dependent bits: rows padded to 16 bits; 1 bit per pixel (set = white) or 3 bytes (blue,
// green, red) per pixel for colour bitmaps.
int32_t GetBitmapBits(HBITMAP bitmap, int32_t size, void* bits);
int32_t SetBitmapBits(HBITMAP bitmap, int32_t size, const void* bits);
DWORD GetBitmapDimension(HBITMAP bitmap);

// Device-independent bitmaps. The colour table follows the header in info; with DIB_PAL_COLORS it
// holds 16-bit indexes into the device context's palette. GetDIBits with bits null fills in the header
// (image size) and the colour table only; asked for BI_RLE8 or BI_RLE4 it compresses.
int16_t GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int16_t SetDIBits(
    HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
HBITMAP CreateDIBitmap(
    HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info, UINT usage);
int16_t SetDIBitsToDevice(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, int16_t sx, int16_t sy,
    UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int16_t StretchDIBits(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, int16_t sx, int16_t sy,
    int16_t swidth, int16_t sheight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---- Palettes ----
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
COLORREF GetNearestColor(HDC hdc, COLORREF colour);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);

// ---- Printing ----
int16_t StartDoc(HDC hdc, const DOCINFO* info);
int16_t StartPage(HDC hdc);
int16_t EndPage(HDC hdc);
int16_t EndDoc(HDC hdc);
int16_t AbortDoc(HDC hdc);
// The printing escapes: NEWFRAME, STARTDOC (in: the document name), ENDDOC, ABORTDOC, QUERYESCSUPPORT
// (in: the escape number as a 16-bit word), GETPHYSPAGESIZE and GETPRINTINGOFFSET (out: POINT),
// SETABORTPROC (accepted, the procedure is not called) and PASSTHROUGH (in: a 16-bit count and that
// many bytes; a PDF has no printer language, so the bytes are drawn as text at the current position).
int16_t Escape(HDC hdc, int16_t escape, int16_t in_size, const void* in, void* out);

namespace gdi {

// A device context drawing on a caller's ARGB32 image surface (the screen, a test's canvas). The
// surface must outlive the context; DeleteDC releases the context only.
HDC create_dc_for_surface(cairo_surface_t* surface);

// The windowing code's hook: a context whose surface, origin and visible area belong to a window. The
// origin is where the window's (0, 0) lies on the surface; drawing is clipped to `visible` (surface
// coordinates), which the windowing code updates when windows move, size or restack.
HDC create_window_dc(HWND window, cairo_surface_t* surface, int16_t origin_x, int16_t origin_y, const RECT& visible);
void set_window_dc_area(HDC hdc, int16_t origin_x, int16_t origin_y, const RECT* visible_rects, int16_t count);
class Region;
void set_window_dc_area(HDC hdc, int16_t origin_x, int16_t origin_y, const Region& visible);
HWND window_of_dc(HDC hdc); // 0 for other contexts

// The file a printer context writes (after EndDoc it is complete; a document that ended no page
// leaves no file).
const char* printer_output_path(HDC hdc);
// The surface of a memory context's bitmap (for the backend's screenshots and tests), or null.
cairo_surface_t* bitmap_surface(HBITMAP bitmap);

// The screen surface, on which CreateDC("DISPLAY", ...) draws (the windowing code sets it).
void set_screen_surface(cairo_surface_t* surface);
// The screen's size, which screen-compatible memory contexts report (the windowing code sets it).
void set_screen_size(int32_t width, int32_t height);

// Called after RealizePalette changed the system palette, with the context that realized it (the
// windowing code tells the windows).
void set_palette_changed_handler(void (*handler)(HDC hdc));

// Number of live handles in the table (for tests of leaks).
int live_handle_count();

} // namespace gdi
