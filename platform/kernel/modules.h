// Modules: the program and its libraries, loaded by their DOS file names, with their exported routines
// looked up by name without regard to case, and their resources found by type and number.
//
// Each deliverable describes itself with one ModuleInfo (its name, its export table and its resource
// table) and publishes it with DRAVIK_MODULE. The loader reads that table instead of the host's symbol
// table, because the host's lookup is case-sensitive and the run time's is not.
#pragma once

#include "platform/kernel/segments.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace kernel {

struct ExportEntry {
    const char* name; // as the library exports it, upper case by convention
    RawProc proc;
};

// Resource types by number, as the system numbers them.
constexpr uint16_t RT_CURSOR = 1;
constexpr uint16_t RT_BITMAP = 2;
constexpr uint16_t RT_ICON = 3;
constexpr uint16_t RT_MENU = 4;
constexpr uint16_t RT_DIALOG = 5;
constexpr uint16_t RT_STRING = 6;
constexpr uint16_t RT_FONT = 8;
constexpr uint16_t RT_ACCELERATOR = 9;
constexpr uint16_t RT_RCDATA = 10;

struct ResourceEntry {
    uint16_t type; // RT_*, or a number of the module's own
    uint16_t id;   // for RT_STRING, the string's own number (the loader does the grouping)
    const uint8_t* data;
    uint32_t size;
};

struct ModuleInfo {
    const char* name; // module name, e.g. "TAVLIB"
    const ExportEntry* exports;
    size_t export_count;
    const ResourceEntry* resources;
    size_t resource_count;
};

} // namespace kernel

// Publishes a deliverable's ModuleInfo under the one symbol the loader looks for.
#define DRAVIK_MODULE(info_expr)                                                                           \
    extern "C" __attribute__((visibility("default"))) const ::kernel::ModuleInfo* dravik_module_info()  \
    {                                                                                                      \
        return &(info_expr);                                                                               \
    }
