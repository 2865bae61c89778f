// A cardfile opened in mode 5 owns the design it loaded; closing it gives the design back. The card
// windows that show that design must stop using it first, but the cardfile knows no windows: the card
// windows register here, and the cardfile tells them which design is going.
#pragma once

namespace cardfile {

// Called with the design's block just before a closing cardfile frees it, and with the context given
// at registration.
using DesignReleased = void (*)(void* design, void* context);

// Registers the one listener (nullptr: none); gives the one registered before.
DesignReleased set_design_released_listener(DesignReleased listener, void* context);

// Tells the listener, if any, that the design is going.
void announce_design_released(void* design);

} // namespace cardfile
