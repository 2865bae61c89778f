// The routine-binding table (resource RCDATA 9 of the program): the routines the program calls by
// name, grouped by the routine library that exports them.
//
// The table is a run of library groups ended by a group whose routine count is 0:
//   0  word    routine count n; 0 ends the table
//   2  word    library-handle slot: where the loaded library's handle is stored
//   4  text    the library's file name ("BASLIB.DLL"), zero-terminated
//   then n routine entries:
//      word    routine slot: where the routine's far entry address is stored
//      text    the routine's exported name, zero-terminated
//
// Slots are offsets in the program's data segment: a library-handle slot holds a 16-bit handle, a
// routine slot a 32-bit far address.
#pragma once

#include <cstddef>

namespace shell::binding_table {

constexpr size_t kRoutineCount = 0;
constexpr size_t kHandleSlot = 2;
constexpr size_t kLibraryName = 4;

constexpr size_t kRoutineSlot = 0;
constexpr size_t kRoutineName = 2;

constexpr size_t kHandleSlotSize = 2;
constexpr size_t kRoutineSlotSize = 4;

} // namespace shell::binding_table
