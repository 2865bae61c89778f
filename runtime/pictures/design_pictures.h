// The pictures of card designs: display entries whose type is not 0 (pictures painted on the card and
// the faces of picture buttons) carry an image description at entry offset 0x18.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"
#include "runtime/designs/design_reader.h"

namespace pictures {

// A display entry of this type carries a picture that every new cardfile of the design receives.
constexpr uint8_t kEntryCopiedPicture = 2;

// Copies the pictures of the design that go into a new cardfile (entries of type 2, and entries of
// type 1 whose picture is a bitmap resource) into the cardfile, and writes each one's number and its
// new source (the cardfile) into the cardfile's stored design. The design in memory is not changed.
// Returns false when any picture could not be added.
bool transfer_design_pictures(cardfile::HandleView& h, const cards::CardDesign& design);

} // namespace pictures
