// The card link: a variable that names another card by its card ID and a text.
//
// Card link (88 bytes):
//   0  8 bytes   the card ID of the linked card
//   8  80 bytes  a zero-terminated text of at most 79 characters that names it
#pragma once

#include "runtime/values/value_types.h"

#include <cstddef>

namespace tav::card_link_format {

constexpr size_t kCardId = 0;
constexpr size_t kCardIdSize = 8;
constexpr size_t kText = 8;
constexpr size_t kTextSize = kCardLinkTextSize; // the zero included
constexpr size_t kMaxCharacters = kTextSize - 1;
constexpr size_t kSize = kCardLinkSize;
static_assert(kText + kTextSize == kSize);

} // namespace tav::card_link_format
