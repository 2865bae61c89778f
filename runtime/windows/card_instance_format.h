// The card windows read their chain of card instances in the layout that the fields read too; it lives
// below both (runtime/card_windows) and is named here as the card windows always named it.
#pragma once

#include "runtime/card_windows/card_instance_format.h"

namespace windows::instance_format {
using namespace card_windows::instance_format;
} // namespace windows::instance_format
