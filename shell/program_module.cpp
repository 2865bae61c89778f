/*
 * Builds the program's module: copies the initial data image into a block of the run time's
 * memory, registers the module with its resource table, and gives instance, data segment and
 * text-stack offset together.
 */
#include "shell/program_module.h"

#include "dravik10_resources.h"
#include "platform/kernel/modules.h"
#include "runtime/tavlib.h"

#include <cstring>

namespace shell {

namespace {

const kernel::ModuleInfo kProgram = { "DRAVIK10", nullptr, 0, dravik10::kResources, dravik10::kResourceCount };

} // namespace

ProgramModule load_program_module()
{
    ProgramModule program;
    auto* data = static_cast<uint8_t*>(TAVALLOC(dravik10::kDataSize));
    // Without memory the module is not registered either, and the caller sees instance 0.
    if (!data)
        return program;
    std::memcpy(data, dravik10::kDataImage, dravik10::kDataSize);
    program.instance = kernel::register_module(kProgram, "DRAVIK10.EXE");
    program.data = { data, dravik10::kDataSize };
    program.text_stack = dravik10::kTextStack;
    return program;
}

} // namespace shell
