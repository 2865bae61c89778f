// The chain of a window's card instances and display-object blocks, whose head is the window's
// first 32-bit window word (offset 0). Both kinds of element start alike; a first identifier of
// 0xFFFF marks a display-object block.
//
// Card instance (0x20 + 10 x n bytes):
//   0x00 far pointer  previous element (null for the first)
//   0x04 far pointer  next element (null for the last)
//   0x08 word         first child-window identifier (0xFFFF: a display-object block)
//   0x0A word         n: number of window entries
//   0x0C far pointer  the card (0xFFFFFFFF in a display-object block)
//   0x10 dword        the card's cardfile handle; 0 or 0xFFFFFFFF when shown without a cardfile
//   0x14 word         display options of the last full display
//   0x16 word         inactivity state
//   0x18 4 words      the card's rectangle in the window: origin x, origin y, right, bottom
//   0x20 n x 10 bytes window entries
//
// Window entry (10 bytes): word child window (0: not in use); word identifier; word offset of the
// object record from the start of the card; word box number of a check box group (1-based); word 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace card_windows::instance_format {

constexpr size_t kPrevious = 0x00;
constexpr size_t kNext = 0x04;
constexpr size_t kFirstId = 0x08;
constexpr size_t kEntryCount = 0x0A;
constexpr size_t kCard = 0x0C;
constexpr size_t kCardfile = 0x10;
constexpr size_t kDisplayOptions = 0x14;
constexpr size_t kInactivity = 0x16;
constexpr size_t kOriginX = 0x18;
constexpr size_t kOriginY = 0x1A;
constexpr size_t kRight = 0x1C;
constexpr size_t kBottom = 0x1E;
constexpr size_t kHeaderSize = 0x20;

constexpr size_t kEntrySize = 10;
constexpr size_t kEntryWindow = 0;
constexpr size_t kEntryId = 2;
constexpr size_t kEntryObject = 4;
constexpr size_t kEntryBox = 6;

constexpr uint16_t kDisplayBlockMark = 0xFFFF;
constexpr uint32_t kNoCard = 0xFFFFFFFF;
constexpr uint16_t kFirstIdentifier = 0x4000;
constexpr uint16_t kNewInactivity = 0x38;

// Inactivity state bits.
constexpr uint16_t kFieldsInert = 0x0008;
constexpr uint16_t kLinksInert = 0x0010;
constexpr uint16_t kButtonsInert = 0x0020;
constexpr uint16_t kActivatedMode3 = 0x4000;

// Display options of DISPLAYCARD.
constexpr uint16_t kShowEmptyLinks = 0x0001;
constexpr uint16_t kHideFields = 0x0008;
constexpr uint16_t kHideButtons = 0x0020;
constexpr uint16_t kAllDisabled = 0x2000;

// Display-object block: the head above with the mark, count and 0xFFFFFFFF card; capacity at 0x14.
constexpr size_t kBlockCapacity = 0x14;
constexpr size_t kBlockObjects = 0x20;
constexpr size_t kDisplayObjectSize = 32;
constexpr uint16_t kBlockStartCapacity = 16;

} // namespace card_windows::instance_format
