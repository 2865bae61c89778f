#include "runtime/windows/library_state.h"

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/cardfile/design_release.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/designs/line_units.h"
#include "runtime/edit/edit_control.h"
#include "runtime/tavlib.h"
#include "runtime/values/intl.h"
#include "runtime/windows/fonts_format.h"
#include "runtime/windows/object_events.h"

#include <cstring>

namespace windows {

namespace {

LibraryState g_state;
bool g_started = false;

LOGFONT system_logfont()
{
    LOGFONT font {};
    font.lfHeight = fonts_format::kSystemFontHeight;
    font.lfWeight = FW_BOLD;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(font.lfFaceName, fonts_format::kSystemFace, sizeof font.lfFaceName - 1);
    return font;
}

// Windows that exist are told that the fonts changed; before the windowing services run there are
// none to tell, so they are not started for it.
void announce_font_change()
{
    if (user::started())
        SendMessage(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}

// The character height of the system font, measured on a context compatible with the screen.
uint16_t measure_character_height(HFONT font)
{
    HDC dc = CreateCompatibleDC(0);
    if (!dc)
        return 0;
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRIC metrics {};
    BOOL measured = GetTextMetrics(dc, &metrics);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return measured && metrics.tmHeight > 0 ? static_cast<uint16_t>(metrics.tmHeight) : 0;
}

// A closing cardfile gives back the design it loaded: every main and card window that shows a card of
// that design takes it down first, with its controls.
void deactivate_released_design(void* design, void*)
{
    EnumWindows(DES_ACT_CBACK, static_cast<LPARAM>(kernel::far_of(design)));
}

} // namespace

// The logical-font record of the system font, for GET_SYSTEM_LOGFONT; lives in a registered block.
LOGFONT* system_logfont_record();

void start_up()
{
    if (g_started)
        return;
    g_started = true;
    g_state = LibraryState {};
    g_state.instance = cardfile::tavlib_instance();
    g_state.font_file_added = AddFontResource(fonts_format::kFontFile) > 0;
    if (g_state.font_file_added)
        announce_font_change();

    LOGFONT* record = system_logfont_record();
    if (record) {
        g_state.system_font = CreateFontIndirect(record);
        record->lfHeight = static_cast<int16_t>(record->lfHeight + fonts_format::kLargeFontExtra);
        g_state.large_system_font = CreateFontIndirect(record);
        record->lfHeight = static_cast<int16_t>(record->lfHeight - fonts_format::kLargeFontExtra);
    }
    edit::register_edit_class(g_state.instance);
    install_binding_redisplay();
    tav::load_intl_chars();
    cardfile::set_design_released_listener(deactivate_released_design, nullptr);

    uint16_t height = g_state.system_font ? measure_character_height(g_state.system_font) : 0;
    if (height) {
        g_state.character_height = height;
        cards::set_system_font_height(height);
    }
}

void shut_down()
{
    if (!g_started)
        return;
    if (g_state.system_font)
        DeleteObject(g_state.system_font);
    if (g_state.large_system_font)
        DeleteObject(g_state.large_system_font);
    if (g_state.font_file_added && RemoveFontResource(fonts_format::kFontFile))
        announce_font_change();
    cardfile::set_design_released_listener(nullptr, nullptr);
    g_state = LibraryState {};
    g_started = false;
}

LibraryState& library()
{
    start_up();
    return g_state;
}

bool is_system_font(HFONT font) { return font && (font == g_state.system_font || font == g_state.large_system_font); }

LOGFONT* system_logfont_record()
{
    static LOGFONT* record = [] {
        auto* block = static_cast<LOGFONT*>(TAVALLOC(sizeof(LOGFONT)));
        if (block)
            *block = system_logfont();
        return block;
    }();
    return record;
}

} // namespace windows
