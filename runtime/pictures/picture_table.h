// Pictures in a cardfile: picture blocks in the record area, found through the picture offsets of the
// table area (in the companion table file while the cardfile is open). Adding a picture writes its
// block at the table offset, enters its offset before the closing sentinel and only then counts it in
// the header, so a failed add leaves the picture count as it was.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"
#include "runtime/pictures/dib.h"
#include "runtime/status.h"

#include <cstdint>
#include <functional>

namespace pictures {

// Writes the picture data at a file offset and returns its length.
using BlockWriter = std::function<tav::Result<uint32_t>(HFILE file, uint32_t offset)>;

// Adds a picture block under the write lock and returns the new picture number. A lock that cannot
// be had is a Lock failure; a short write is a full disk.
tav::Result<uint32_t> add_picture_block(cardfile::HandleView& h, const BlockWriter& write);
tav::Result<uint32_t> add_picture(cardfile::HandleView& h, const Dib& dib);
// Copies `length` bytes of picture data from a file's position; they must hold one whole picture.
tav::Result<uint32_t> add_picture_data(cardfile::HandleView& h, HFILE source, uint32_t length);

// The file offset of picture block k, or a failure when k is 0 or above the count.
tav::Result<uint32_t> picture_block_offset(cardfile::HandleView& h, uint32_t number);
// Reads picture k whole.
tav::Result<Dib> read_cardfile_picture(cardfile::HandleView& h, uint32_t number);

} // namespace pictures
