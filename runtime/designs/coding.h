// The card design code reads and writes its integers through the shared little-endian helpers.
#pragma once

#include "platform/coding.h"

namespace cards {
using coding::get_u16;
using coding::get_u32;
using coding::put_u16;
using coding::put_u32;
} // namespace cards
