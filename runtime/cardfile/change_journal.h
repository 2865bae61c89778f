// The change journal (journal_format.h): every change of a cardfile in use keeps the bytes it is about
// to replace, makes the change, and then empties the journal. A change that fails is undone from its
// journal at once; one whose program died is undone by whoever next takes a lock or takes the companion
// table over at open.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/file_bytes.h"

#include "runtime/status.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cardfile {

// The journal's DOS path beside a companion table file.
std::string journal_path(const std::string& companion_path);

// Whether changes flush: the profile's [Cardfiles] FlushChanges=1 commits the journal to the disk before
// the change and the changed files before the journal goes, so that a power loss loses no change either.
// By default the journal guards against a program that dies, not against the machine losing power. The
// setting is read again by every open.
bool journal_flushing();
void reload_journal_settings();
// Where a commit log is started again (after how many bytes); nothing: the default.
void checkpoint_logs_at(std::optional<uint32_t> bytes);

// Remembers where a companion table file's journal lives on the host, so that the question asked before
// every lock is one look at the disk. Forgotten when the handle closes.
// The handle keeps its journal file open from its first change on, empty between changes; forgetting
// closes it and, with `remove_if_empty` (the caller holds the write lock), removes it when it holds no
// change, so that a closed cardfile leaves no journal behind.
void remember_journal(HFILE table_file, const std::string& companion_path);
void forget_journal(HFILE table_file, bool remove_if_empty = false);
// The journal's host path for a handle.
std::string journal_host_path(const HandleView& h);
// Whether a journal is waiting beside the handle's companion table file.
bool journal_waiting(const HandleView& h);
// Whether a journal may be waiting that this process does not know of: false once a look found none and
// no change of the handle failed to undo itself since. Only a handle that holds the cardfile alone can
// trust it; a shared one looks under every first lock.
bool journal_may_wait(const HandleView& h);
// The handle gave its lock up: what it saw of the journal may change from now on.
void journal_lock_released(HFILE table_file);

// Undoes the change a journal describes, on the cardfile and companion table file given (the companion
// opened by path when `companion` is 0), and removes the journal. A journal that does not begin with
// its mark never started its change and is removed. The caller holds the write lock, or the cardfile's
// lock at open. Success too when there is no journal.
// With `with_log` (the opener that takes the files over), a commit log left by a handle that held the
// cardfile alone is replayed first, the journal of a change it holds is not undone, and the files are
// flushed before the journal and the log go.
tav::Status roll_back_journal(
    HFILE cardfile, HFILE companion, const std::string& companion_path, bool with_log = false);
// Before any operation of a handle that holds the cardfile alone: a change of its own that could not be
// undone at once is undone now (from its journal, and by applying its commit log again).
tav::Status undo_own_change(HandleView& h);
// The commit log's DOS path beside a companion table file.
std::string log_path(const std::string& companion_path);

// The checksum that closes a journal record, chained from the one before it (0 before the first), for
// the tests and tools that write journals of their own.
uint32_t journal_record_checksum(uint32_t previous, std::span<const uint8_t> record);

// One change of a cardfile, from its first write to its last. Writes of the cardfile routines on this
// thread pass through it while it lives (cardfile_io.h); the cardfile and companion table file are
// watched from the start, index files as they are opened. Destroyed without commit(), it undoes the
// change. A change begun inside another (a replace that adds) is part of the outer one.
class ChangeJournal final : public io::WriteWatcher {
public:
    explicit ChangeJournal(HandleView& h);
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // An index file joins the change (once; `full_path` in full DOS form, as a rollback opens it), and
    // leaves it before it is closed (flushed first when changes flush), so that a later file given the
    // same DOS handle is not taken for it.
    void watch(HFILE file, const std::string& full_path);
    void unwatch(HFILE file);
    // The change is whole: the files are flushed when the profile asks for it, then the journal goes.
    tav::Status commit();
    // Why a write was stopped (the journal could not keep its bytes).
    const tav::Status& failure() const { return m_failure; }

    bool before_write(HFILE file, uint32_t offset, uint32_t length) override;
    void after_write(HFILE file, uint32_t offset, uint32_t length, bool whole) override;
    // Inside the size it knows, and when changes do not flush, a file of the change is read and written
    // through its mapping where the file system admits it. A companion table file that a write would grow first
    // gets room past its end (see grow()).
    uint8_t* in_place(HFILE file, uint32_t offset, uint32_t length, bool write) override;

    // How many bytes a file of the change holds now, as the change knows it: asked of the file once (or
    // remembered from the handle's last change, when the handle holds the cardfile alone and nothing was
    // written since), then followed through the change's writes. Nothing for a file not in the change,
    // or whose size a failed write made unknown. `io::length` asks it first.
    std::optional<uint32_t> size_now(HFILE file) override;

