#include "engine/card_design_cache.h"

#include "engine/engine_test_program.h"
#include "engine/evaluator.h"

#include <gtest/gtest.h>

namespace {

using namespace engine::testing;
using P = TestProgram;

// A record that reads "Count" of the test card; adding it is the program's last change of its code,
// so that what the evaluator keeps between evaluations is what the tests see.
uint16_t count_record(P& program)
{
    Bytes count = operand(
        0, tav::type_code::k32767, engine::code::kCardResident, 2, P::kCardRecord, P::variable(P::module().card_int16));
    return program.add(assignment_record(expression(engine::code::Kind::Number, count + b({ kEnd }))));
}

double evaluate(uint16_t record)
{
    uint8_t out[8] = {};
    EXPR_ASSIGN(0, tav::type_code::kDecimal, 8, out, record);
    return tav::get_f64(out);
}

// The card's variables are first read from the loaded resource; once the working copy replaces it
// (and the resource's memory is gone), they are read from the copy.
TEST(CardDesignCache, TheWorkingCopyReplacesTheLoadedResource)
{
    P program;
    uint16_t record = count_record(program);
    uint8_t* resource_record = program.data() + P::kCardRecord;
    ASSERT_NE(LOAD_CARD_DESIGN(resource_record), nullptr);
    EXPECT_EQ(evaluate(record), 0);
    auto* copy = static_cast<uint8_t*>(COPY_CARD_DESIGN(resource_record));
    ASSERT_NE(copy, nullptr);
    tav::put_u16(copy + P::variable(P::module().card_int16), 5);
    EXPECT_EQ(evaluate(record), 5);
}

// A freed working copy is not read: the record still names its address, which no block holds now.
TEST(CardDesignCache, AFreedWorkingCopyReadsAsNothing)
{
    P program;
    uint16_t record = count_record(program);
    uint8_t* resource_record = program.data() + P::kCardRecord;
    auto* copy = static_cast<uint8_t*>(COPY_CARD_DESIGN(resource_record));
    ASSERT_NE(copy, nullptr);
    tav::put_u16(copy + P::variable(P::module().card_int16), 5);
    EXPECT_EQ(evaluate(record), 5);
    FREE_CARD_DESIGN(resource_record);
    EXPECT_EQ(evaluate(record), 0);
    tav::put_u32(resource_record + engine::card_resource::kAddress, 0); // nothing left for the program to free
}

} // namespace
