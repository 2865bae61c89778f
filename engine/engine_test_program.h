// A small program for the engine's tests: a data segment with a few variables, one card design
// resource with its resource record, a string table, and expression code that tests append records
// to, written byte by byte with the helpers below.
#pragma once

#include "engine/card_resources.h"
#include "engine/expression_format.h"
#include "engine/program_context.h"
#include "platform/kernel/modules.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"
#include "runtime/values/value_types.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace engine::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes word(uint16_t v) { return { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8) }; }
inline Bytes b(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }
inline Bytes i16(int16_t v) { return b({ code::kImmediate16 }) + word(static_cast<uint16_t>(v)); }
inline Bytes i8(int8_t v) { return { code::kImmediate8, static_cast<uint8_t>(v) }; }
inline Bytes i32(int32_t v)
{
    auto u = static_cast<uint32_t>(v);
    return b({ code::kImmediate32 }) + word(static_cast<uint16_t>(u)) + word(static_cast<uint16_t>(u >> 16));
}
inline Bytes dbl(double v)
{
    uint8_t bytes[8];
    tav::put_f64(bytes, v);
    return b({ code::kImmediateDouble }) + Bytes(bytes, bytes + 8);
}

constexpr uint8_t kAdd = 13, kSub = 14, kMul = 15, kDiv = 16, kPow = 17, kEnd = 0xFF, kClose = 0x0B;

// Operand reference: form, type, flags, size, address, design offset.
inline Bytes operand(
    uint8_t form, uint8_t type, uint8_t flags, uint16_t size, uint16_t address, uint16_t design_offset = 0)
{
    return b({ form, type, flags }) + word(size) + word(address) + word(design_offset);
}

inline Bytes expression(code::Kind kind, const Bytes& body)
{
    return word(static_cast<uint16_t>(body.size() + 3)) + b({ static_cast<uint8_t>(kind) }) + body;
}

inline Bytes assignment_record(const Bytes& expr) { return word(static_cast<uint16_t>(expr.size() + 2)) + expr; }

struct Clause {
    Bytes left;
    code::Comparison comparison;
    Bytes right;
};

inline Bytes condition_record(const std::vector<Clause>& clauses, const std::vector<code::Conjunction>& joiners = {})
{
    Bytes body;
    for (size_t i = 0; i < clauses.size(); ++i) {
        body = body + clauses[i].left + b({ static_cast<uint8_t>(clauses[i].comparison) }) + clauses[i].right;
        if (i + 1 < clauses.size())
            body.push_back(static_cast<uint8_t>(i < joiners.size() ? joiners[i] : code::Conjunction::And));
    }
    return word(static_cast<uint16_t>(body.size() + 2)) + body;
}

// The program: data segment offsets of its variables and the card's objects.
class TestProgram {
public:
    static constexpr uint16_t kDataSize = 2048;
    // Program variables.
    static constexpr uint16_t kInt16 = 0x10;
    static constexpr uint16_t kInt32 = 0x12;
    static constexpr uint16_t kDecimal = 0x16;
    static constexpr uint16_t kByte = 0x1E;
    static constexpr uint16_t kEventLink = 0x20;     // 25 bytes
    static constexpr uint16_t kCheckBox = 0x40;      // 1 byte
    static constexpr uint16_t kCheckBoxes = 0x42;    // 2 bytes (9 boxes)
    static constexpr uint16_t kCardRecord = 0x50;    // resource record of design 8192
    static constexpr uint16_t kMissingRecord = 0x58; // resource record of design 8199, which does not exist
    static constexpr uint16_t kTextStack = 0x60;     // 130 bytes
    static constexpr uint16_t kText = 0x100;         // 260 bytes
    static constexpr uint16_t kText2 = 0x210;        // 201 bytes
    static constexpr uint16_t kText3 = 0x300;        // 201 bytes
    static constexpr uint16_t kCardNumber = 8192;

    TestProgram()
    {
        m_data = static_cast<uint8_t*>(TAVALLOC(kDataSize));
        tav::put_u16(m_data + kCardRecord, kCardNumber);
        tav::put_u16(m_data + kMissingRecord, 8199);
        m_code = Bytes(4, 0); // offset 0 names no record the tests use
        apply();
    }
    ~TestProgram()
    {
        FREE_CARD_DESIGN(m_data + kCardRecord);
        set_program_context({});
        TAVDEALLOC(m_data);
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    uint8_t* data() { return m_data; }

    // Appends a record and returns its offset.
    uint16_t add(const Bytes& record)
    {
        auto offset = static_cast<uint16_t>(m_code.size());
        m_code = m_code + record;
        apply();
        return offset;
    }

    // The card's working copy (made on first use) and the design offsets of its objects and variables.
    uint8_t* card() { return static_cast<uint8_t*>(COPY_CARD_DESIGN(m_data + kCardRecord)); }
    static uint16_t object(size_t index) { return cards::DesignBuilder::object_offset(index); }
    static uint16_t variable(size_t index) { return module().variable(index); }

    // The module that carries the design and the strings; linked modules stay for the whole process,
    // so there is one for all tests.
    struct Module {
        Module()
        {
            card_int16 = builder.add_number(tav::type_code::k32767, "Count");
            card_decimal = builder.add_number(tav::type_code::kDecimal, "Score");
            card_text = builder.add_text("Name", 36);
            inline_numbers = builder.add_number_list(tav::type_code::k32767, "Numbers", 20, cards::ListForm::Inline);
            inline_texts = builder.add_text_list("Lines", 400, cards::ListForm::Inline);
            detached_numbers = builder.add_number_list(tav::type_code::k32767, "Draws", 100, cards::ListForm::Detached);
            button = builder.add_push_button("LoadGame", "&Load");
            design = builder.build();
            data_offset = tav::get_u16(design.data() + cards::design::kDataOffset);
            resources = {
                { kernel::RT_RCDATA, kCardNumber, design.data(), static_cast<uint32_t>(design.size()) },
                { kernel::RT_STRING, 162, reinterpret_cast<const uint8_t*>(kString162), sizeof kString162 },
                { kernel::RT_STRING, 7, reinterpret_cast<const uint8_t*>(kString7), sizeof kString7 },
            };
            info = { "ENGTEST", nullptr, 0, resources.data(), resources.size() };
            instance = kernel::register_module(info, "ENGTEST.EXE");
        }
        uint16_t variable(size_t index) const
        {
            return static_cast<uint16_t>(data_offset + builder.variable_offset(index));
        }

        cards::DesignBuilder builder { "TestCard" };
        size_t card_int16 = 0, card_decimal = 0, card_text = 0, inline_numbers = 0, inline_texts = 0,
               detached_numbers = 0, button = 0;
        Bytes design;
        uint16_t data_offset = 0;
        std::vector<kernel::ResourceEntry> resources;
        kernel::ModuleInfo info {};
        HINSTANCE instance = 0;
    };
    static const Module& module()
    {
        static const Module instance;
        return instance;
    }

    static constexpr char kString162[] = "Hello, world";
    static constexpr char kString7[] = "Pick 5,6,7";

private:
    void apply()
    {
        ProgramContext context;
        context.instance = module().instance;
        context.data = { m_data, kDataSize };
        context.code = m_code;
        context.text_stack = kTextStack;
        set_program_context(context);
    }

    uint8_t* m_data = nullptr;
    Bytes m_code;
};

} // namespace engine::testing
