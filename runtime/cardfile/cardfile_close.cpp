// Closing a cardfile: the table area goes back from the companion table file into the cardfile, the
// user count falls, and the last user removes the companion table file.
#include "runtime/cardfile/card_id_hint.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/cardfile_users.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/design_release.h"
#include "runtime/cardfile/file_bytes.h"

#include "platform/kernel/segments.h"
#include "runtime/cards/card_records.h"
#include "runtime/tavlib.h"

#include <array>

namespace cardfile {

namespace {

DesignReleased g_listener = nullptr;
void* g_listener_context = nullptr;

} // namespace

DesignReleased set_design_released_listener(DesignReleased listener, void* context)
{
    DesignReleased previous = g_listener;
    g_listener = listener;
    g_listener_context = context;
    return previous;
}

void announce_design_released(void* design)
{
    if (g_listener)
        g_listener(design, g_listener_context);
}

namespace {

// Gives back the designs the handle owns: a design loaded in mode 5 (its unknown card then names no
// card) or the stored design's copy of mapped mode.
void release_designs(HandleView& h)
{
    if (h.has(kUserOwnDesign)) {
        void* design = kernel::near_of(h.design());
        if (auto d = cards::CardDesign::of(design))
            tav::clear_card(*d);
        // The card windows that show this design let it go before it is freed.
        announce_design_released(design);
        TAVDEALLOC(design);
        if (auto unknown = cards::CardDesign::of(kernel::near_of(h.program_card())); unknown && unknown->is_unknown())
            unknown->set_unknown_target(0);
        h.set_design(0);
    } else if (h.has(kUserMapped)) {
        void* stored = kernel::near_of(h.program_card());
        if (auto d = cards::CardDesign::of(stored))
            tav::clear_card(*d);
        TAVDEALLOC(stored);
        h.set_program_card(h.design());
    }
    h.set_flags(static_cast<uint16_t>(h.flags() & ~(kUserOwnDesign | kUserMapped)));
}

// The table area goes back into the cardfile and the user count falls, as one change. A companion that
// fails its checks is not copied: its damage must not become the cardfile's.
bool write_table_back(HandleView& h)
{
    if (!check_companion(h).ok())
        return false;
    ChangeJournal change(h);
    auto end = companion_end(h);
    if (!end || copy_bytes(h.table_file(), 0, h.file(), h.table_offset(), *end) != MoveResult::Ok)
        return false;
    if (h.user_count() > 0)
        h.set_flags(static_cast<uint16_t>(h.flags() - 1));
    return write_header(h) && change.commit().ok();
}

void mark_closed(HandleView& h)
{
    h.set_file(static_cast<HFILE>(kClosedFile));
    h.set_table_file(static_cast<HFILE>(kClosedFile));
    h.set_write_depth(0);
    h.set_read_depth(0);
}

} // namespace

uint8_t close_cardfile(void* handle)
{
    if (!handle)
        return close_status::kNotOpen;
    HandleView h(handle);
    if (!h.is_open())
        return close_status::kNotOpen;
    HFILE file = h.file();
    HFILE table = h.table_file();
    // Any read lock the caller still holds is given up with the handle.
    if (h.read_depth() > 0 && h.write_depth() == 0) {
        h.set_read_depth(1);
        release_lock(h, LockKind::Read);
    }
    h.set_read_depth(0);
    h.set_write_depth(0);
    if (!take_lock(h, LockKind::Write)) {
        // The table cannot go back while another user holds the cardfile: the handle is closed
        // without it, and the user count in the file stays one too high until the next takeover.
        release_use(file);
        forget_journal(table);
        drop_id_hint(table);
        close_index_files(table);
        release_file_mappings();
        io::close(table);
        io::close(file);
        release_designs(h);
        mark_closed(h);
        return close_status::kLocked;
    }

    // When the table cannot go back whole, nothing of it does, and the count stays too high.
    bool back = write_table_back(h);
    bool last_user = back && h.user_count() == 0;
    (void)io::commit(file);

    std::string companion = h.companion_path();
    // Under the write lock nobody else's change is in flight: an empty journal goes with the handle.
    forget_journal(table, true);
    if (h.has(kUserShared))
        (void)io::unlock(table, 0, kWholeFile);
    drop_id_hint(table);
    close_index_files(table);
    release_file_mappings();
    io::close(table);
    if (last_user)
        (void)io::remove(companion);
    if (h.has(kUserShared))
        (void)io::unlock(file, 0, kWholeFile);
    release_use(file);
    io::close(file);

    release_designs(h);
    mark_closed(h);
    return close_status::kClosed;
}

} // namespace cardfile
