// The cardfile handle: a 120-byte record owned by the caller, zero-filled before its first use, passed
// to every cardfile routine. Its bytes are fixed because programs and the routine libraries read them.
#pragma once

#include <cstdint>

namespace cardfile {

constexpr uint32_t kHandleSize = 120;

constexpr uint32_t kHandleFile = 0x00;         // word: DOS handle of the cardfile, 0xFFFF when closed
constexpr uint32_t kHandleTableFile = 0x02;    // word: DOS handle of the companion table file
constexpr uint32_t kHandleRecordOffset = 0x04; // dword: record offset of the current card
constexpr uint32_t kHandlePosition = 0x08;     // dword: 0-based position, nc after the last card
constexpr uint32_t kHandleHeaderCopy = 0x0C;   // 20 bytes: header bytes 0x00-0x13
constexpr uint32_t kHandleDeadBytes = 0x0C;
constexpr uint32_t kHandleTableOffset = 0x10;
constexpr uint32_t kHandleCardCount = 0x14;
constexpr uint32_t kHandlePictureCount = 0x18;
constexpr uint32_t kHandleListCount = 0x1C;
constexpr uint32_t kHandleFlags = 0x20;         // word: file flags bits 0-9, 15 and the per-user bits
constexpr uint32_t kHandleDesign = 0x22;        // far pointer: descriptor whose design records follow
constexpr uint32_t kHandleProgramCard = 0x26;   // far pointer: see the open modes
constexpr uint32_t kHandleNextId = 0x2A;        // 8 bytes: ID of the next added card
constexpr uint32_t kHandleCompanionPath = 0x32; // 66 bytes, zero-terminated
constexpr uint32_t kCompanionPathSize = 66;
constexpr uint32_t kHandleWriteDepth = 0x74;    // byte
constexpr uint32_t kHandleReadDepth = 0x75;     // byte
constexpr uint32_t kHandleSelectedIndex = 0x76; // word: the routine library's selected index

constexpr uint16_t kClosedFile = 0xFFFF;

// Per-user flag bits; never written to the file.
constexpr uint16_t kUserShared = 0x0400;    // locks are taken
constexpr uint16_t kUserMapped = 0x0800;    // records pass through the stored design
constexpr uint16_t kUserOwnDesign = 0x1000; // the design was loaded from the file (mode 5)
constexpr uint16_t kUserLevelMask = 0x6000; // access level granted by the password, bits 13-14
constexpr uint16_t kUserLevelShift = 13;
constexpr uint16_t kUserBitsMask = 0x7C00; // bits 10-14

// The card ID sum covers the first 56 words of the handle.
constexpr uint32_t kIdSumWords = 56;

} // namespace cardfile
