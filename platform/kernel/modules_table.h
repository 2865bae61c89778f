// The module table shared by the module and resource services (internal to the kernel).
#pragma once

#include "platform/kernel/modules.h"

#include <string>

namespace kernel {

struct Module {
    HINSTANCE handle = 0;
    std::string name;        // module name, upper case ("BASLIB")
    std::string file_name;   // DOS file name without directory, upper case ("BASLIB.DLL")
    std::string host_path;   // the host file the module came from
    void* library = nullptr; // the host's handle of a loaded library; null for a linked module
    const ModuleInfo* info = nullptr;
    uint16_t usage = 0;
    bool linked = false;
};

// The module of an instance handle, or null.
Module* find_module(HINSTANCE instance);

// Frees what the resource services hold for a module that is going away (resources.cpp).
void release_module_resources(HINSTANCE instance);

// The DOS path of a host file under the given DOS file name (the module's directory as a DOS path).
std::string dos_path_of_module(const std::string& host_path, const std::string& dos_file_name);

} // namespace kernel
