// The expression engine beside the same work written directly in C++: a numeric assignment over card
// variables, a text assignment from a list element, and a condition of three clauses. Each runs many
// times in this one process; the table gives nanoseconds per evaluation and the ratio to native code.
// Run with a number of evaluations (for example 20000) under an instruction-counting profiler to see
// what one evaluation costs.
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
#include <cstdlib>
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

// A template, so that the native work is inlined into its loop as it would be in the program. The
// work is given the number of the evaluation, from which it changes one input before evaluating: in
// the program the variables change between evaluations, so neither side may compute once and reuse.
template<typename Work>
double nanoseconds_per_call(Work work, long calls)
{
    for (long i = 0; i < calls / 10; ++i)
        work(i); // warm the caches first
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
        work(i);
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(calls);
}

// Changes an input between evaluations with one store of the whole word. Two byte stores (which is
// what the compiler keeps of put_u16 when it knows the high byte) followed at once by a word read
// make the processor wait until both stores are written: a stall of this harness, not of the work.
void store_word(uint8_t* at, uint16_t value)
{
    uint8_t bytes[2];
    tav::put_u16(bytes, value);
    std::memcpy(at, bytes, sizeof bytes);
    benchmark::ClobberMemory();
}

} // namespace

int main(int argc, char** argv)
{
    rc::Program program;
    program.read_variables(kVariables, "bench.vars");
    program.add_design(rc::compile_design(kDesign, "game.card"));
    program.lay_out();
    rc::AssembledFlow flow = rc::assemble_flow(program, { kNumeric, kText }, { kCondition });

    std::vector<uint8_t> design = program.designs()[0].bytes;
    kernel::ResourceEntry resources[]
        = { { kernel::RT_RCDATA, 8192, design.data(), static_cast<uint32_t>(design.size()) } };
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

    // The number of evaluations may be given, so that an instruction-counting profiler can run a few,
    // and one row ("numeric", "text" or "condition") chosen, so that it sees that row alone.
    long calls = argc > 1 ? std::atol(argv[1]) : 2'000'000;
    if (calls <= 0)
        return 2;
    const char* only = argc > 2 ? argv[2] : nullptr;
    auto calls_of = [&](const char* row) { return !only || std::strcmp(only, row) == 0 ? calls : 1; };

    // What the compiled flow does for each evaluation, written directly: it finds the card's variables
    // from the card's working copy and their offsets, reads them in their byte form, computes and
    // stores. Each evaluation first changes an input (the same change on both sides), and the barriers
    // keep the compiler from carrying the card's address or a variable's value from one evaluation to
    // the next, so the native side is not one computation hoisted out of the loop.
    const size_t nums_at = static_cast<size_t>(nums - card), field_at = static_cast<size_t>(field - card);
    const size_t pred_at = static_cast<size_t>(pred - card), draws_at = static_cast<size_t>(draws - card);
    auto native_numeric = [=] {
        uint8_t* c = card;
        benchmark::DoNotOptimize(c);
        tav::put_u16(
            c + field_at, static_cast<uint16_t>(tav::get_i16(c + nums_at) * 7 + tav::get_i16(c + pred_at) - 3));
        benchmark::ClobberMemory();
    };
    auto native_text = [=] {
        auto* item = static_cast<const char*>(GET_LIST_DATA_PTR(list_type, 801, lines, tav::get_u16(counter)));
        size_t n = 0;
        while (n < 200 && item[n] != 0 && item[n] != 10 && item[n] != 13)
            ++n;
        std::memcpy(temp, item, n);
        temp[n] = 0;
        benchmark::ClobberMemory();
    };
    auto native_condition = [=] {
        uint8_t* c = card;
        benchmark::DoNotOptimize(c);
        // "and" binds tighter than "or" in the flow's text; the compiler puts the "or" clause last.
        bool holds = link[0] == 9 || (tav::get_i16(c + draws_at) > 10 && tav::get_i16(c + pred_at) == 1);
        benchmark::DoNotOptimize(holds);
        return holds;
    };
    // The inputs that change: the game's numbers, the line of the list, the draw size.
    auto vary_numbers = [=](long i) { store_word(nums, static_cast<uint16_t>(i & 63)); };
    auto vary_line = [=](long i) { store_word(counter, static_cast<uint16_t>(1 + i % 3)); };
    auto vary_draws = [=](long i) { store_word(draws, static_cast<uint16_t>(4 + (i & 15))); };

    struct Row {
        const char* key;
        const char* what;
        double engine_ns;
        double native_ns;
    } rows[] = {
        { "numeric", "numeric assignment over card variables",
            nanoseconds_per_call(
                [&](long i) {
                    vary_numbers(i);
                    engine::run_assignment(numeric);
                },
                calls_of("numeric")),
            nanoseconds_per_call(
                [=](long i) {
                    vary_numbers(i);
                    native_numeric();
                },
                calls_of("numeric")) },
        { "text", "text assignment from a list element",
            nanoseconds_per_call(
                [&](long i) {
                    vary_line(i);
                    engine::run_assignment(text);
                },
                calls_of("text")),
            nanoseconds_per_call(
                [=](long i) {
                    vary_line(i);
                    native_text();
                },
                calls_of("text")) },
        { "condition", "condition of three clauses",
            nanoseconds_per_call(
                [&](long i) {
                    vary_draws(i);
                    benchmark::DoNotOptimize(engine::run_condition(condition));
                },
                calls_of("condition")),
            nanoseconds_per_call(
                [=](long i) {
                    vary_draws(i);
                    native_condition();
                },
                calls_of("condition")) },
    };

    // The engine and the native code agree on every input the loops gave them, and on the fixed ones.
    bool numeric_ok = true, text_ok = true, condition_ok = true;
    for (uint16_t n = 0; n < 64; ++n) {
        tav::put_u16(nums, n);
        engine::run_assignment(numeric);
        numeric_ok = numeric_ok && tav::get_i16(field) == n * 7 + 1 - 3;
    }
    for (uint16_t line = 1; line <= 3; ++line) {
        tav::put_u16(counter, line);
        engine::run_assignment(text);
        text_ok = text_ok && std::strcmp(reinterpret_cast<char*>(temp), items[line - 1]) == 0;
    }
    const uint8_t sub_kinds[] = { 0, 1, 9 };
    const uint16_t draw_sizes[] = { 4, 10, 11, 19 }, systems[] = { 0, 1, 2 };
    for (uint8_t sub_kind : sub_kinds) {
        for (uint16_t draw_size : draw_sizes) {
            for (uint16_t system : systems) {
                link[0] = sub_kind;
                tav::put_u16(draws, draw_size);
                tav::put_u16(pred, system);
                condition_ok = condition_ok && engine::run_condition(condition) == native_condition();
            }
        }
    }
    std::printf("%-42s %12s %12s %8s\n", "expression", "engine ns", "native ns", "ratio");
    for (const Row& r : rows)
        if (calls_of(r.key) == calls)
            std::printf("%-42s %12.1f %12.2f %8.1f\n", r.what, r.engine_ns, r.native_ns, r.engine_ns / r.native_ns);
    std::printf("results checked: numeric %s, text %s, condition %s\n", numeric_ok ? "ok" : "WRONG",
        text_ok ? "ok" : "WRONG", condition_ok ? "ok" : "WRONG");
    FREE_CARD_DESIGN(data + program.card_records().at("GameCard"));
    return numeric_ok && text_ok && condition_ok ? 0 : 1;
}
