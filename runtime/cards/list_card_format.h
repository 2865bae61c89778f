// The list card: a card variable that holds a numbered collection of card copies.
//
// List card (17 bytes):
//   0  byte   kind (kCardKind for a card variable, anything else for a list card)
//   1  word   count: the highest slot number in use
//   3  node   the head node (14 bytes); only its next pointer is used, naming the first node
// Node (14 bytes):
//   0  word   slot number, from 1
//   2  dword  far pointer to the card copy
//   6  dword  far pointer to the previous node (null for the first)
//  10  dword  far pointer to the next node (null for the last)
// The head's own number, card and previous pointer are 0. Nodes lie in ascending order of number;
// numbers may have gaps. Each node lies directly behind its card copy, in one block of (copy size + 14)
// bytes, and each copy carries card flag 0x2000 (cards::design::kListCardCopy).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav::list_card_format {

// The kind byte that names a card variable rather than a list card, where a routine takes either.
constexpr uint8_t kCardKind = 0x10;

constexpr size_t kKind = 0;  // byte
constexpr size_t kCount = 1; // word
constexpr size_t kHead = 3;  // the head node
constexpr size_t kSize = 17;

constexpr size_t kNodeNumber = 0;   // word
constexpr size_t kNodeCard = 2;     // far pointer
constexpr size_t kNodePrevious = 6; // far pointer
constexpr size_t kNodeNext = 10;    // far pointer
constexpr size_t kNodeSize = 14;

} // namespace tav::list_card_format
