// The small cardfile routines: taking and giving back locks, the protection and size reports, and
// the card IDs that a program forces onto a card it is about to add.
#include "routines/std/baslib.h"
#include "routines/std/cardfile_maintenance.h"
#include "routines/std/library_frame.h"

#include "runtime/cardfile/handle_format.h"
#include "runtime/tavlib.h"

#include <cstring>

using namespace baslib;

namespace {

// Status codes shared by the lock routines.
constexpr uint8_t kDone = 1;
constexpr uint8_t kRefused = 2;
constexpr uint8_t kNotOpen = 3;

constexpr uint16_t kCardLock = 0;
// The same lock kind, 2, that COMPACT_A_CARDFILE takes and gives back.
constexpr uint16_t kWholeLock = 2;

constexpr uint16_t kProtected = 0x8000;

// Reports kNotOpen when the handle's files are not open; otherwise kDone or kRefused, according to
// whether the lock was granted.
void take_lock(void* handle, uint16_t kind, uint8_t* status)
{
    if (!handle_files_open(handle)) {
        store_status(status, kNotOpen);
        return;
    }
    store_status(status, LOCK_CARDFILE_HANDLE(handle, kind) ? kDone : kRefused);
}

void give_lock(void* handle, uint16_t kind, uint8_t* status)
{
    if (!handle_files_open(handle)) {
        store_status(status, kNotOpen);
        return;
    }
    store_status(status, UNLOCK_CARDFILE_HANDLE(handle, kind) ? kDone : kRefused);
}

// Stores each word low byte first: 0x2222 becomes 0x22, 0x22. A null id is ignored.
void store_id(uint8_t* id, const uint16_t (&words)[4])
{
    if (!id)
        return;
    for (int i = 0; i < 4; ++i) {
        id[2 * i] = static_cast<uint8_t>(words[i]);
        id[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
}

} // namespace

extern "C" {

void LOCK_A_CARD(void* handle, uint8_t* status, HWND) { take_lock(handle, kCardLock, status); }
void UNLOCK_A_CARD(void* handle, uint8_t* status, HWND) { give_lock(handle, kCardLock, status); }
void LOCK_A_CARDFILE(void* handle, uint8_t* status, HWND) { take_lock(handle, kWholeLock, status); }
void UNLOCK_A_CARDFILE(void* handle, uint8_t* status, HWND) { give_lock(handle, kWholeLock, status); }

// Unprotected gives status 1; protected gives 2 plus the user level from the handle flags, so
// level 0 gives 2 and level 3 gives 5.
void GET_CARDFILE_PROTECTION(void* handle, uint8_t* status, HWND)
{
    if (!handle_files_open(handle)) {
        store_status(status, 6);
        return;
    }
    uint16_t flags = handle_u16(handle, cardfile::kHandleFlags);
    if (!(flags & kProtected)) {
        store_status(status, 1);
        return;
    }
    uint16_t level = (flags & cardfile::kUserLevelMask) >> cardfile::kUserLevelShift;
    store_status(status, static_cast<uint8_t>(2 + level));
}

// Writes nothing when the files are not open, and any output pointer may be null. For example,
// table offset 1000 with 3 cards, 2 pictures and 1 list gives 1000 + 36 + 4*5 = 1056.
void GET_MORE_CARDFILE_INFO(void* handle, int32_t* size, int32_t* dead_bytes, int32_t* pictures, HWND)
{
    if (!handle_files_open(handle))
        return;
    uint32_t table = handle_u32(handle, cardfile::kHandleTableOffset);
    uint32_t cards = handle_u32(handle, cardfile::kHandleCardCount);
    uint32_t picture_count = handle_u32(handle, cardfile::kHandlePictureCount);
    uint32_t lists = handle_u32(handle, cardfile::kHandleListCount);
    if (size)
        *size = static_cast<int32_t>(table + 12 * cards + 4 * (picture_count + lists + 2));
    if (dead_bytes)
        *dead_bytes = static_cast<int32_t>(handle_u32(handle, cardfile::kHandleDeadBytes));
    if (pictures)
        *pictures = static_cast<int32_t>(picture_count);
}

// Fills the ID with the bytes 11 11 22 22 33 33 44 44.
void FORCE_A_CARD_ID(uint8_t* id, HWND) { store_id(id, { 0x1111, 0x2222, 0x3333, 0x4444 }); }
void CLEAR_A_CARD_ID(uint8_t* id, HWND) { store_id(id, { 0, 0, 0, 0 }); }

} // extern "C"
