// Card records in memory: the variables of a card live in the data area of its card descriptor.
// These are the run time's own entry points for clearing cards; the exported routines are in
// runtime/tavlib.h.
#pragma once

#include "runtime/designs/design_reader.h"

namespace tav {

// Clears the card that `design` views (the card used, not an unknown card):
//  1. every detached list's block is freed, except a block shared with another card's list (cell
//     flag bit 1), and its cell zeroed;
//  2. the data area is zero-filled;
//  3. every inline list's header gets its capacity word;
//  4. every text with an initial-value binding gets its initial value: a single text the template
//     without its marker bytes 8, cut to the declared length - 1; an inline text list the initial items.
void clear_card(const cards::CardDesign& design);

} // namespace tav
