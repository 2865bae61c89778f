// SORT_A_CARDFILE: puts the cards of a cardfile in the order of the keys a key list names. The records
// stay where they are; only the card entries of the companion table file are rewritten in the new
// order, in one journalled write, so a sort that fails or is killed half way leaves the order as it was.
#include "routines/std/baslib.h"
#include "routines/std/cardfile_maintenance.h"
#include "routines/std/library_frame.h"
#include "routines/std/progress_display.h"
#include "routines/std/sort_engine.h"

#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/tavlib.h"

#include <cstdio>

namespace baslib {

std::string unique_file_name(const std::string& directory, const char* prefix, const char* extension)
{
    for (unsigned n = 0; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%05u%s", prefix, n, extension);
        std::string path = directory + name;
        if (!cardfile::io::exists(path))
            return path;
    }
    return {};
}

std::string work_file_beside(const std::string& companion)
{
    size_t dot = companion.find_last_of('.');
    size_t separator = companion.find_last_of("\\/:");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return companion + ".~LS";
    return companion.substr(0, dot) + ".~LS";
}

} // namespace baslib

using namespace baslib;

namespace {

constexpr int16_t kWorkBeside = 0x0001;
constexpr int16_t kDescending = 0x0002;
constexpr int16_t kCaseSensitive = 0x0004;
constexpr uint8_t kBadHandle = 3;
constexpr uint8_t kWriteFailed = 4;

uint8_t sort_locked(cardfile::HandleView& h, const sorting::SortKeys& keys, int16_t options, HWND window)
{
    std::string companion = h.companion_path();
    std::string work = (options & kWorkBeside)
        ? work_file_beside(companion)
        : unique_file_name(std::string(cardfile::index_directory(companion)), "~LS", ".TMP");
    if (work.empty())
        return sorting::kTooWideOrNoWorkFile;
    sorting::SortOrder order;
    order.descending = options & kDescending;
    order.case_sensitive = options & kCaseSensitive;
    std::vector<uint8_t> table;
    table.reserve(size_t { h.card_count() } * cardfile::kCardEntrySize);
    auto sink = [&](std::span<const uint8_t> entry) {
        table.insert(table.end(), entry.begin(), entry.begin() + cardfile::kCardEntrySize);
        return sorting::kDone;
    };
    ProgressDisplay display(window, "Sorting Cards", h.card_count(), 2 * h.card_count());
    auto progress = [&](uint32_t done, uint32_t) { display.show(done); };
    uint8_t status = sorting::sort_cards(h, keys, order, work, sink, progress);
    if (status != sorting::kDone)
        return status;
    // The new order goes in as one change: a failure or a killed program leaves the old order.
    cardfile::ChangeJournal journal(h);
    if (!cardfile::io::write_all(h.table_file(), 0, table))
        return kWriteFailed;
    if (!journal.commit().ok())
        return kWriteFailed;
    if (auto offset = cardfile::read_record_offset(h, h.position()))
        h.set_record_offset(*offset);
    return sorting::kDone;
}

} // namespace

extern "C" void SORT_A_CARDFILE(
    void* handle, uint16_t type_word, uint16_t capacity, void* key_list, int16_t options, uint8_t* status, HWND window)
{
    drain_message_queue();
    if (handle == nullptr || CHECK_CARDFILE_HANDLE(handle, 3) != 0) {
        store_status(status, kBadHandle);
        return;
    }
    cardfile::HandleView h(handle);
    auto design = cardfile::record_design(h);
    if (!design) {
        store_status(status, kBadHandle);
        return;
    }
    sorting::SortKeys keys;
    uint8_t result
        = sorting::key_fields(*design, tav::resolve_list(type_word, capacity, key_list, tav::CellUse::Read), &keys);
    if (result != sorting::kDone) {
        store_status(status, result);
        return;
    }
    if (!LOCK_CARDFILE_HANDLE(handle, 2)) {
        store_status(status, sorting::kNotLockable);
        return;
    }
    result = sort_locked(h, keys, options, window);
    UNLOCK_CARDFILE_HANDLE(handle, 2);
    store_status(status, result);
}
