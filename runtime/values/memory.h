// The run time's own view of its memory routines, for callers inside TAVLIB.
#pragma once

#include <cstdint>

namespace tav {

// TAVALLOCVAR for internal callers: also reports the number of paragraphs obtained (0 on failure),
// by which the caller sizes its work.
void* alloc_var(uint16_t paragraphs, uint16_t* obtained);

} // namespace tav
