#include "engine/text_stack.h"

#include "engine/program_context.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/segments.h"
#include "runtime/tavlib.h"
#include "runtime/values/value_types.h"

#include <span>

namespace {

using namespace engine;

// The stack's bytes in the data segment, or an empty span when the program has none.
std::span<uint8_t> stack_bytes()
{
    std::span<uint8_t> at = program_data_at(program_context().text_stack);
    if (at.size() < text_stack::kSize)
        return {};
    return at.first(text_stack::kSize);
}

} // namespace

char* LOAD_TEXT(uint16_t number)
{
    std::span<uint8_t> stack = stack_bytes();
    // A text that cannot get its block is not pushed: releasing it later would free another text.
    auto* block = static_cast<char*>(TAVALLOC(text_stack::kTextBlockSize));
    if (!block)
        return nullptr;
    if (!stack.empty()) {
        uint16_t count = tav::get_u16(stack.data() + text_stack::kCount);
        if (count < text_stack::kTracked)
            tav::put_u32(stack.data() + text_stack::kBlocks + 4u * count, kernel::far_of(block));
        if (count < 0xFFFF)
            tav::put_u16(stack.data() + text_stack::kCount, static_cast<uint16_t>(count + 1));
    }
    LoadString(program_context().instance, number, block, text_stack::kTextBlockSize);
    return block;
}

void RELEASE_TEXTS(uint16_t count)
{
    std::span<uint8_t> stack = stack_bytes();
    if (stack.empty())
        return;
    uint16_t taken = tav::get_u16(stack.data() + text_stack::kCount);
    for (uint16_t i = 0; i < count && taken > 0; ++i) {
        --taken;
        if (taken < text_stack::kTracked) {
            uint8_t* slot = stack.data() + text_stack::kBlocks + 4u * taken;
            TAVDEALLOC(kernel::near_of(tav::get_u32(slot)));
            tav::put_u32(slot, 0);
        }
    }
    tav::put_u16(stack.data() + text_stack::kCount, taken);
}
