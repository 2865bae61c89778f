// The work of one DISPLAYCARD or DISPLAYCARDDESC call: the card, its instance, and for each object
// its control made or brought up to date (object_creators.cpp).
#pragma once

#include "platform/types.h"
#include "runtime/card_windows/private_messages.h"
#include "runtime/designs/design_reader.h"
#include "runtime/windows/card_chain.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace windows {

// DISPLAYCARD flags.
constexpr uint16_t kShow = 0;
constexpr uint16_t kPaint = 1;
constexpr uint16_t kRefresh = 2;

struct DisplayRun {
    HWND window = 0;
    HWND parent = 0;
    cards::CardDesign card;
    ChainElement instance;
    uint16_t flags = kShow;
    uint16_t options = 0;
    bool is_new = false;
    bool moved = false;
    int16_t move_x = 0;
    int16_t move_y = 0;
    size_t next_entry = 0;
    // Character heights (with internal leading) of the fonts measured during this call.
    std::vector<std::pair<HFONT, int16_t>> measured;
};

// The character height with internal leading of a font, measured once per call on a context like the
// screen's.
int16_t measure_font(DisplayRun& run, HFONT font);

// Makes the control(s) of one object (flags 0 on a new instance) or brings them up to date.
void show_object(DisplayRun& run, const cards::ObjectRecord& object);

// A vertical value of the card converted to pixels (positions and object heights).
int16_t card_vertical(const cards::CardDesign& card, int16_t value);

// The bytes of a list object's list, from its header on (bounded by the variable or the detached
// list's block); empty when there is none.
std::span<uint8_t> list_bytes(const cards::CardDesign& card, const cards::ObjectRecord& object);
// The items of a list as the controls show them, as far as the list's bytes hold them.
std::vector<std::string> list_item_texts(const cards::CardDesign& card, const cards::ObjectRecord& object);
// Fills a list box or combo box from the list and selects its current item.
void fill_list_control(HWND control, const cards::CardDesign& card, const cards::ObjectRecord& object);

// A font for an object or display entry from the program (message 0x1006), or 0.
HFONT fetch_font(HWND window, const cards::CardDesign& card, const void* part, uint32_t cardfile);

} // namespace windows
