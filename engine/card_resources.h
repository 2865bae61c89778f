// Card resource records: the program's record of one card design resource and of the working copy in
// which that card's variables live for the whole run. The records lie in the program's data segment,
// one per design, each initialised with its design's resource number; expression operands name a card
// variable by the offset of its card's record and the variable's offset in the design.
//
// The record's bytes are in card_resource_format.h.
//
// A record is empty (number only), loaded (handle and address of the locked resource) or copied
// (address of the working copy, handle 0). Every routine here takes the record's address and looks the
// resource up in the program's module (program_context().instance).
#pragma once

#include "engine/card_resource_format.h"

#include <cstdint>

// The design's address; loads and locks resource RCDATA <number> on first use. Null when the resource
// does not exist.
void* LOAD_CARD_DESIGN(void* record);
// The same for a bitmap resource of the record's number.
void* LOAD_BITMAP_RESOURCE(void* record);
// Unlocks the locked resource (clearing the address) and frees it (clearing the handle). Returns what
// freeing reports: 0 when freed or when there was nothing to free.
int16_t RELEASE_RESOURCE(void* record);
// Makes the working copy of the design in a block of its total size (the word at design offset 4) and
// releases the resource; a second call returns the same copy. When no block can be had the locked
// resource stays the design's memory. Null when the resource does not exist.
void* COPY_CARD_DESIGN(void* record);
// Frees the working copy, or releases the resource when the design is still the locked resource.
// The address field is left as it was after freeing a copy: designs are freed only at the end.
void FREE_CARD_DESIGN(void* record);
// The design (loaded if needed); for an unknown card (card flag 0x1000) whose pointer at design offset
// 0x22 is not null, the card descriptor that pointer names.
void* CURRENT_DESIGN(void* record);
