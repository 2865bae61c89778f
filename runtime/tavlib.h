// TAVLIB: the run-time library's exported routines. Every routine is a C function with the exact
// upper-case name the run time defines, so programs and the routine libraries bind to it by name.
//
// Argument forms: far pointers to data are real pointers here (the library turns them into far
// pointers where a record keeps them); a text is const char*; an output text is a capacity followed by
// the buffer; a list is a type word, a capacity and the list; a status is a uint8_t*.
#pragma once

#include "platform/types.h"

#include <cstdint>

extern "C" {

// ---- Memory blocks -------------------------------------------------------------------------------

// A zero-filled block of at least `size` bytes, locked for its whole life, or null when there is no
// memory (nothing is reported to the user). A size of 0 gives null.
void* TAVALLOC(uint32_t size);
// Frees the block that holds `ptr` (any address inside it). Null, an address no block holds and a
// block already freed are ignored.
void TAVDEALLOC(void* ptr);
// A zero-filled block of up to 65536 bytes: `paragraphs` 16-byte paragraphs, at most 4096; under
// memory pressure a smaller block sized by what the system reports free, or null.
void* TAVALLOCVAR(uint16_t paragraphs);
// Resizes the block that holds `ptr` and returns its start (growth zero-filled; the block may move).
// When the resize fails the old block is returned unchanged; callers detect that by comparing
// TAVMEMSIZE with what they asked. A pointer that names no block is returned unchanged.
void* TAVREALLOC(void* ptr, uint32_t size);
// The size the system reports for the block that holds `ptr` (at least what was asked), or 0.
uint32_t TAVMEMSIZE(void* ptr);

} // extern "C"
