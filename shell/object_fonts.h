// The font record (a 50-byte logical font and a 4-byte colour) that an object's or display entry's font
// binding names: from the program's font resource through its card resource record, or from the card's
// cardfile when the binding's place holds FF FF FF FF.
#pragma once

#include <cstdint>

namespace shell {

// The record, or null when the part has no font binding or the font cannot be read. A record from a
// cardfile lies in a buffer of the run time that the next such read overwrites.
uint8_t* object_font_record(void* card, void* part, void* cardfile);

} // namespace shell
