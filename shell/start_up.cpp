#include "shell/start_up.h"

#include "engine/program_context.h"
#include "engine/text_stack.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "runtime/pictures/picture_source.h"
#include "runtime/tavlib.h"
#include "shell/program_values.h"
#include "shell/routine_binding.h"
#include "shell/window_classes.h"

#include <algorithm>

namespace shell {

namespace {

constexpr uint16_t kBindingTable = 9;
constexpr uint16_t kExpressionCode = 8;

HGLOBAL load_rcdata(HINSTANCE module, uint16_t number)
{
    HRSRC found = FindResource(module, MAKEINTRESOURCE(number), kernel::RT_RCDATA);
    return found ? LoadResource(module, found) : HGLOBAL { 0 };
}

std::span<const uint8_t> resource_bytes(HINSTANCE module, uint16_t number, const void* locked)
{
    HRSRC found = FindResource(module, MAKEINTRESOURCE(number), kernel::RT_RCDATA);
    return { static_cast<const uint8_t*>(locked), locked ? SizeofResource(module, found) : 0u };
}

// Gives back what start-up loaded when it cannot go on. The libraries it loaded stay: the program
// ends now, and its end releases them.
int16_t fail_start_up(ProgramValues& values)
{
    if (values.expression_code)
        FreeResource(values.expression_code);
    if (values.binding_table)
        FreeResource(values.binding_table);
    values.expression_code = 0;
    values.binding_table = 0;
    return 0;
}

// The flow starts with no text taken: the count that LOAD_TEXT and RELEASE_TEXTS keep in the data
// segment is set to 0 whatever the segment held, and the table of blocks is cleared with it.
void empty_text_stack(std::span<uint8_t> data, uint16_t at)
{
    if (at == 0 || at >= data.size())
        return;
    std::span<uint8_t> stack = data.subspan(at, std::min(data.size() - at, engine::text_stack::kSize));
    std::fill(stack.begin(), stack.end(), uint8_t { 0 });
}

} // namespace

int16_t run_program(const StartUp& start)
{
    ProgramValues& values = program_values();
    values = ProgramValues {};
    values.instance = start.instance;
    values.previous_instance = start.previous_instance;
    values.command_line = start.command_line;
    values.show_state = start.show_state;

    // The program asks for a queue of 96 messages and for 60 file handles. Our queue has no fixed size
    // and the DOS file table holds far more handles, so both requests are always met and nothing is
    // asked.

    if (!start.previous_instance && !register_window_classes(start.instance))
        return 0;

    values.binding_table = load_rcdata(start.resources, kBindingTable);
    if (!values.binding_table)
        return fail_start_up(values);
    values.expression_code = load_rcdata(start.resources, kExpressionCode);
    if (!values.expression_code)
        return fail_start_up(values);

    DataSegmentSlots data_slots(start.data);
    RoutineSlots& slots = start.slots ? *start.slots : data_slots;
    std::span<const uint8_t> table = resource_bytes(start.resources, kBindingTable, LockResource(values.binding_table));
    BindingOutcome bound = bind_routines(table, slots);
    UnlockResource(values.binding_table);
    if (bound != BindingOutcome::Bound)
        return fail_start_up(values);

    empty_text_stack(start.data, start.text_stack);
    std::span<const uint8_t> code
        = resource_bytes(start.resources, kExpressionCode, LockResource(values.expression_code));
    values.expression_code_bytes = code.data();
    engine::ProgramContext context;
    context.instance = start.resources;
    context.data = start.data;
    context.code = code;
    context.text_stack = start.text_stack;
    engine::set_program_context(context);
    // The run time draws the pictures that the program's designs name from its bitmap resources.
    pictures::set_program_instance(start.resources);

    values.system_font = GET_HSYSTEM_FONT();
    values.display = measure_display(values.system_font);
    values.separators = read_number_separators();

    if (start.main_flow)
        start.main_flow();

    // Shut-down: the expression code first, then the routine libraries, then the binding table.
    engine::set_program_context({});
    pictures::set_program_instance(0);
    UnlockResource(values.expression_code);
    FreeResource(values.expression_code);
    values.expression_code = 0;
    values.expression_code_bytes = nullptr;

    table = resource_bytes(start.resources, kBindingTable, LockResource(values.binding_table));
    free_routine_libraries(table, slots);
    UnlockResource(values.binding_table);
    FreeResource(values.binding_table);
    values.binding_table = 0;
    return 1;
}

} // namespace shell
