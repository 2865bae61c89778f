// What the expression engine and the program's resource routines need to know about the running
// program: its instance (for its resources and string table), its data segment (where the program's
// variables, card resource records, text stack and routine slots live) and its locked expression code.
//
// Start-up sets these once, before the main flow runs; shut-down clears them. Tests set their own.
// Ownership stays with the caller: the context only keeps the addresses.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <span>

namespace engine {

struct ProgramContext {
    HINSTANCE instance = 0;
    // The program's data segment; expression operands without the card flag address it by offset.
    std::span<uint8_t> data;
    // The locked expression code resource; record offsets are relative to its first byte.
    std::span<const uint8_t> code;
    // Offset of the text stack in the data segment (a count word and 32 far pointers).
    uint16_t text_stack = 0;
};

void set_program_context(const ProgramContext& context);

namespace detail {
// Set only through set_program_context; read on every evaluation, so the readers below are inline.
inline ProgramContext g_program_context;
} // namespace detail

inline const ProgramContext& program_context() { return detail::g_program_context; }

// The bytes of the data segment from `offset` on, or an empty span when the offset lies outside it.
inline std::span<uint8_t> program_data_at(uint16_t offset)
{
    std::span<uint8_t> data = detail::g_program_context.data;
    if (offset >= data.size())
        return {};
    return data.subspan(offset);
}

} // namespace engine
