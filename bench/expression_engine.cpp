// The expression engine beside the same work written directly in C++: a numeric assignment over card
// variables, a text assignment from a list element, and a condition of three clauses. Each runs many
// times in this one process; the table gives nanoseconds per evaluation and the ratio to native code.
#include "engine/card_resources.h"
#include "engine/evaluator.h"
#include "engine/flow_expressions.h"
#include "engine/program_context.h"
#include "platform/kernel/modules.h"
#include "runtime/tavlib.h"
#include "runtime/values/type_word.h"
#include "runtime/values/value_types.h"
#include "tools/rc/resource_output.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

const char* kDesign = R"(card GameCard resource 8192
number16 GameNums at 0 0 size 10 10
number16 GameField at 0 0 size 10 10
number16 PredSys at 0 0 size 10 10
number16 DrawSize at 0 0 size 10 10
text TestList at 0 0 size 10 10 length 801 list
)";
const char* kVariables = "link EventLink\nint16 Counter\ntext TempText 201\n";
const char* kNumeric = "GameCard.GameField = GameCard.GameNums * 7 + GameCard.PredSys - 3";
const char* kText = "TempText = GameCard.TestList[Counter]";
const char* kCondition = "EventLink = link(9) or GameCard.DrawSize > 10 and GameCard.PredSys = 1";

// A template, so that the native work is inlined into its loop as it would be in the program.
template<typename Work>
double nanoseconds_per_call(Work work, long calls)
{
    for (long i = 0; i < calls / 10; ++i)
        work(); // warm the caches first
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
        work();
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(calls);
}

} // namespace

int main()
{
    rc::Program program;
    program.read_variables(kVariables, "bench.vars");
    program.add_design(rc::compile_design(kDesign, "game.card"));
    program.lay_out();
    rc::AssembledFlow flow = rc::assemble_flow(program, { kNumeric, kText }, { kCondition });

    std::vector<uint8_t> design = program.designs()[0].bytes;
    kernel::ResourceEntry resources[] = { { kernel::RT_RCDATA, 8192, design.data(), static_cast<uint32_t>(design.size()) } };
    kernel::ModuleInfo info = { "BENCH", nullptr, 0, resources, 1 };
    HINSTANCE instance = kernel::register_module(info, "BENCH.EXE");
    std::vector<uint8_t> image = program.data_image();
    auto* data = static_cast<uint8_t*>(TAVALLOC(program.data_size()));
    std::memcpy(data, image.data(), image.size());
    auto* code = static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(flow.code.size())));
    std::memcpy(code, flow.code.data(), flow.code.size());
    engine::ProgramContext context;
    context.instance = instance;
    context.data = { data, program.data_size() };
    context.code = { code, flow.code.size() };
    engine::set_program_context(context);

    const rc::CompiledDesign& game = program.designs()[0];
    auto* card = static_cast<uint8_t*>(COPY_CARD_DESIGN(data + program.card_records().at("GameCard")));
    auto var = [&](const char* name) { return card + game.data_offset + game.find(name)->variable_offset; };
    uint8_t* nums = var("GameNums");
    uint8_t* field = var("GameField");
    uint8_t* pred = var("PredSys");
    uint8_t* draws = var("DrawSize");
    uint8_t* lines = var("TestList");
    uint8_t* counter = data + program.variables()[1].offset;
    uint8_t* temp = data + program.variables()[2].offset;
    uint8_t* link = data + program.variables()[0].offset;
    tav::put_u16(nums, 6);
    tav::put_u16(pred, 1);
    tav::put_u16(draws, 12);
    tav::put_u16(counter, 3);
    uint16_t list_type = tav::make_type_word(tav::type_code::kText, tav::StorageKind::Header);
    const char* items[] = { "  N=01,10,01,10  B=01,010,06,00", "05 03 01 00 00 00 .. ( 12 )", "12 19 23 31 40 44" };
    for (uint16_t i = 0; i < 3; ++i)
        REPLACE_LIST_VAR(items[i], list_type, 801, lines, static_cast<uint16_t>(i + 1));

    const engine::AssignmentEntry numeric { kNumeric, flow.assignments[0].record, flow.assignments[0].destination };
    const engine::AssignmentEntry text { kText, flow.assignments[1].record, flow.assignments[1].destination };
    const engine::ConditionEntry condition { kCondition, flow.conditions[0].record };

    constexpr long kCalls = 2'000'000;
    struct Row {
        const char* what;
        double engine_ns;
        double native_ns;
    } rows[] = {
        { "numeric assignment over card variables",
          nanoseconds_per_call([&] { engine::run_assignment(numeric); }, kCalls),
          nanoseconds_per_call([&] {
              benchmark::DoNotOptimize(card);
              tav::put_u16(field, static_cast<uint16_t>(tav::get_i16(nums) * 7 + tav::get_i16(pred) - 3));
              benchmark::ClobberMemory();
          }, kCalls) },
        { "text assignment from a list element",
          nanoseconds_per_call([&] { engine::run_assignment(text); }, kCalls),
          nanoseconds_per_call([&] {
              auto* item = static_cast<const char*>(GET_LIST_DATA_PTR(list_type, 801, lines, tav::get_u16(counter)));
              size_t n = 0;
              while (n < 200 && item[n] != 0 && item[n] != 10 && item[n] != 13)
                  ++n;
              std::memcpy(temp, item, n);
              temp[n] = 0;
              benchmark::ClobberMemory();
          }, kCalls) },
        { "condition of three clauses",
          nanoseconds_per_call([&] { benchmark::DoNotOptimize(engine::run_condition(condition)); }, kCalls),
          nanoseconds_per_call([&] {
              benchmark::DoNotOptimize(card);
              bool holds = (link[0] == 9 || tav::get_i16(draws) > 10) && tav::get_i16(pred) == 1;
              benchmark::DoNotOptimize(holds);
          }, kCalls) },
    };
    bool numeric_ok = tav::get_i16(field) == 40;
    bool text_ok = std::strcmp(reinterpret_cast<char*>(temp), items[2]) == 0;
    std::printf("%-42s %12s %12s %8s\n", "expression", "engine ns", "native ns", "ratio");
    for (const Row& r : rows)
        std::printf("%-42s %12.1f %12.2f %8.1f\n", r.what, r.engine_ns, r.native_ns, r.engine_ns / r.native_ns);
    std::printf("results checked: numeric %s, text %s\n", numeric_ok ? "ok" : "WRONG", text_ok ? "ok" : "WRONG");
    FREE_CARD_DESIGN(data + program.card_records().at("GameCard"));
    return numeric_ok && text_ok ? 0 : 1;
}
