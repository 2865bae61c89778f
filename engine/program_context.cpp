#include "engine/program_context.h"

#include "engine/card_design_cache.h"
#include "engine/evaluator.h"

namespace engine {

void set_program_context(const ProgramContext& context)
{
    // What was decoded from the code and found through the data segment belongs to the old program.
    forget_decoded_records();
    forget_card_designs();
    detail::g_program_context = context;
}

} // namespace engine
