// The run time's system font as the program takes it at start-up.
#pragma once

#include "platform/types.h"

namespace shell {

// FIXME: TAVLIB does not export GET_HSYSTEM_FONT yet (it comes with the card windows' fonts). Until it
// does, this gives the screen's stock system font, and the program's measurements are taken with it.
// When the export lands, this call becomes GET_HSYSTEM_FONT() and this file goes away.
HFONT run_time_system_font();

} // namespace shell
