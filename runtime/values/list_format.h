// Byte layouts of lists.
//
// A list is a 16-byte list header followed by its items. The header sits in one of three places:
// inline in a card's data area, in a block of its own behind a 10-byte list cell (a detached list), or
// in a block named by an 8-byte list reference that a routine owns.
//
// List header (16 bytes):
//   0x00 word  byte offset, from the first item, of the top item (the first one a list object shows)
//   0x02 word  byte offset, from the first item, of the current item
//   0x04 word  used bytes: the length of the item data
//   0x06 word  item count
//   0x08 word  index of the top item, 0-based
//   0x0A word  index of the current item, 0-based
//   0x0C word  capacity: number lists the largest number of items, text lists the largest data bytes
//   0x0E word  spare, zero
//
// Items. Numbers lie back to back, each 4, 2 or 8 bytes wide (used bytes = count x width). Text items
// are one run of bytes: each item's characters followed by the pair 10, 13, and after the last item a
// single zero byte; a last item may also end directly at the zero (a replaced last item does). Used
// bytes counts all of it, the zero included; an empty text list has used bytes 0. Characters below 14
// appear only as tab marks (the byte 9 and a 16-bit word) or, in lists that allow embedded objects,
// object records (the byte 4, 32 bytes, the byte 4).
//
// List cell (10 bytes): word flags; far pointer to the list's block (offset word, then selector word);
// dword number of the cardfile's stored-list entry that last saved the list (0 for none).
//
// List reference (8 bytes): type byte; spare byte; word item count; far pointer to the list's block.
#pragma once

#include <cstdint>

namespace tav::list_format {

constexpr uint16_t kHeaderSize = 16;
constexpr uint16_t kTopOffset = 0x00;
constexpr uint16_t kCurrentOffset = 0x02;
constexpr uint16_t kUsedBytes = 0x04;
constexpr uint16_t kCount = 0x06;
constexpr uint16_t kTopIndex = 0x08;
constexpr uint16_t kCurrentIndex = 0x0A;
constexpr uint16_t kCapacity = 0x0C;
constexpr uint16_t kSpare = 0x0E;

// A list with its header never exceeds 64 KB: the largest data size is 65536 - 16 - 1.
constexpr uint32_t kMaxBlockBytes = 65536;
constexpr uint32_t kMaxDataBytes = 65519;

// Text items.
constexpr uint8_t kLineFeed = 10;       // first byte of an item terminator
constexpr uint8_t kCarriageReturn = 13; // second byte of an item terminator; alone, a soft line break
constexpr uint8_t kTabMark = 9;         // a tab mark: this byte and a 16-bit word
constexpr uint16_t kTabMarkSize = 3;
constexpr uint8_t kObjectMark = 4; // an embedded object record: framed by this byte at both ends
constexpr uint16_t kObjectRecordSize = 34;
constexpr uint8_t kFirstPlainCharacter = 14; // bytes below this end a text unless they are marks

constexpr uint16_t kCellSize = 10;
constexpr uint16_t kCellFlags = 0;
constexpr uint16_t kCellBlock = 2;
constexpr uint16_t kCellStoredList = 6;
constexpr uint16_t kCellHasBlock = 0x0001; // the block has been allocated
constexpr uint16_t kCellShared = 0x0002;   // the block belongs to another card's list; never freed here

constexpr uint16_t kReferenceSize = 8;
constexpr uint16_t kReferenceType = 0;
constexpr uint16_t kReferenceSpare = 1;
constexpr uint16_t kReferenceCount = 2;
constexpr uint16_t kReferenceBlock = 4;

} // namespace tav::list_format
