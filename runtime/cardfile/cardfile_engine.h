// The pieces the cardfile routines share: statuses, the designs a handle uses, reading and writing
// card records with their stored lists, and keeping index files in step. Internal to the cardfile
// engine; the exported routines are declared in runtime/tavlib.h.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"
#include "runtime/cardfile/file_bytes.h"

#include "runtime/designs/design_reader.h"
#include "runtime/status.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace cardfile {

// Statuses of the card operations (ADD_CARD, REPLACE_CARD, DELETE_CARD, RETRIEVE_CARD, GET_CARD_ID).
namespace card_status {
constexpr uint8_t kDone = 1;
constexpr uint8_t kWriteFailed = 2;
constexpr uint8_t kNoMemory = 3;
constexpr uint8_t kNoCard = 4;
constexpr uint8_t kNotOpen = 5;
constexpr uint8_t kAccessDenied = 6;
constexpr uint8_t kOtherFailure = 8;
constexpr uint8_t kLocked = 9;
} // namespace card_status

// The failure of a move of table bytes: a lack of memory is told as such, a short read or write as a
// failed write.
inline tav::Status status_of(MoveResult moved)
{
    switch (moved) {
    case MoveResult::Ok: return {};
    case MoveResult::NoMemory: return tav::Status::no_memory();
    default: return tav::Status::dos(tav::Operation::WriteFile, nullptr, kernel::DosError::DiskFull);
    }
}

// The one place where a card operation's failure becomes its status byte: a write that failed (the
// journal's too) is a full disk; a lock another user holds, locked; damage and anything else, 8.
inline uint8_t card_status_of(const tav::Status& s)
{
    if (s.ok())
        return card_status::kDone;
    switch (s.operation()) {
    case tav::Operation::Memory: return card_status::kNoMemory;
    case tav::Operation::Lock: return card_status::kLocked;
    case tav::Operation::WriteFile:
    case tav::Operation::Journal: return card_status::kWriteFailed;
    default: return card_status::kOtherFailure;
    }
}

// Statuses of the go-to routine.
namespace goto_status {
constexpr uint8_t kOnCard = 1;
constexpr uint8_t kAfterLast = 2;
constexpr uint8_t kNoPrevious = 3;
constexpr uint8_t kNoSuchCard = 4;
constexpr uint8_t kNotOpen = 5;
constexpr uint8_t kNoMemory = 7;
constexpr uint8_t kLocked = 16;
} // namespace goto_status

// Statuses of OPEN_CARDFILE and CLOSE_CARDFILE.
namespace open_status {
constexpr uint8_t kOpened = 1;
constexpr uint8_t kNotFound = 2;
constexpr uint8_t kDiskFull = 3;
constexpr uint8_t kNotCardfile = 4;
constexpr uint8_t kDesignMismatch = 5;
constexpr uint8_t kNoMemory = 6;
constexpr uint8_t kPasswordRefused = 7;
constexpr uint8_t kCannotCreate = 8;
constexpr uint8_t kLocked = 9;
constexpr uint8_t kOtherFailure = 10;
} // namespace open_status
namespace close_status {
constexpr uint8_t kClosed = 1;
constexpr uint8_t kNotOpen = 4;
constexpr uint8_t kLocked = 7;
} // namespace close_status

// Access levels that operations need of a protected cardfile.
constexpr uint8_t kLevelRead = 0;
constexpr uint8_t kLevelAdd = 1;
constexpr uint8_t kLevelChange = 2;

// Results of the access check, as CHECK_CARDFILE_HANDLE gives them to programs.
namespace check_result {
constexpr uint16_t kAllowed = 0;
constexpr uint16_t kNotOpen = 8;
constexpr uint16_t kLevelTooLow = 9;
} // namespace check_result

// The access check: allowed when the handle is open and its level suffices.
uint16_t check_handle(void* handle, uint8_t level);

// The status a card operation reports for the access check's result.
constexpr uint8_t card_status_of_check(uint16_t result)
{
    switch (result) {
    case check_result::kAllowed: return card_status::kDone;
    case check_result::kLevelTooLow: return card_status::kAccessDenied;
    default: return card_status::kNotOpen;
    }
}

// Asks for a protected cardfile's password with its 64-byte password block; gives the level granted,
// or nothing when the user cancelled or gave up.
using PasswordAsker = std::function<std::optional<uint8_t>(std::span<const uint8_t> block)>;

// The open sequence, with the place where a protected cardfile's password is asked.
uint8_t open_cardfile(uint16_t mode_word, void* handle, const char* path, void* card, const PasswordAsker& ask);

// Opens with a password the user typed elsewhere (the password dialog's result, or a test's).
uint8_t open_with_typed_password(uint16_t mode_word, void* handle, const char* path, void* card, const char* typed);

uint8_t close_cardfile(void* handle);

// What made the last cardfile routine of this thread fail, behind its status byte: the operation, the
// DOS path and the DOS error (success after a routine that did not fail).
const tav::Status& last_failure();
void set_last_failure(const tav::Status& status);

// The card descriptor whose data area holds records as stored (the stored design's copy in mapped mode),
// and the program's card.
std::optional<cards::CardDesign> record_design(const HandleView& h);
std::optional<cards::CardDesign> program_design(const HandleView& h);
// Bytes of one card record: the record design's data area.
uint32_t record_length(const cards::CardDesign& design);
// Bytes the program's detached lists take when stored (what a change may write at the table offset
// besides the record).
uint32_t stored_lists_length(const HandleView& h);

// The record offset of a card position from the companion table file; the table offset for nc. Empty
// when the entry cannot be read.
std::optional<uint32_t> read_record_offset(HandleView& h, uint32_t position);

// The companion table file's logical end: the table area with its index descriptors.
std::optional<uint32_t> companion_end(HandleView& h);

// Writes the program's card as a record at `offset`: in mapped mode through the stored design (first
// cleared when adding, or filled from the old record when replacing), detached lists saved first.
enum class Rewrite : uint8_t { Add, Replace };
tav::Status write_card_record(HandleView& h, uint32_t offset, Rewrite kind);

// Reads the record at `offset` into the record design's data area with its detached lists, and in
// mapped mode copies the mapped variables into the program's card.
uint8_t read_card_record(HandleView& h, uint32_t offset);

// Index files. An index that cannot be opened or read is skipped; one whose bytes could not be written
// fails the change, which is then undone with the card's.
tav::Status index_add_card(HandleView& h, std::span<const uint8_t> card_entry, uint32_t entries_before);
// A replaced or removed card's entry is looked for by the key of its record before the change
// (`old_record`, empty when unknown), and by its ID through the whole index when that finds nothing.
tav::Status index_replace_card(
    HandleView& h, std::span<const uint8_t> card_entry, uint32_t entries, std::span<const uint8_t> old_record);
tav::Status index_remove_card(
    HandleView& h, std::span<const uint8_t> card_id, uint32_t entries, std::span<const uint8_t> old_record);
// The index files the change in flight will keep in step, made ready for it (the change watches them),
// so that their sizes go into the change's first piece of journal.
std::vector<HFILE> index_files_for_change(HandleView& h);
// The index files a handle keeps open between changes are closed: the handle opens or closes, or a
// routine is about to remove or make an index file.
void close_index_files(HFILE table_file);

} // namespace cardfile
