// The cardfile code reads and writes its integers through the shared little-endian helpers.
#pragma once

#include "platform/coding.h"

namespace cardfile {
using coding::get_u16;
using coding::get_u32;
using coding::get_u8;
using coding::put_u16;
using coding::put_u32;
using coding::put_u8;
} // namespace cardfile
