// Picture source descriptors: where a picture comes from (a bitmap in memory, a bitmap resource of the
// program, the card's cardfile, the picture format at an open file's position, or picture bytes in
// memory), and the part of it to show.
#pragma once

#include "platform/gdi/gdi.h"
#include "runtime/pictures/dib.h"
#include "runtime/status.h"

#include <cstdint>
#include <span>

namespace pictures {

// The program whose bitmap resources kind-1 descriptions name; the program announces itself when it
// registers its module.
void set_program_instance(HINSTANCE instance);

// The picture a descriptor names, read whole. A descriptor whose picture lives in a cardfile (kind 2)
// names nothing by itself: its card's cardfile is asked with GET_CARDFILE_PCID.
tav::Result<Dib> dib_of_source(HDC hdc, const uint8_t* descriptor);

// The part to show, cut to the picture.
struct ShownPart {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
ShownPart shown_part(const uint8_t* descriptor, const Dib& dib);

// Fills a descriptor for the picture format at an open file's position: kind 3, the whole picture
// shown, the file and the length of the picture data.
void describe_file_picture(std::span<uint8_t, 30> descriptor, HFILE file, uint32_t length, uint16_t mark, int32_t width,
    int32_t height, uint16_t bits);

} // namespace pictures
