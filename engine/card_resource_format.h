// The bytes of a card resource record, the program's record of one card design resource and of its
// working copy. The records lie in the program's data segment; the resource compiler lays them out and
// the engine and the program's windows read them.
//
// Record (8 bytes):
//   0  word   resource number (RCDATA 8192 + n)
//   2  word   handle of the loaded resource; 0 when not loaded or replaced by a working copy
//   4  dword  far address of the design: the locked resource or the working copy; 0 when neither
#pragma once

#include <cstddef>

namespace engine::card_resource {
constexpr size_t kNumber = 0;
constexpr size_t kHandle = 2;
constexpr size_t kAddress = 4;
constexpr size_t kSize = 8;
} // namespace engine::card_resource
