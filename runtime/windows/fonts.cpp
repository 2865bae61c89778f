// The run time's fonts and colours: the system font and its record, fonts made from font records,
// font records stored in cardfiles, colour brushes and the caption bars of child card windows.
#include "platform/gdi/gdi.h"
#include "platform/kernel/dos_file_api.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/user.h"
#include "runtime/cardfile/handle_format.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/fonts_format.h"
#include "runtime/windows/library_state.h"

#include <cstring>

namespace windows {
// Defined with the library state: one registered block, filled on its first call with the system
// font's logical font.
LOGFONT* system_logfont_record();
} // namespace windows

namespace {

using namespace windows::fonts_format;

// The buffer that SET_FILE_FONT reads into: one for the whole system, in a registered block.
uint8_t* file_font_buffer()
{
    // Made on the first call and kept. Every SET_FILE_FONT returns this block, so each call
    // overwrites the record that the previous call gave out.
    static uint8_t* buffer = static_cast<uint8_t*>(TAVALLOC(kFontRecordSize));
    return buffer;
}

bool read_exact(HFILE file, void* out, UINT count) { return _lread(file, out, count) == count; }

COLORREF colour_of(const uint8_t* blue_green_red)
{
    // Stored bytes run blue, green, red, while a COLORREF keeps red in its low byte: bytes 00 00
    // FF give 0x0000FF, pure red.
    return static_cast<COLORREF>(blue_green_red[2] | (blue_green_red[1] << 8) | (blue_green_red[0] << 16));
}

} // namespace

extern "C" {

HFONT GET_HSYSTEM_FONT() { return windows::library().system_font; }

void* GET_SYSTEM_LOGFONT()
{
    windows::library();
    return windows::system_logfont_record();
}

HFONT GETTAVFONTHANDLE(const void* record, uint32_t* colour)
{
    windows::LibraryState& lib = windows::library();
    if (colour)
        *colour = kNoColour;
    // A record needs all 54 bytes inside registered memory. Otherwise the shared system font
    // stands in, and the colour stays 0xFF000000.
    if (!record || kernel::bytes_after(kernel::far_of(record)) < kFontRecordSize)
        return lib.system_font;
    LOGFONT font {};
    std::memcpy(&font, record, sizeof font);
    // Forces the face name to end inside the record, whatever bytes the caller stored there.
    font.lfFaceName[sizeof font.lfFaceName - 1] = 0;
    HFONT made = CreateFontIndirect(&font);
    if (colour)
        *colour = cards::get_u32(static_cast<const uint8_t*>(record) + kFontColour);
    return made ? made : lib.system_font;
}

void DELTAVFONTHANDLE(HFONT font)
{
    // Skipping the system font lets callers hand back anything GETTAVFONTHANDLE returned,
    // including its fallback.
    if (font && font != windows::library().system_font)
        DeleteObject(font);
}

void* SET_FILE_FONT(uint32_t position, void* handle)
{
    windows::library();
    if (!handle || handle == reinterpret_cast<void*>(UINTPTR_MAX)
        || kernel::bytes_after(kernel::far_of(handle)) < cardfile::kHandleSize)
        return nullptr;
    uint16_t file_word = cards::get_u16(static_cast<const uint8_t*>(handle) + cardfile::kHandleFile);
    auto file = static_cast<HFILE>(file_word);
    uint8_t* buffer = file_font_buffer();
    // A file word of 0 or 0xFFFF counts as no open file.
    if (file_word == 0xFFFF || file_word == 0 || !buffer)
        return nullptr;
    uint8_t head[4] {};
    if (_llseek(file, static_cast<int32_t>(position), 0) < 0 || !read_exact(file, head, sizeof head))
        return nullptr;
    // If the word after the length is 0xFFFF, the record follows it directly. Otherwise a 0xFFFF
    // marker must sit at position + length - 44, and the record follows that marker: 200 + 80 - 44
    // = 236, with the record from 238.
    if (cards::get_u16(head + 2) != 0xFFFF) {
        int32_t marker_at = static_cast<int32_t>(position) + cards::get_u16(head) - 44;
        uint8_t marker[2] {};
        if (marker_at < 0 || _llseek(file, marker_at, 0) < 0 || !read_exact(file, marker, sizeof marker)
            || cards::get_u16(marker) != 0xFFFF)
            return nullptr;
    }
    // The record starts right after the 0xFFFF word just read; a file that ends sooner gives null.
    if (!read_exact(file, buffer, kFontRecordSize))
        return nullptr;
    return buffer;
}

HBRUSH CREATECOLORBRUSH(const uint8_t* colours)
{
    if (!colours)
        return 0;
    bool solid = true;
    // Bytes 4 to 15 all 0xFF mean a solid brush of the foreground colour.
    for (size_t i = kSolidTest; i < kColoursSize; ++i)
        solid = solid && colours[i] == 0xFF;
    if (solid)
        return CreateSolidBrush(colour_of(colours + kForeground));

    // An 8 x 8 one-bit bitmap: header, two colours (background, foreground), rows bottom first.
    constexpr DWORD kPackedSize = 40 + 8 + 8 * 4;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPackedSize);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    if (!bytes) {
        if (block)
            GlobalFree(block);
        return 0;
    }
    cards::put_u32(bytes, 40);
    cards::put_u32(bytes + 4, 8);
    cards::put_u32(bytes + 8, 8);
    cards::put_u16(bytes + 12, 1);
    cards::put_u16(bytes + 14, 1);
    // Colour-table entries are blue, green, red, spare, which is the stored order, so the bytes
    // copy as they are: entry 0 is the background, entry 1 the foreground.
    std::memcpy(bytes + 40, colours + kBackground, 3);
    std::memcpy(bytes + 44, colours + kForeground, 3);
    for (size_t k = 0; k < kPatternRows; ++k)
        bytes[48 + 4 * k] = colours[kColoursSize - 1 - k];
    GlobalUnlock(block);
    HBRUSH brush = CreateDIBPatternBrush(block, DIB_RGB_COLORS);
    GlobalFree(block);
    return brush;
}

