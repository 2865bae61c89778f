/*
 * Reports a card's width and height from its resolved design, converting the height to pixels with
 * the system font height when the design uses line units; an unresolvable card gives zeros.
 */
#include "runtime/designs/design_reader.h"
#include "runtime/designs/line_units.h"
#include "runtime/tavlib.h"

extern "C" void GET_CARD_DIM(void* card, uint16_t* width, uint16_t* height)
{
    uint16_t w = 0;
    uint16_t h = 0;
    if (std::optional<cards::CardDesign> design = cards::CardDesign::resolve(card)) {
        w = design->card_width().value_or(0);
        h = design->card_height().value_or(0);
        if (design->flags() & cards::design::kLineUnits)
            h = cards::card_size_to_pixels(h, cards::system_font_height());
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}
