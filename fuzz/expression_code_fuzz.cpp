// Expression code from any bytes: the evaluator reads records, expressions, operand references and
// indexes whose lengths and addresses it must not trust. The input is the expression code of a small
// program (a data segment and one card design); every record start the input names is evaluated as an
// assignment into each kind of destination and as a condition. Reads and writes must stay inside the
// data segment, the card's working copy, the code and the destination.
#include "engine/card_resources.h"
#include "engine/evaluator.h"
#include "engine/program_context.h"
#include "platform/kernel/modules.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"
#include "runtime/values/value_types.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kDataSize = 512;
constexpr uint16_t kCardRecord = 0x40; // resource record of design 8192

struct Program {
    Program()
    {
        cards::DesignBuilder b("FuzzCard");
        b.add_number(tav::type_code::k32767, "A");
        b.add_text("B", 40);
        b.add_number_list(tav::type_code::k32767, "C", 8, cards::ListForm::Inline);
        b.add_number_list(tav::type_code::kDecimal, "D", 30, cards::ListForm::Detached);
        b.add_text_list("E", 60, cards::ListForm::Inline);
        b.add_push_button("F", "&Go");
        design = b.build();
        resources = { { kernel::RT_RCDATA, 8192, design.data(), static_cast<uint32_t>(design.size()) },
            { kernel::RT_STRING, 5, reinterpret_cast<const uint8_t*>("Fuzz text"), 10 } };
        info = { "EXPRFUZZ", nullptr, 0, resources.data(), resources.size() };
        instance = kernel::register_module(info, "EXPRFUZZ.EXE");
        data = static_cast<uint8_t*>(TAVALLOC(kDataSize));
        tav::put_u16(data + kCardRecord, 8192);
    }

    std::vector<uint8_t> design;
    std::vector<kernel::ResourceEntry> resources;
    kernel::ModuleInfo info {};
    HINSTANCE instance = 0;
    uint8_t* data = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static Program program;
    if (size < 2 || size > 4096)
        return 0;
    // The code lives in a block of its own, as the locked resource does, so that reading past its end
    // is caught.
    auto* code = static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(size)));
    if (!code)
        return 0;
    std::memcpy(code, bytes, size);
    engine::ProgramContext context;
    context.instance = program.instance;
    context.data = { program.data, kDataSize };
    context.code = { code, size };
    engine::set_program_context(context);

    // The first word names up to eight record offsets to try, besides offset 0.
    std::vector<uint16_t> offsets = { 0 };
    for (size_t i = 0; i + 1 < std::min<size_t>(size, 16); i += 2)
        offsets.push_back(static_cast<uint16_t>(static_cast<size_t>(bytes[i] | bytes[i + 1] << 8) % size));
    static const struct {
        uint16_t flags, type, size;
    } destinations[] = { { 0, 4, 4 }, { 0, 5, 2 }, { 0, 6, 8 }, { 0, 7, 201 }, { 0, 11, 1 }, { 1, 11, 2 },
        { 0, 13, 25 }, { 0, 7, 300 } };
    std::vector<uint8_t> out(256);
    for (uint16_t offset : offsets) {
        for (const auto& d : destinations)
            EXPR_ASSIGN(d.flags, d.type, d.size, out.data(), offset);
        EXPR_TEST(offset);
    }
    engine::set_program_context({});
    TAVDEALLOC(code);
    return 0;
}