void DRAWCHILDWINDOWBORDER(HWND window, int16_t active)
{
    windows::library();
    if (!IsWindow(window))
        return;
    // Bit 0x0004 of window word 12 picks the sizing frame's metrics over the thin border's.
    bool sizing = GetWindowWord(window, 12) & 0x0004;
    RECT r {};
    GetWindowRect(window, &r);
    int16_t width = static_cast<int16_t>(r.right - r.left);
    int16_t frame_x = GetSystemMetrics(sizing ? SM_CXFRAME : SM_CXBORDER);
    int16_t frame_y = GetSystemMetrics(sizing ? SM_CYFRAME : SM_CYBORDER);
    int16_t button = static_cast<int16_t>(GetSystemMetrics(SM_CXSIZE) + 1);
    // The rectangle is in window coordinates and leaves one button's room at the left and two at
    // the right: width 200, frame 1 and button 19 give a bar from 20 to 161.
    RECT caption { static_cast<int16_t>(frame_x + button), frame_y,
        static_cast<int16_t>(width - (2 * button + frame_x)),
        static_cast<int16_t>(frame_y + GetSystemMetrics(SM_CYSIZE)) };

    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    COLORREF fill = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &caption, brush);
    char text[256] {};
    if (GetWindowText(window, text, sizeof text) > 0) {
        HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        COLORREF old_text = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        COLORREF old_back = SetBkColor(dc, fill);
        DrawText(dc, text, -1, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetBkColor(dc, old_back);
        SetTextColor(dc, old_text);
        SelectObject(dc, old_font);
    }
    ReleaseDC(window, dc);
    DeleteObject(brush);
}

} // extern "C"
