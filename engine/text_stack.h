// The text stack: texts taken from the program's string table by number, each in a 256-byte block,
// for window titles and messages. The stack lives in the program's data segment at
// program_context().text_stack:
//   0  word      count of texts taken and not released
//   2  32 dwords far addresses of the blocks of the first 32 texts
// It is strictly last in, first out. Texts taken while 32 are on the stack are counted but not
// tracked, and releasing them frees nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::text_stack {
constexpr size_t kCount = 0;
constexpr size_t kBlocks = 2;
constexpr uint16_t kTracked = 32;
constexpr size_t kSize = kBlocks + 4 * kTracked;
constexpr uint16_t kTextBlockSize = 256;
} // namespace engine::text_stack

// Takes string `number` (at most 255 characters and a zero; a missing string gives an empty text) into
// a new 256-byte block, pushes it and returns it. Null when no block can be had (nothing is pushed).
char* LOAD_TEXT(uint16_t number);
// Pops the last `count` texts, freeing the blocks of those that were tracked.
void RELEASE_TEXTS(uint16_t count);
