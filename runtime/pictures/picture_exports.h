// The picture routines' lines of TAVLIB's export table, by the names programs bind them with.
#pragma once

#include "platform/kernel/modules.h"

#include <span>

namespace pictures {

std::span<const kernel::ExportEntry> picture_exports();

} // namespace pictures
