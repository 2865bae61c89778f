// Card-link variables (the layout is in runtime/cards/card_link_format.h).
#include "platform/kernel/segments.h"
#include "runtime/cards/card_link_format.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstring>

namespace {

namespace f = tav::card_link_format;

// A card link inside a registered block must have its 88 bytes there; one elsewhere is the caller's
// fixed-size variable.
bool link_fits(const void* link)
{
    if (!link)
        return false;
    if (!kernel::segment_of_address(link).first_selector)
        return true;
    return kernel::bytes_after(kernel::far_of(link)) >= f::kSize;
}

} // namespace

extern "C" {

void SET_CARD_LINK(void* link, const uint8_t* card_id, const char* text)
{
    if (!link_fits(link))
        return;
    auto* bytes = static_cast<uint8_t*>(link);
    if (card_id)
        std::memcpy(bytes + f::kCardId, card_id, f::kCardIdSize);
    else
        std::memset(bytes + f::kCardId, 0, f::kCardIdSize);
    size_t length = text ? strnlen(text, f::kMaxCharacters) : 0;
    std::memset(bytes + f::kText, 0, f::kTextSize);
    if (length)
        std::memcpy(bytes + f::kText, text, length);
}

void GET_CARD_LINK(void* link, uint8_t* card_id, char* text)
{
    if (!link_fits(link))
        return;
    const auto* bytes = static_cast<const uint8_t*>(link);
    if (card_id)
        std::memcpy(card_id, bytes + f::kCardId, f::kCardIdSize);
    if (text) {
        // A link read from a damaged record may lack its zero; the text handed out always ends.
        const char* stored = reinterpret_cast<const char*>(bytes + f::kText);
        size_t length = strnlen(stored, f::kMaxCharacters);
        std::memcpy(text, stored, length);
        text[length] = 0;
    }
}

} // extern "C"
