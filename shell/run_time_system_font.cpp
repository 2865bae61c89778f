/*
 * Gives GDI's stock SYSTEM_FONT, a stock object that needs no DeleteObject.
 */
#include "shell/run_time_system_font.h"

#include "platform/gdi/gdi.h"

namespace shell {

HFONT run_time_system_font() { return static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

} // namespace shell
