// EXTLIB: the extended routine library. Programs bind its routines by name at start-up; every routine
// is a C function with the upper-case name it is bound by.
#pragma once

#include "platform/types.h"

#include <cstdint>
