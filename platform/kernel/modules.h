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
#include <string>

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

// Makes a linked deliverable (the program itself, TAVLIB) known as a module, so that it has an instance
// handle, its exports can be looked up by name and its resources found. The module's file is the host
// file that holds `info`; its DOS file name is dos_file_name, or the module name with ".EXE" for the
// program and ".DLL" for a library. Registering the same info again gives the same handle. A linked
// module stays for the life of the process: FreeLibrary never takes its usage below 1.
HINSTANCE register_module(const ModuleInfo& info, const char* dos_file_name = nullptr);

// The directory in which LoadLibrary looks for library files: the directory of the running program
// unless a test set another. An empty directory puts the program's own back.
void set_program_directory(const std::string& host_directory);
std::string program_directory();

// The module table of a handle, or null when the handle names no module.
const ModuleInfo* module_info(HINSTANCE instance);

} // namespace kernel

// Loads a library by its DOS file name ("BASLIB.DLL"; a name without an extension gets ".DLL"), or
// counts one more use of it when a module of that name is already there. The library file is found in
// the program's directory without regard to case, either in the host's form ("libbaslib.so") or under
// its own name in lower case ("baslib.dll"). Returns the instance handle (32 or more), or the system's
// error code below 32: 2 when no such file exists, 11 when the file is not a library with its own
// module table.
HINSTANCE LoadLibrary(const char* dos_name);
// Counts one use less; the library is unloaded, and its loaded resources freed, with the last use.
void FreeLibrary(HINSTANCE instance);
// The far address of an exported routine, looked up without regard to case but with its characters
// and underscores as stored: "Color_System_Defaults" finds COLOR_SYSTEM_DEFAULTS, "Color_SystemDefaults"
// does not. 0 when the module or the name is unknown.
FarPtr GetProcAddress(HINSTANCE instance, const char* name);
// The handle of a loaded module by its module name ("BASLIB") or file name ("C:\DRAVIK\BASLIB.DLL"),
// without regard to case; 0 when it is not loaded.
HMODULE GetModuleHandle(const char* name);
// The full DOS path of the module's file into out (at most size - 1 characters and a zero); returns the
// number of characters copied, 0 for an unknown module.
int16_t GetModuleFileName(HINSTANCE instance, char* out, int16_t size);
// The number of uses of a module (LoadLibrary calls not yet freed, plus one for a linked module); 0
// for an unknown handle.
int16_t GetModuleUsage(HINSTANCE instance);

// Publishes a deliverable's ModuleInfo under the one symbol the loader looks for.
#define DRAVIK_MODULE(info_expr)                                                                                       \
    extern "C" __attribute__((visibility("default"))) const ::kernel::ModuleInfo* dravik_module_info()                 \
    {                                                                                                                  \
        return &(info_expr);                                                                                           \
    }
