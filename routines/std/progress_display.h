// The progress of long cardfile work (sorting, indexing, compacting) as the user sees it: a small
// window over the caller's card window with a line of text and a bar that fills. It comes only for a
// large cardfile and only when the caller named its window; it goes when the work ends, on every path.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string>

namespace baslib {

constexpr uint16_t kProgressDialog = 101;
constexpr int16_t kProgressText = 300;
constexpr int16_t kProgressFrame = 301;
constexpr int16_t kProgressBar = 302;

class ProgressDisplay {
public:
    // Cardfiles of fewer cards are done before a display would be read.
    static constexpr uint32_t kShownFrom = 5000;

    // `caption` names the work ("Sorting Cards"); `steps` is how many steps make the whole.
    ProgressDisplay(HWND owner, const char* caption, uint32_t cards, uint32_t steps);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // Shows that `done` steps of all are done, when that changes the hundredth shown. The caller lets
    // the system run afterwards, which paints the change.
    void show(uint32_t done);
    HWND window() const { return m_dialog; }

private:
    HWND m_dialog = 0;
    uint32_t m_cards = 0;
    uint32_t m_steps = 0;
    int m_shown = -1;
    int16_t m_bar_width = 0;
    int16_t m_bar_height = 0;
};

} // namespace baslib
