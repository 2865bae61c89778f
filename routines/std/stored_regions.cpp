// Stored regions of a cardfile's record area.
#include "routines/std/stored_regions.h"

#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/le_bytes.h"

#include <array>

namespace baslib {

// The bytes go to the record file at the table offset first. Then a list entry with offset, room
// and length (room equal to length) is inserted into the table file at password_block_offset of
// the counts read on entry. Only after both succeed do the table offset and list count advance.
// The number returned is the old count plus one, e.g. 4 when 3 lists existed.
uint32_t add_stored_bytes(cardfile::HandleView& h, std::span<const uint8_t> bytes)
{
    cardfile::TableCounts counts = h.counts();
    uint32_t offset = h.table_offset();
    uint32_t length = static_cast<uint32_t>(bytes.size());
    if (!cardfile::io::write_all(h.file(), offset, bytes))
        return 0;
    auto end = cardfile::companion_end(h);
    if (!end)
        return 0;
    std::array<uint8_t, cardfile::kListEntrySize> entry {};
    cardfile::put_u32(entry, cardfile::kListEntryOffset, offset);
    cardfile::put_u32(entry, cardfile::kListEntryRoom, length);
    cardfile::put_u32(entry, cardfile::kListEntryLength, length);
    if (cardfile::insert_bytes(h.table_file(), cardfile::password_block_offset(counts), entry, *end)
        != cardfile::MoveResult::Ok)
        return 0;
    // The offset moves on by exactly the bytes written, so the next region starts right after this
    // one; read_stored_region also uses it as the upper bound of every region.
    h.set_table_offset(offset + length);
    h.set_list_count(counts.lists + 1);
    // The header follows at once: the next lock reads the counts back from it.
    if (!cardfile::write_header(h))
        return 0;
    return counts.lists + 1;
}

// The copy keeps the caller's bytes unchanged while both header words become the whole size, e.g.
// a 20-byte region gets room 20 and length 20.
uint32_t add_stored_region(cardfile::HandleView& h, std::span<const uint8_t> bytes)
{
    // Anything shorter than the 8-byte header has no place for room and length, so it is refused
    // with 0.
    if (bytes.size() < kRegionHeaderSize)
        return 0;
    std::vector<uint8_t> region(bytes.begin(), bytes.end());
    uint32_t length = static_cast<uint32_t>(region.size());
    cardfile::put_u32(region, 0, length);
    cardfile::put_u32(region, 4, length);
    return add_stored_bytes(h, region);
}

std::vector<uint8_t> read_stored_region(cardfile::HandleView& h, uint32_t number)
{
    cardfile::TableCounts counts = h.counts();
    std::array<uint8_t, cardfile::kListEntrySize> entry {};
    // Entry numbers are 1-based: 0 or a number above the list count gives an empty result without
    // reading the table file.
    if (number == 0 || number > counts.lists
        || !cardfile::io::read_all(h.table_file(), cardfile::list_entry_offset(counts, number), entry))
        return {};
    uint32_t offset = cardfile::get_u32(entry, cardfile::kListEntryOffset);
    uint32_t length = cardfile::get_u32(entry, cardfile::kListEntryLength);
    // An entry shorter than a region header, or one reaching past the table offset, is refused;
    // the 64-bit sum keeps offset plus length from wrapping.
    if (length < kRegionHeaderSize || uint64_t { offset } + length > h.table_offset())
        return {};
    std::vector<uint8_t> bytes(length);
    if (!cardfile::io::read_all(h.file(), offset, bytes))
        return {};
    return bytes;
}

} // namespace baslib