    // Keeps several ranges a change is about to write in one piece of the journal (one write, and one
    // flush when changes flush), before the first of them changes. Ranges not named here are kept as
    // they are written.
    struct Range {
        HFILE file;
        uint32_t offset;
        uint32_t length;
        // The range's bytes as they are now, when the caller has just read them under the same lock.
        const uint8_t* now = nullptr;
    };
    bool announce(std::initializer_list<Range> ranges);
    // With `shift`, the shift the change will make of a file's tail (see keep_shift) goes into the same
    // piece; a byte mover that makes another move, or none, leaves it with nothing moved.
    struct FileShift {
        HFILE file;
        Shift shift;
    };
    bool announce(std::span<const Range> ranges, std::optional<FileShift> shift = std::nullopt);

    // The change's number, the same for a change begun inside it: what was made ready for a change is
    // told from what was made ready for an earlier one.
    uint64_t serial() const { return m_serial; }

    // Keeps a shift of a watched file's tail as one record (journal_format.h) instead of its bytes; the
    // mover brings the record's progress up to date and fills its slot as it goes. Gives where they are,
    // or nothing when the file is not in the change.
    tav::Result<std::optional<ShiftPlace>> keep_shift(HFILE file, const Shift& shift);

    // The change in flight on this thread, if any.
    static ChangeJournal* active();
    // Outside a change: a companion table or index file's bytes [offset, offset + length) to read in
    // place, when the last change of a handle that holds its cardfile alone left the file's size known
    // and nothing was written to it since; null otherwise.
    static const uint8_t* known_in_place(HFILE file, uint32_t offset, uint32_t length);

private:
    struct Watched {
        HFILE file = 0;
        uint8_t number = 0;
        std::string path;
        bool recorded = false;
        uint32_t size = 0;                                  // when the change began
        std::optional<uint32_t> now;                        // as the change's writes left it, while known
        std::vector<std::pair<uint32_t, uint32_t>> kept;    // [from, to) ranges already in the journal
        std::vector<std::pair<uint32_t, uint32_t>> written; // [from, to) ranges the change wrote
    };

    // Records on their way to the journal, with what they will have kept.
    struct Batch {
        uint32_t chain = 0; // the chain before the batch
        std::vector<uint8_t> bytes;
        std::vector<Watched*> recorded;
        std::vector<std::pair<Watched*, std::pair<uint32_t, uint32_t>>> kept;
    };
    tav::Status add_to(Batch& batch, Watched& w, uint32_t offset, uint32_t length, const uint8_t* now = nullptr);
    ShiftPlace add_shift_to(Batch& batch, Watched& w, const Shift& shift, tav::Status* status);
    tav::Status write_batch(Batch& batch, tav::Status status);
    tav::Status keep(Watched& w, uint32_t offset, uint32_t length);
    tav::Status append(std::vector<uint8_t>& record);
    tav::Status open_journal();
    void release_journal(bool drop);
    tav::Status write_journal(std::span<const uint8_t> bytes);
    // The journal's bytes [from, from + length) for writing in place, when the handle holds the cardfile
    // alone (nobody else writes its kept journal, so the journal's size is known), changes do not flush,
    // and the journal already holds them; null otherwise.
    uint8_t* mapped_journal(uint32_t from, uint32_t length);
    Watched* watched(HFILE file);
    void grow(Watched& w, uint32_t to);
    void roll_back();
    void remember_sizes();
    // Whether the change wrote the cardfile or companion table file while its end goes to the log.
    bool wrote_logged_files() const;
    tav::Status log_change();
    // Whether a replay of the log brings back the bytes [offset, offset + length) of a file as the last
    // change left them, so that the journal need not keep them.
    bool covered(const Watched& w, uint32_t offset, uint32_t length) const;

    HandleView& m_handle;
    ChangeJournal* m_outer = nullptr;
    uint64_t m_serial = 0;
    io::WriteWatcher* m_previous_watcher = nullptr;
    std::string m_path;
    std::string m_host;
    int m_journal = -1;  // host descriptor
    bool m_kept = false; // the descriptor is the handle's kept journal

    uint32_t m_end = 0;
    uint32_t m_chain_start = 0; // this change's own (journal_format.h)
    uint32_t m_chain = 0;
    bool m_flush = false;
    bool m_committed = false;
    // This change's end goes to the commit log (see journal_format.h) instead of flushing the cardfile and
    // companion table file: changes flush, and the handle holds the cardfile alone.
    bool m_logged = false;
    bool m_log_trusted = false; // nothing wrote the files since the log's last change
    // The shift record last added to a piece of the journal, until the byte mover takes it.
    struct PlannedShift {
        HFILE file = 0;
        Shift shift;
        ShiftPlace place;
    };
    std::optional<PlannedShift> m_planned;
    std::vector<Watched> m_files;
    tav::Status m_failure;
};

} // namespace cardfile
