#include "engine/program_context.h"

namespace engine {

namespace {
ProgramContext g_context;
}

void set_program_context(const ProgramContext& context) { g_context = context; }

const ProgramContext& program_context() { return g_context; }

std::span<uint8_t> program_data_at(uint16_t offset)
{
    if (offset >= g_context.data.size())
        return {};
    return g_context.data.subspan(offset);
}

} // namespace engine
