// Binding the program's routines at start-up and letting their libraries go at shut-down.
#pragma once

#include "shell/routine_slots.h"

#include <cstdint>
#include <span>

namespace shell {

enum class BindingOutcome : uint8_t {
    Bound,            // every group before the table's end was loaded and bound
    LibraryNotLoaded, // "Can't Load Module" was shown
    RoutineNotFound,  // "Can't Find" was shown
    TableDamaged,     // the table runs past its resource or names a slot outside the data segment
};

// The text of the "Can't Find" box: the routine's name, "\n in \n" and the library's file name, in at
// most this many bytes with the terminating zero.
constexpr uint32_t kNotFoundTextLimit = 512;

// Walks the table: loads each group's library by its file name into the group's handle slot and looks
// up each routine's name in it, without regard to case, into the routine's slot. The first library that
// cannot be loaded, or the first name that its library does not export, is shown to the user in a
// message box without owner and with the stop icon, and ends the binding. Libraries loaded before a
// failure stay loaded; the program ends right after, and ending the program releases them.
BindingOutcome bind_routines(std::span<const uint8_t> table, RoutineSlots& slots);

// Frees, group by group up to the table's end, the library whose handle the group's slot holds.
void free_routine_libraries(std::span<const uint8_t> table, const RoutineSlots& slots);

} // namespace shell
