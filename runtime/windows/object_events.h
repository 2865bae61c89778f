// The event link that controls write while a card takes input, and the running of an object's event
// bindings: shared with the run time's fields (runtime/card_windows), named here as the card windows
// always named them. The card windows add the redisplay that a binding may ask for.
#pragma once

#include "runtime/card_windows/card_events.h"

namespace windows {

namespace event_link = card_windows::event_link;

using card_windows::kChanged;
using card_windows::kDoubleClick;
using card_windows::kGotFocus;

using card_windows::event_link_of;
using card_windows::run_object_events;
using card_windows::write_event_link;

// Installs the card windows' redisplay after event bindings (the object or the whole card).
void install_binding_redisplay();

} // namespace windows
