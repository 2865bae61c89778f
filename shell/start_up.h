// The program's entry: start-up, the main flow and shut-down.
//
// Start-up registers the window classes (first copy only), binds the routines that the binding table
// (RCDATA 9) names into their slots in the program's data segment, locks the expression code (RCDATA 8)
// for the expression engine, takes the display metrics and the number separators, and runs the main
// flow. When the flow returns, shut-down releases the expression code and the routine libraries.
#pragma once

#include "platform/types.h"
#include "shell/routine_slots.h"

#include <cstdint>
#include <functional>
#include <span>

namespace shell {

struct StartUp {
    HINSTANCE instance = 0;
    HINSTANCE previous_instance = 0;
    FarPtr command_line = 0;
    int16_t show_state = 0;
    // The module whose resources hold the binding table and the expression code (the program itself,
    // or a test's module).
    HINSTANCE resources = 0;
    // The program's data segment, which holds the routine slots and the flow's variables, and where in
    // it the text stack lies. Both belong to the caller and outlive the run.
    std::span<uint8_t> data;
    uint16_t text_stack = 0;
    // The slots the binding fills; null for slots in `data` itself.
    RoutineSlots* slots = nullptr;
    // The application's main flow; it returns when the user leaves the program.
    std::function<void()> main_flow;
};

// Runs the program: 1 after a normal run, 0 when start-up failed (a class that could not be
// registered, a missing binding table or expression code, or a routine library or routine that could
// not be bound, the last two shown to the user).
int16_t run_program(const StartUp& start);

} // namespace shell
