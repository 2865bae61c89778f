// Card-link variables: 88 bytes, the card ID (8 bytes) of the linked card and a zero-terminated text
// of at most 79 characters that names it.
#include "platform/kernel/segments.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kCardLinkSize = 88;
constexpr size_t kCardIdSize = 8;
constexpr size_t kLinkText = 8;
constexpr size_t kLinkTextSize = 80;
constexpr size_t kMaxLinkCharacters = kLinkTextSize - 1;

// A card link inside a registered block must have its 88 bytes there; one elsewhere is the caller's
// fixed-size variable.
bool link_fits(const void* link)
{
    if (!link)
        return false;
    if (!kernel::segment_of_address(link).first_selector)
        return true;
    return kernel::bytes_after(kernel::far_of(link)) >= kCardLinkSize;
}

} // namespace

extern "C" {

void SET_CARD_LINK(void* link, const uint8_t* card_id, const char* text)
{
    if (!link_fits(link))
        return;
    auto* bytes = static_cast<uint8_t*>(link);
    if (card_id)
        std::memcpy(bytes, card_id, kCardIdSize);
    else
        std::memset(bytes, 0, kCardIdSize);
    size_t length = text ? strnlen(text, kMaxLinkCharacters) : 0;
    std::memset(bytes + kLinkText, 0, kLinkTextSize);
    if (length)
        std::memcpy(bytes + kLinkText, text, length);
}

void GET_CARD_LINK(void* link, uint8_t* card_id, char* text)
{
    if (!link_fits(link))
        return;
    const auto* bytes = static_cast<const uint8_t*>(link);
    if (card_id)
        std::memcpy(card_id, bytes, kCardIdSize);
    if (text) {
        // A link read from a damaged record may lack its zero; the text handed out always ends.
        const char* stored = reinterpret_cast<const char*>(bytes + kLinkText);
        size_t length = strnlen(stored, kMaxLinkCharacters);
        std::memcpy(text, stored, length);
        text[length] = 0;
    }
}

} // extern "C"
