// The cardfile and its companion table file, byte for byte.
//
// A cardfile is, in order: a 0x1A-byte header; the stored card design (as many bytes as the design's
// word 6 says); the record area (card records, stored lists, picture blocks, in the order written;
// space freed by deletes stays in place); and the table area, from the table offset to the end.
//
// The table area holds, in order: one 12-byte card entry per card (dword record offset, 8-byte card
// ID); the picture offsets, 4 x (np + 2) bytes framed by two 0xFFFFFFFF sentinels; one 12-byte
// stored-list entry per stored list (dword offset, dword room, dword length last written); the 64-byte
// password block; and, when header flag 0x0200 is set, a word ni and ni 16-byte index descriptors.
//
// While the cardfile is open the table area lives in the companion table file, starting at its offset
// 0; the cardfile's own table area is only brought up to date by the last close. Neither file is ever
// truncated: every reader derives the table's extent from the header counts.
#pragma once

#include <cstdint>

namespace cardfile {

// ---- Header ------------------------------------------------------------------------------------
constexpr uint32_t kHeaderSize = 0x1A;
constexpr uint32_t kHeaderDeadBytes = 0x00;    // dword: record-area bytes no card uses any more
constexpr uint32_t kHeaderTableOffset = 0x04;  // dword: start of the table area, end of the records
constexpr uint32_t kHeaderCardCount = 0x08;    // dword nc
constexpr uint32_t kHeaderPictureCount = 0x0C; // dword np
constexpr uint32_t kHeaderListCount = 0x10;    // dword nl
constexpr uint32_t kHeaderMagic = 0x14;        // word 0x47AC
constexpr uint32_t kHeaderVersion = 0x16;      // word
constexpr uint32_t kHeaderFlags = 0x18;        // word
constexpr uint32_t kHeaderCountsSize = 20;     // the five dwords the handle keeps a copy of

constexpr uint16_t kMagic = 0x47AC;
constexpr uint16_t kVersion = 0x2D5A;
constexpr uint16_t kOldVersion = 0x2C5A;

// Header flag bits.
constexpr uint16_t kFlagUserCountMask = 0x007F;
constexpr uint16_t kFlagIndexes = 0x0200;       // the table area ends with index descriptors
constexpr uint16_t kFlagProtected = 0x8000;     // the password block is in force
constexpr uint16_t kFlagsKeptFromFile = 0x83FF; // bits 0-9 and 15; bits 10-14 are per-user state

// The stored design starts right after the header; its in-memory size and stored length are the
// design's words 4 and 6.
constexpr uint32_t kDesignOffset = kHeaderSize;
constexpr uint32_t kDesignTotalSizeField = kDesignOffset + 4; // header offset 0x1E
constexpr uint32_t kDesignLengthField = kDesignOffset + 6;    // header offset 0x20

// ---- Table area ------------------------------------------------------------------------------
constexpr uint32_t kCardEntrySize = 12;
constexpr uint32_t kCardEntryRecordOffset = 0; // dword
constexpr uint32_t kCardEntryId = 4;           // 8 bytes
constexpr uint32_t kCardIdSize = 8;

constexpr uint32_t kPictureOffsetSize = 4;
constexpr uint32_t kSentinel = 0xFFFFFFFF; // picture-offset frame; read as a record offset: the table offset

constexpr uint32_t kListEntrySize = 12;
constexpr uint32_t kListEntryOffset = 0; // dword: file offset of the stored list
constexpr uint32_t kListEntryRoom = 4;   // dword: bytes reserved there
constexpr uint32_t kListEntryLength = 8; // dword: length last written there

constexpr uint32_t kPasswordBlockSize = 64;
constexpr uint32_t kPasswordEntrySize = 16;
constexpr uint32_t kPasswordEntries = 4;

constexpr uint32_t kIndexCountSize = 2; // word ni before the descriptors
constexpr uint32_t kIndexDescriptorSize = 16;
constexpr uint32_t kIndexDescriptorOptions = 0; // word
constexpr uint32_t kIndexDescriptorName = 2;    // 14 bytes, zero-terminated
constexpr uint32_t kIndexNameSize = 14;
constexpr uint16_t kIndexEqualKeys = 0x0001;
constexpr uint16_t kIndexDescending = 0x0002;

// The counts that locate everything in the table area.
struct TableCounts {
    uint32_t cards = 0;    // nc
    uint32_t pictures = 0; // np
    uint32_t lists = 0;    // nl
};

// Offsets inside the table area (the companion table file, or the cardfile from its table offset).
constexpr uint32_t card_entry_offset(uint32_t position) { return kCardEntrySize * position; }
constexpr uint32_t picture_offset_offset(const TableCounts& c, uint32_t k)
{
    return kCardEntrySize * c.cards + kPictureOffsetSize * k;
}
constexpr uint32_t list_entries_offset(const TableCounts& c)
{
    return kCardEntrySize * c.cards + kPictureOffsetSize * (c.pictures + 2);
}
// Stored-list entry n, numbered from 1.
constexpr uint32_t list_entry_offset(const TableCounts& c, uint32_t n)
{
    return list_entries_offset(c) + kListEntrySize * (n - 1);
}
constexpr uint32_t password_block_offset(const TableCounts& c)
{
    return list_entries_offset(c) + kListEntrySize * c.lists;
}
constexpr uint32_t index_count_offset(const TableCounts& c) { return password_block_offset(c) + kPasswordBlockSize; }
// Size of card entries, picture offsets and stored-list entries (what GET_CARDFILE_TABLE_SIZE reports).
constexpr uint32_t table_size_without_passwords(const TableCounts& c) { return password_block_offset(c); }
// Size of the table area without its index descriptors.
constexpr uint32_t table_size(const TableCounts& c) { return index_count_offset(c); }

// An empty table area: the two picture sentinels and a zero password block.
constexpr uint32_t kEmptyTableSize = 2 * kPictureOffsetSize + kPasswordBlockSize; // 72

// ---- Card ID ---------------------------------------------------------------------------------
constexpr uint32_t kIdMix = 0;        // word: two's complement of the handle's word sum
constexpr uint32_t kIdHundredths = 2; // byte: bit 7 lowest bit of the seconds, bits 0-6 hundredths
constexpr uint32_t kIdCountByte = 3;  // byte: low byte of the card count
constexpr uint32_t kIdTime = 4;       // word: minutes << 10 | hours << 5 | seconds / 2
constexpr uint32_t kIdDate = 6;       // word: DOS date

// ---- Stored lists ----------------------------------------------------------------------------
// A stored list is the list header and its used data bytes and one more byte.
constexpr uint32_t kListHeaderSize = 16;
constexpr uint32_t stored_list_length(uint16_t used_bytes) { return used_bytes + kListHeaderSize + 1u; }

} // namespace cardfile
