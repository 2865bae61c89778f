// Designs stored by the older cardfile version (0x2C5A) lack the card's own object record and give
// positions in coarse units. They are converted in memory right after loading, before anything else
// looks at them; the stored design in the file is never rewritten.
#pragma once

#include <cstdint>
#include <span>

namespace cardfile {

// Extra bytes a block needs beyond the old design's in-memory size for the conversion to grow into.
constexpr uint32_t kOldDesignGrowth = 0xC0;

// Converts the old design at the start of `block` (its stored bytes read, the rest zero) in place.
// Returns false when the design's own offsets and lengths do not fit the block; the block is then
// not a usable design and the cardfile is treated as not a cardfile.
bool convert_old_design(std::span<uint8_t> block);

} // namespace cardfile
