// The program-wide values that start-up fills and the rest of the program reads for the whole run:
// the instance, the show state, the locked expression code, the system font, the display metrics and
// the number separators.
#pragma once

#include "platform/types.h"
#include "shell/display_metrics.h"
#include "shell/number_separators.h"

#include <cstdint>

namespace shell {

struct ProgramValues {
    HINSTANCE instance = 0;
    HINSTANCE previous_instance = 0; // non-zero when another copy of the program already runs
    FarPtr command_line = 0;         // kept for the flow, not read by the shell
    int16_t show_state = 0;          // the main flow adjusts it before opening the main window
    HGLOBAL binding_table = 0;       // loaded from start-up to shut-down
    HGLOBAL expression_code = 0;     // loaded and locked from start-up to shut-down
    const uint8_t* expression_code_bytes = nullptr;
    HFONT system_font = 0;
    NumberSeparators separators;
    DisplayMetrics display;
};

// The one set of values of the running program.
ProgramValues& program_values();

} // namespace shell
