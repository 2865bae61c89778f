// The exported faces of opening and closing, and the small routines the routine libraries use to
// work on a cardfile with the same locks and counts.
#include "runtime/cardfile/card_id_hint.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/cardfile/password_scramble.h"

#include "runtime/tavlib.h"
#include "runtime/values/memory.h"

#include <algorithm>
#include <array>
#include <vector>

namespace cardfile {

uint8_t open_with_typed_password(uint16_t mode_word, void* handle, const char* path, void* card, const char* typed)
{
    std::string text = typed ? typed : "";
    return open_cardfile(mode_word, handle, path, card,
        [&text](std::span<const uint8_t> block) { return password_level(block, text, password_key()); });
}

} // namespace cardfile

using namespace cardfile;

extern "C" {

void OPEN_CARDFILE(uint16_t mode, void* handle, const char* path, void* card, uint8_t* status)
{
    // A protected cardfile asks for its password with the password dialog.
    uint8_t s = open_cardfile(mode, handle, path, card, ask_password_with_dialog);
    if (status)
        *status = s;
}

void CLOSE_CARDFILE(void* handle, uint8_t* status)
{
    uint8_t s = close_cardfile(handle);
    if (status)
        *status = s;
}

uint16_t SET_LOCK_RETRY_COUNT(uint16_t count) { return set_lock_retry_count(count); }

uint16_t CHECK_CARDFILE_HANDLE(void* handle, uint16_t level)
{
    return check_handle(handle, static_cast<uint8_t>(std::min<uint16_t>(level, 255)));
}

uint16_t LOCK_CARDFILE_HANDLE(void* handle, uint16_t kind)
{
    if (check_handle(handle, kLevelRead) == check_result::kNotOpen || kind > 2)
        return 0;
    HandleView h(handle);
    return take_lock(h, static_cast<LockKind>(kind)) ? 1 : 0;
}

uint16_t UNLOCK_CARDFILE_HANDLE(void* handle, uint16_t kind)
{
    if (check_handle(handle, kLevelRead) != check_result::kNotOpen && kind <= 2) {
        HandleView h(handle);
        release_lock(h, static_cast<LockKind>(kind));
    }
    return 1;
}

void REFRESH_CARDFILE_HANDLE(void* handle)
{
    if (check_handle(handle, kLevelRead) == check_result::kNotOpen)
        return;
    HandleView h(handle);
    if (h.has(kUserShared))
        (void)refresh_header(h);
}

void CARDFILE_WRITE_TABLE_INFO(void* handle)
{
    if (check_handle(handle, kLevelRead) == check_result::kNotOpen)
        return;
    HandleView h(handle);
    // The routine libraries write the table themselves before this: what the hint knew may be gone.
    drop_id_hint(h.table_file());
    (void)write_header(h);
}

uint32_t GET_CARDFILE_TABLE_SIZE(void* handle)
{
    if (check_handle(handle, kLevelRead) == check_result::kNotOpen)
        return 0;
    HandleView h(handle);
    return table_size_without_passwords(h.counts());
}

uint32_t GET_CARDFILE_IMAGE_FPTR(void* handle, uint32_t picture)
{
    if (check_handle(handle, kLevelRead) == check_result::kNotOpen)
        return 0;
    HandleView h(handle);
    if (picture == 0 || picture > h.picture_count())
        return 0;
    std::array<uint8_t, 4> offset {};
    if (!io::read_all(h.table_file(), picture_offset_offset(h.counts(), picture), offset))
        return 0;
    return get_u32(offset, 0);
}

uint16_t TRANSFER_DOSFILE_DATA(HFILE source, HFILE target, uint32_t count)
{
    // Status 3 (no buffer) never arises: a 256-byte buffer of our own stands in for a missing block.
    // The bytes may be a companion table's: no ID hint is trusted after them.
    drop_all_id_hints();
    constexpr uint16_t kCopied = 1, kWriteFailed = 2, kReadFailed = 4;
    uint16_t paragraphs = 0;
    uint32_t wanted = std::min<uint32_t>(std::max<uint32_t>(count, 1), 65520);
    auto* block = static_cast<uint8_t*>(tav::alloc_var(static_cast<uint16_t>((wanted + 15) / 16), &paragraphs));
    std::vector<uint8_t> small;
    std::span<uint8_t> buffer;
    if (block) {
        buffer = { block, std::min<uint32_t>(paragraphs * 16u, 65520u) };
    } else {
        small.resize(256);
        buffer = small;
    }
    uint16_t result = kCopied;
    for (uint32_t done = 0; done < count;) {
        auto chunk = buffer.first(std::min<uint32_t>(static_cast<uint32_t>(buffer.size()), count - done));
        auto got = io::read_here(source, chunk);
        if (!got || *got != chunk.size()) {
            result = kReadFailed;
            break;
        }
        auto put = io::write_here(target, chunk);
        if (!put || *put != chunk.size()) {
            result = kWriteFailed;
            break;
        }
        done += static_cast<uint32_t>(chunk.size());
    }
    if (block)
        TAVDEALLOC(block);
    return result;
}

} // extern "C"
