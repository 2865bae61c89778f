// The card windows' share of the run time's state: one copy for the whole system, made when the card
// windows are first used (the program's start-up asks for the system font before it shows any card)
// and given back by shut_down().
#pragma once

#include "platform/kernel/segments.h"
#include "platform/types.h"

#include <array>
#include <cstdint>

namespace windows {

struct LibraryState {
    HINSTANCE instance = 0;
    HFONT system_font = 0;
    HFONT large_system_font = 0; // the system font two pixels taller: links and push buttons
    bool font_file_added = false;
    uint16_t character_height = 16; // of the system font on the screen
    HWND main_window = 0;
    HWND current_window = 0;
    uint8_t internal_flag0 = 0;
    // The card link whose link object was clicked last (88 bytes).
    std::array<uint8_t, 88> chosen_link {};
    // The object record that received the focus when the last editing loop started; all ones: none.
    FarPtr current_object = 0xFFFFFFFF;
};

// The state, after the library's start-up has run once.
LibraryState& library();

// The start-up: the run time's font file, the two system fonts, the international characters and
// the measured line unit. Runs once; library() calls it.
void start_up();
// Deletes both fonts and withdraws the font file; the next library() starts afresh.
void shut_down();

// The font to give back to the system font when a control goes: true for either system font.
bool is_system_font(HFONT font);

} // namespace windows
