// DRAVIK10 as a module: its resources (the binding table and the expression code among them) and the
// initial bytes of its data segment, in which the routine slots lie.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <span>

namespace shell {

struct ProgramModule {
    HINSTANCE instance = 0;
    // The program's data segment: a block of the run time's memory holding the initial bytes, kept for
    // the life of the process.
    std::span<uint8_t> data;
    uint16_t text_stack = 0;
};

// Registers the program's module ("DRAVIK10.EXE") and makes its data segment; instance 0 when there is
// no memory for the data segment.
ProgramModule load_program_module();

} // namespace shell
