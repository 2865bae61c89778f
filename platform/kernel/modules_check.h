// A check of a module table for the faults that would make binding by name ambiguous, for the tests of
// each deliverable: every library calls it on its own ModuleInfo.
#pragma once

#include "platform/kernel/modules.h"

#include <string>
#include <vector>

namespace kernel {

// The faults of a module table, one text each: an export without a name or procedure, two exports
// whose names are the same without regard to case (lookup would find only the first), two resources
// of the same type and number. Empty when the table is sound.
std::vector<std::string> module_table_faults(const ModuleInfo& info);

} // namespace kernel
