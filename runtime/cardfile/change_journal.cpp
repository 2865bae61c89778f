#include "runtime/cardfile/change_journal.h"

#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/journal_format.h"
#include "runtime/cardfile/le_bytes.h"

#include "platform/ascii.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/profile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <random>

#include <unistd.h>

namespace cardfile {

namespace {

using tav::Operation;
using tav::Status;

thread_local ChangeJournal* t_active = nullptr;
int g_flushing = -1; // -1: not read from the profile yet

// A handle's journal file, kept open from its first change to its close: a finished change cuts it to
// nothing instead of removing it, which saves creating and removing a file on every change.
struct KeptJournal {
    std::string host;
    int fd = -1;
    uint64_t device = 0;
    uint64_t inode = 0;
    // The descriptor is known to be the empty file at the journal's path, and nobody can have changed
    // that since it was looked at: the handle holds the write lock it was looked at under, or holds the
    // cardfile alone. A change then writes its journal without looking again.
    bool verified = false;
    // A change of this handle may have left a journal behind (one whose undoing failed), or nobody has
    // looked yet. A handle that holds the cardfile alone looks at the disk only then.
    bool may_wait = true;
    // The file holds a finished change of this handle whose mark was cleared (see commit()).
    bool cleared = false;
    // How many bytes the file holds, as this handle's own writes and cuts left it.
    uint64_t size = 0;

    // The commit log (journal_format.h) of a handle that holds the cardfile alone while changes flush,
    // open from its first change to its close.
    std::string log_host;
    int log_fd = -1;
    HFILE cardfile = 0;     // flushed with the companion table file at a checkpoint
    uint32_t log_end = 0;   // where the next record goes; 0 while the log has no head
    uint32_t log_chain = 0; // the last record's checksum
    uint64_t log_size = 0;  // the file's size, as this handle's writes left it
    // What the log holds of the cardfile and the companion table file since its head: each file's size
    // after the last change, and the ranges the records cover (sorted, apart). A replay brings back
    // every byte of these ranges and cuts what lies past that size, so a change that writes only there
    // needs to keep nothing in the journal. Trusted while the file's write count is the one the last
    // change left.
    struct Logged {
        bool known = false;
        uint32_t size = 0;
        uint32_t writes = 0;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    };
    Logged logged[2];
    // A change of the handle failed and the log's changes could not be applied again over what it wrote:
    // the handle's next operation applies them before anything else, and no checkpoint flushes the
    // files until then.
    bool replay_pending = false;
};

// Whether a replay of the log brings back [from, to) of a file as the last change left it.
bool log_covers(const KeptJournal::Logged& logged, uint32_t from, uint32_t to)
{
    if (!logged.known)
        return false;
    to = std::min(to, logged.size);
    if (from >= to)
        return true;
    auto after = std::upper_bound(logged.ranges.begin(), logged.ranges.end(), std::pair { from, UINT32_MAX });
    return after != logged.ranges.begin() && std::prev(after)->second >= to;
}

void add_logged_range(KeptJournal::Logged& logged, uint32_t from, uint32_t to)
{
    auto& ranges = logged.ranges;
    auto first = std::lower_bound(ranges.begin(), ranges.end(), std::pair { from, 0u });
    if (first != ranges.begin() && std::prev(first)->second >= from)
        --first;
    auto last = first;
    while (last != ranges.end() && last->first <= to) {
        from = std::min(from, last->first);
        to = std::max(to, last->second);
        ++last;
    }
    first = ranges.erase(first, last);
    ranges.insert(first, { from, to });
}

std::map<HFILE, KeptJournal>& kept_journals()
{
    static std::map<HFILE, KeptJournal> journals;
    return journals;
}

KeptJournal* kept_journal(HFILE table_file)
{
    auto& journals = kept_journals();
    auto it = journals.find(table_file);
    return it == journals.end() ? nullptr : &it->second;
}

void close_kept(KeptJournal& kept)
{
    if (kept.fd >= 0)
        kernel::file_system().close(kept.fd);
    kept.fd = -1;
    kept.verified = false;
    kept.cleared = false;
    kept.size = 0;
}

void close_log(KeptJournal& kept)
{
    if (kept.log_fd >= 0)
        kernel::file_system().close(kept.log_fd);
    kept.log_fd = -1;
    kept.log_end = 0;
    kept.log_size = 0;
    kept.logged[0] = kept.logged[1] = {};
}

// The log is started again once it holds this much: the replay after a power loss then reads little.
constexpr uint32_t kLogCheckpointAt = 1u << 20;
uint32_t g_checkpoint_at = kLogCheckpointAt;
// Bytes logged after each range a change wrote, as they are: a table that grows by an entry at a time
// then writes, at its next change, only bytes the log holds already.
constexpr uint32_t kLogAfterRange = 64;
// Room the log file is given at once past its records, so that the flush after a change is the flush
// of bytes the file already holds, which costs the file system far less than one that grows it.
constexpr uint32_t kLogRoom = 65536;

// In place go the small reads and writes every change makes: the header, the new record at the end of
// the record area, card entries and index entries. Large copies go through the file services, which cost
// them little more, and so do the records a change reads or rewrites in the middle of the cardfile:
// the process's mappings then hold the tables it moves anyway and not the whole cardfile.
constexpr uint32_t kInPlaceAtMost = 4096;

// The sizes the last change of a handle that holds its cardfile alone left its files with.
struct KnownSize {
    uint32_t size = 0;
    bool table = false; // a companion table or index file, not the cardfile
};
io::KnownWhileUnwritten<KnownSize>& known_sizes()
{
    static io::KnownWhileUnwritten<KnownSize> sizes;
    return sizes;
}

// A checksum chained from the previous record's: it tells a record cut short, and bytes of an older
// journal, from the records this journal wrote.
uint32_t chained_checksum(uint32_t previous, std::span<const uint8_t> bytes)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ previous;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    h ^= bytes.size();
    h *= 0xFF51AFD7ED558CCDull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Records on their way to a journal or log, each closed with a checksum chained from the one before.
struct RecordWriter {
    std::vector<uint8_t>& bytes;
    uint32_t& chain;
    size_t start = 0;

    // Opens a record of `size` bytes with its kind and file number; gives its bytes to fill.
    std::span<uint8_t> open(uint8_t kind, uint8_t file, size_t size)
    {
        start = bytes.size();
        bytes.resize(start + size);
        auto r = std::span<uint8_t>(bytes).subspan(start);
        put_u8(r, journal::kRecordKind, kind);
        put_u8(r, journal::kRecordFile, file);
        return r;
    }
    void close()
    {
        uint32_t sum = chained_checksum(chain, std::span<const uint8_t>(bytes).subspan(start));
        chain = sum;
        bytes.resize(bytes.size() + journal::kChecksumSize);
        put_u32(bytes, static_cast<uint32_t>(bytes.size() - journal::kChecksumSize), sum);
    }
    // A file record: the file's size, and its path when it is an index file.
    void file(uint8_t number, uint32_t size, const std::string& path)
    {
        auto r = open(journal::kFileRecord, number, journal::kFilePath + path.size());
        put_u32(r, journal::kFileSize, size);
        put_u8(r, journal::kFilePathSize, static_cast<uint8_t>(path.size()));
        std::copy(path.begin(), path.end(), r.begin() + journal::kFilePath);
        close();
    }
    // Opens a range record; gives the place of its bytes, to fill before close().
    std::span<uint8_t> range(uint8_t number, uint32_t offset, uint32_t length)
    {
        auto r = open(journal::kRangeRecord, number, journal::kRangeBytes + size_t { length });
        put_u32(r, journal::kRangeOffset, offset);
        put_u32(r, journal::kRangeLength, length);
        return r.subspan(journal::kRangeBytes);
    }
};

// One record read back from a journal.
struct JournalRecord {
    uint8_t kind = 0;
    uint8_t file = 0;
    uint32_t value = 0;             // the file's size, or the range's or shift's offset
    std::span<const uint8_t> bytes; // the path, the original bytes, or the whole shift record
    uint32_t at = 0;                // where the record starts in the journal
};

// Where a journal's records begin and the value their chain starts from; nothing when it has no mark.
std::optional<std::pair<size_t, uint32_t>> records_start(std::span<const uint8_t> journal)
{
    auto marked = [&](const uint8_t* mark) {
        return journal.size() >= journal::kMarkSize && std::equal(mark, mark + journal::kMarkSize, journal.begin());
    };
    if (marked(journal::kMark) && journal.size() >= journal::kRecordsStart)
        return std::pair<size_t, uint32_t> { journal::kRecordsStart, get_u32(journal, journal::kChainStart) };
    if (marked(journal::kFirstMark))
        return std::pair<size_t, uint32_t> { journal::kMarkSize, 0 };
    return std::nullopt;
}

// A value no other change's chain starts from, as far as can be told: a number of this process's own,
// counted on from one change to the next, mixed.
uint32_t fresh_chain_start()
{
    static const uint64_t process = (uint64_t { std::random_device {}() } << 32)
        ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ static_cast<uint64_t>(::getpid());
    static std::atomic<uint64_t> changes { 0 };
    uint64_t v = (process + changes.fetch_add(1, std::memory_order_relaxed)) * 0x9E3779B97F4A7C15ull;
    v ^= v >> 29;
    return static_cast<uint32_t>(v ^ (v >> 32));
}

// The whole records of a journal, in order, up to the first one that is cut short or fails its checksum.
std::vector<JournalRecord> whole_records(
    std::span<const uint8_t> journal, size_t at, uint32_t chain, bool commits = false)
{
    std::vector<JournalRecord> records;
    while (at + journal::kRangeBytes <= journal.size()) {
        auto rest = journal.subspan(at);
        JournalRecord r { get_u8(rest, journal::kRecordKind), get_u8(rest, journal::kRecordFile) };
        size_t length = 0;
        if (r.kind == journal::kFileRecord) {
            length = journal::kFilePath + get_u8(rest, journal::kFilePathSize);
            r.value = get_u32(rest, journal::kFileSize);
        } else if (r.kind == journal::kRangeRecord) {
            length = size_t { journal::kRangeBytes } + get_u32(rest, journal::kRangeLength);
            r.value = get_u32(rest, journal::kRangeOffset);
        } else if (r.kind == journal::kShiftRecord) {
            length = journal::kShiftSize;
            if (length > rest.size())
                break;
            r.value = get_u32(rest, journal::kShiftOffset);
        } else if (r.kind == journal::kCommitRecord && commits) {
            length = journal::kCommitSize;
            r.value = get_u32(rest, journal::kCommitChange);
        } else {
            break;
        }
        // A shift record's padding, progress and slot follow its checksum.
        size_t after = 0;
        if (r.kind == journal::kShiftRecord) {
            uint32_t by = get_u8(rest, journal::kShiftBy), step = get_u32(rest, journal::kShiftStep);
            if (by == 0 || step == 0)
                break;
            after = journal::shift_padding(static_cast<uint32_t>(at + length + journal::kChecksumSize))
                + journal::kShiftProgressSize
                + journal::kShiftSlots * journal::shift_slot_size(step, get_u32(rest, journal::kShiftTail));
        }
        if (length + journal::kChecksumSize + after > rest.size())
            break;
        uint32_t sum = chained_checksum(chain, rest.first(length));
        if (sum != get_u32(rest, static_cast<uint32_t>(length)))
            break;
        if (r.kind == journal::kFileRecord)
            r.bytes = rest.subspan(journal::kFilePath, length - journal::kFilePath);
        else if (r.kind == journal::kRangeRecord)
            r.bytes = rest.subspan(journal::kRangeBytes, length - journal::kRangeBytes);
        else
            r.bytes = rest.first(length + journal::kChecksumSize + after);
        r.at = static_cast<uint32_t>(at);
        records.push_back(r);
        chain = sum;
        at += length + journal::kChecksumSize + after;
    }
    return records;
}

// The files a rollback writes to: the cardfile and companion as given, index files opened by path.
class RollbackFiles {
public:
    RollbackFiles(HFILE cardfile, HFILE companion, std::string companion_path)
        : m_companion_path(std::move(companion_path))
    {
        m_files[journal::kCardfileNumber] = cardfile;
        if (companion)
            m_files[journal::kCompanionNumber] = companion;
    }
    ~RollbackFiles()
    {
        for (HFILE f : m_opened)
            io::close(f);
    }
    RollbackFiles(const RollbackFiles&) = delete;
    RollbackFiles& operator=(const RollbackFiles&) = delete;

    // The file a record names, opened when first needed; 0 when it is gone (nothing to restore there).
    tav::Result<HFILE> file(uint8_t number, const std::string& path)
    {
        if (auto it = m_files.find(number); it != m_files.end())
            return it->second;
        // The journal is a file anyone who shares the cardfile can write: an index file it names is
        // restored only where the cardfile's index files live, so that no journal can have the next
        // opener write into another file.
        if (number != journal::kCompanionNumber && !is_index_beside_cardfile(path))
            return m_files[number] = 0;
        std::string name = number == journal::kCompanionNumber ? m_companion_path : path;
        auto opened = io::open_shared(name);
        if (!opened && opened.error() == kernel::DosError::FileNotFound)
            return m_files[number] = 0;
        if (!opened)
            return Status::dos(Operation::Journal, name.c_str(), opened.error());
        m_opened.push_back(*opened);
        return m_files[number] = *opened;
    }
    HFILE known(uint8_t number) const
    {
        auto it = m_files.find(number);
        return it == m_files.end() ? 0 : it->second;
    }

private:
    bool is_index_beside_cardfile(const std::string& path) const
    {
        std::string directory = io::full_path(std::string(index_directory(m_companion_path)));
        size_t cut = path.find_last_of("\\/:");
        std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
        std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
        if (!index_name_is_safe(leaf) || directory.empty())
            return false;
        if (directory.back() != '\\' && directory.back() != '/' && directory.back() != ':')
            directory += '\\';
        return ascii::equal_ignoring_case(folder, directory);
    }

    std::string m_companion_path;
    std::map<uint8_t, HFILE> m_files;
    std::vector<HFILE> m_opened;
};

// Moves a shift's moved bytes back, from where its progress stopped.
bool undo_shift_record(HFILE f, const JournalRecord& r, HFILE journal_file)
{
    auto* open = kernel::find_open_file(journal_file);
    if (!open)
        return false;
    Shift shift { r.value, get_u32(r.bytes, journal::kShiftTail), get_u8(r.bytes, journal::kShiftBy),
        get_u8(r.bytes, journal::kShiftDirection) == journal::kShiftUp, get_u32(r.bytes, journal::kShiftStep) };
    uint32_t checksum_end = journal::kShiftSize + journal::kChecksumSize;
    uint32_t progress_at = checksum_end + journal::shift_padding(r.at + checksum_end);
    uint32_t sum = get_u32(r.bytes, journal::kShiftSize);
    uint32_t progress = get_u32(r.bytes, progress_at);
    // A progress whose check does not agree was never stored: the move had not begun.
    if (get_u32(r.bytes, progress_at + 4) != journal::progress_check(progress, sum))
        progress = 0;
    auto slot = r.bytes.subspan(progress_at + journal::kShiftProgressSize);
    return undo_shift(f, shift, ShiftPlace { open->fd, r.at + progress_at, sum }, progress, slot);
}

// Writes a journal's original bytes back, last record first (a shift moves bytes that later records
// kept as they were after it), and cuts each file to its original size. A file the change cut shorter
// (an index that leaves out equal keys is as long as its entries) first gets its length back, so that the
// moves are undone inside the file.
Status undo_records(const std::vector<JournalRecord>& records, RollbackFiles& files, bool flush, HFILE journal_file)
{
    std::map<uint8_t, uint32_t> sizes;
    for (const JournalRecord& r : records) {
        if (r.kind == journal::kFileRecord) {
            std::string path(r.bytes.begin(), r.bytes.end());
            TRY(HFILE f, files.file(r.file, path));
            (void)f;
            sizes[r.file] = r.value;
        }
    }
    for (auto [number, size] : sizes) {
        HFILE f = files.known(number);
        auto now = f ? io::length(f) : io::DosResult<uint32_t>(0u);
        if (f && now && *now < size && !io::truncate(f, size))
            return Status::last_dos(Operation::Journal, nullptr);
    }
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        HFILE f = r->kind == journal::kFileRecord ? 0 : files.known(r->file);
        if (!f)
            continue;
        bool undone = r->kind == journal::kShiftRecord ? undo_shift_record(f, *r, journal_file)
                                                       : io::write_all(f, r->value, r->bytes);
        if (!undone)
            return Status::last_dos(Operation::Journal, nullptr);
    }
    for (auto [number, size] : sizes) {
        HFILE f = files.known(number);
        if (!f)
            continue;
        auto now = io::length(f);
        if (now && *now != size && !io::truncate(f, size))
            return Status::last_dos(Operation::Journal, nullptr);
        if (flush && !io::commit(f))
            return Status::last_dos(Operation::Journal, nullptr);
    }
    return {};
}

// A commit log as read from the disk: its whole records, and the values the chains of the journals of
// the changes it holds started from. Records after the last commit record were never a change.
struct ReadLog {
    std::vector<uint8_t> bytes;
    std::vector<JournalRecord> records;
    std::vector<uint32_t> committed;
};

tav::Result<std::optional<ReadLog>> read_log(const std::string& companion_path)
{
    std::string path = log_path(companion_path);
    auto opened = io::open_shared(path);
    if (!opened && opened.error() == kernel::DosError::FileNotFound)
        return std::optional<ReadLog> {};
    if (!opened)
        return Status::dos(Operation::Journal, path.c_str(), opened.error());
    auto length = io::length(*opened);
    ReadLog log { std::vector<uint8_t>(length ? *length : 0) };
    bool read = length && io::read_all(*opened, 0, log.bytes);
    io::close(*opened);
    if (!read)
        return Status::last_dos(Operation::Journal, path.c_str());
    if (log.bytes.size() >= journal::kRecordsStart
        && std::equal(journal::kLogMark, journal::kLogMark + journal::kMarkSize, log.bytes.begin()))
        log.records = whole_records(log.bytes, journal::kRecordsStart, get_u32(log.bytes, journal::kChainStart), true);
    size_t whole = 0;
    for (size_t i = 0; i < log.records.size(); ++i)
        if (log.records[i].kind == journal::kCommitRecord) {
            log.committed.push_back(log.records[i].value);
            whole = i + 1;
        }
    log.records.resize(whole);
    return std::optional<ReadLog> { std::move(log) };
}

// Applies the changes of a log, in order, to the cardfile and companion table file: each gets its size
// after the change, then the bytes the change left.
Status apply_log(const ReadLog& log, RollbackFiles& files)
{
    std::map<uint8_t, uint32_t> sizes;
    for (const JournalRecord& r : log.records) {
        // Only the cardfile and the companion table file are ever in a log.
        if (r.file > journal::kCompanionNumber)
            continue;
        if (r.kind == journal::kCommitRecord) {
            sizes.clear();
        } else if (r.kind == journal::kFileRecord) {
            TRY(HFILE f, files.file(r.file, {}));
            sizes[r.file] = r.value;
            if (f && !io::truncate(f, r.value))
                return Status::last_dos(Operation::Journal, nullptr);
        } else if (HFILE f = files.known(r.file); r.kind == journal::kRangeRecord && f && sizes.count(r.file)
                   && uint64_t { r.value } + r.bytes.size() <= sizes[r.file] && !io::write_all(f, r.value, r.bytes)) {
            return Status::last_dos(Operation::Journal, nullptr);
        }
    }
    return {};
}

// Ends a commit log: its mark's last byte is cleared and reaches the disk before the file goes, so that
// a removal the disk loses brings back no log. Only once the files it names were flushed.
Status retire_log(const std::string& host)
{
    auto& fs = kernel::file_system();
    auto opened = fs.open(host, kernel::HostAccess::ReadWrite, kernel::HostCreate::OpenExisting, 0);
    if (!opened.ok())
        return opened.error == ENOENT
            ? Status()
            : Status::dos(Operation::Journal, nullptr, kernel::dos_error_of_errno(opened.error));
    static constexpr uint8_t kCleared = 0;
    auto put = fs.write_at(opened.value, &kCleared, 1, journal::kMarkSize - 1);
    int error = !put.ok() ? put.error : put.value != 1 ? ENOSPC : fs.sync_data(opened.value);
    fs.close(opened.value);
    if (error == 0)
        error = fs.remove_file(host);
    return error == 0 ? Status() : Status::dos(Operation::Journal, nullptr, kernel::dos_error_of_errno(error));
}

// Flushes the changes the log holds into the files and starts the log again: the cardfile and companion
// table file reach the disk, then the journal's cleared mark (a power loss must not bring back the
// journal of a change the log then no longer holds), then the log's new head, whose new chain leaves
// every older record out, before any record of the new chain is written over them.
Status checkpoint_log(KeptJournal& kept, HFILE table_file)
{
    if (kept.log_fd < 0)
        return {};
    auto& fs = kernel::file_system();
    kept.logged[0] = kept.logged[1] = {};
    if (!io::commit_data(kept.cardfile) || !io::commit_data(table_file))
        return Status::last_dos(Operation::Journal, nullptr);
    int error = kept.fd >= 0 ? fs.sync_data(kept.fd) : 0;
    uint32_t start = fresh_chain_start();
    auto head = journal::journal_head(start, journal::kLogMark);
    if (error == 0) {
        auto put = fs.write_at(kept.log_fd, head.data(), head.size(), 0);
        error = !put.ok() ? put.error : put.value != head.size() ? ENOSPC : fs.sync_data(kept.log_fd);
    }
    if (error != 0) {
        // Which head the disk holds is not known: the next change begins the log anew, from nothing.
        close_log(kept);
        return Status::dos(Operation::Journal, nullptr, kernel::dos_error_of_errno(error));
    }
    kept.log_end = journal::kRecordsStart;
    kept.log_chain = start;
    kept.logged[0].writes = io::write_count(kept.cardfile);
    kept.logged[1].writes = io::write_count(table_file);
    return {};
}

// The handle's log goes with the handle: flushed into the files and removed. What cannot be flushed
// stays on the disk for the next opener to replay.
void end_log(KeptJournal& kept, HFILE table_file)
{
    if (kept.log_fd < 0)
        return;
    auto& fs = kernel::file_system();
    bool flushed
        = io::commit_data(kept.cardfile) && io::commit_data(table_file) && (kept.fd < 0 || fs.sync_data(kept.fd) == 0);
    close_log(kept);
    if (flushed)
        (void)retire_log(kept.log_host);
}

} // namespace

namespace {

// A file beside the companion table file, named as it is with another extension.
std::string beside_companion(const std::string& companion_path, const char* extension)
{
    size_t dot = companion_path.rfind('.');
    return (dot == std::string::npos ? companion_path : companion_path.substr(0, dot)) + extension;
}

} // namespace

std::string log_path(const std::string& companion_path)
{
    return beside_companion(companion_path, journal::kLogExtension);
}

std::string journal_path(const std::string& companion_path)
{
    return beside_companion(companion_path, journal::kExtension);
}

bool journal_flushing()
{
    if (g_flushing < 0)
        g_flushing = GetProfileInt("Cardfiles", "FlushChanges", 0) != 0 ? 1 : 0;
    return g_flushing == 1;
}

void reload_journal_settings() { g_flushing = -1; }

void checkpoint_logs_at(std::optional<uint32_t> bytes) { g_checkpoint_at = bytes.value_or(kLogCheckpointAt); }

void remember_journal(HFILE table_file, const std::string& companion_path)
{
    // A handle of the same DOS handle that was never closed (its program died) kept its journal open.
    if (KeptJournal* old = kept_journal(table_file)) {
        close_kept(*old);
        close_log(*old);
    }
    kept_journals()[table_file] = { io::host_path_of(journal_path(companion_path)) };
}

void forget_journal(HFILE table_file, bool remove_if_empty)
{
    KeptJournal* kept = kept_journal(table_file);
    if (!kept)
        return;
    bool cleared = kept->cleared;
    uint64_t device = kept->device, inode = kept->inode;
    // A handle that goes without its close (its program died) leaves its log for the next opener.
    if (remove_if_empty)
        end_log(*kept, table_file);
    else
        close_log(*kept);
    close_kept(*kept);
    // Only a journal of no change goes: one that holds a change not undone waits for the next lock.
    auto& fs = kernel::file_system();
    if (remove_if_empty && !kept->host.empty()) {
        auto st = fs.stat(kept->host);
        bool own_cleared = cleared && st.ok() && st.value.device == device && st.value.inode == inode;
        if (st.ok() && (st.value.size == 0 || own_cleared))
            (void)fs.remove_file(kept->host);
    }
    kept_journals().erase(table_file);
}

std::string journal_host_path(const HandleView& h)
{
    if (KeptJournal* kept = kept_journal(h.table_file()); kept && !kept->host.empty())
        return kept->host;
    return io::host_path_of(journal_path(h.companion_path()));
}

bool journal_waiting(const HandleView& h)
{
    KeptJournal* kept = kept_journal(h.table_file());
    std::string host = journal_host_path(h);
    if (host.empty())
        return io::exists(journal_path(h.companion_path()));
    auto st = kernel::file_system().stat(host);
    bool waiting = st.ok() && st.value.size > 0;
    if (kept && kept->host == host) {
        // What was just seen tells whether the kept descriptor is still the empty journal.
        kept->verified
            = kept->fd >= 0 && st.ok() && !waiting && st.value.device == kept->device && st.value.inode == kept->inode;
        kept->may_wait = waiting;
    }
    return waiting;
}

bool journal_may_wait(const HandleView& h)
{
    KeptJournal* kept = kept_journal(h.table_file());
    return !kept || kept->may_wait;
}

void journal_lock_released(HFILE table_file)
{
    if (KeptJournal* kept = kept_journal(table_file))
        kept->verified = false;
}

// The journal's ranges are undone before the log's changes are applied: a change that wrote ranges the
// log holds keeps no journal of them, and a journal range may hold bytes such a write had changed.
namespace {

// What a rollback does with a commit log: nothing, apply its changes (a change of this handle that
// failed), or apply them, flush the files and end the log (the opener that takes the files over).
enum class LogUse { None, Replay, ReplayAndEnd };

Status roll_back_change(HFILE cardfile, HFILE companion, const std::string& companion_path, LogUse use)
{
    RollbackFiles files(cardfile, companion, companion_path);
    std::optional<ReadLog> log;
    if (use != LogUse::None) {
        TRY(log, read_log(companion_path));
    }
    // The files reach the disk with what the log gave them before the log goes.
    auto apply = [&]() -> Status {
        if (!log)
            return {};
        TRY_STATUS(apply_log(*log, files));
        if (use != LogUse::ReplayAndEnd)
            return {};
        for (uint8_t number : { journal::kCardfileNumber, journal::kCompanionNumber })
            if (HFILE f = files.known(number); f && !io::commit_data(f))
                return Status::last_dos(Operation::Journal, nullptr);
        return {};
    };
    auto retire = [&]() -> Status {
        return log && use == LogUse::ReplayAndEnd ? retire_log(io::host_path_of(log_path(companion_path))) : Status();
    };
    std::string path = journal_path(companion_path);
    auto opened = io::open_shared(path);
    if (!opened) {
        if (opened.error() != kernel::DosError::FileNotFound)
            return Status::dos(Operation::Journal, path.c_str(), opened.error());
        TRY_STATUS(apply());
        return retire();
    }
    HFILE j = *opened;
    // The journal goes: no kept descriptor is taken for it any more without looking.
    for (auto& [table, kept] : kept_journals())
        kept.verified = false;
    auto length = io::length(j);
    std::vector<uint8_t> bytes(length ? *length : 0);
    bool read = length && io::read_all(j, 0, bytes);
    if (!read) {
        io::close(j);
        return Status::last_dos(Operation::Journal, path.c_str());
    }
    auto start = records_start(bytes);
    // A change the log holds was finished: its journal is only one whose clearing the disk lost.
    if (start && log && std::count(log->committed.begin(), log->committed.end(), start->second) > 0)
        start.reset();
    if (start) {
        // The journal stays open: an undone shift brings its progress down as it goes.
        // Before a log, whose end flushes the files it names, the undone index files reach the disk too.
        Status undone = undo_records(
            whole_records(bytes, start->first, start->second), files, journal_flushing() || log.has_value(), j);
        if (!undone.ok()) {
            io::close(j);
            return undone;
        }
    }
    Status finished = apply();
    // With a log, the journal is emptied on the disk before the log goes: a journal that came back
    // without it could undo a change only the log held.
    if (finished.ok() && log && use == LogUse::ReplayAndEnd && (!io::truncate(j, 0) || !io::commit_data(j)))
        finished = Status::last_dos(Operation::Journal, path.c_str());
    io::close(j);
    if (!finished.ok())
        return finished;
    if (auto removed = io::remove(path); !removed)
        return Status::dos(Operation::Journal, path.c_str(), removed.error());
    return retire();
}

} // namespace

Status roll_back_journal(HFILE cardfile, HFILE companion, const std::string& companion_path, bool with_log)
{
    return roll_back_change(cardfile, companion, companion_path, with_log ? LogUse::ReplayAndEnd : LogUse::None);
}

ChangeJournal::ChangeJournal(HandleView& h) : m_handle(h), m_outer(t_active)
{
    static uint64_t s_changes = 0;
    m_serial = m_outer ? m_outer->m_serial : ++s_changes;
    if (m_outer)
        return;
    m_path = journal_path(h.companion_path());
    m_host = journal_host_path(h);
    m_flush = journal_flushing();
    m_chain_start = fresh_chain_start();
    m_chain = m_chain_start;
    m_files.push_back({ h.file(), journal::kCardfileNumber, {} });
    m_files.push_back({ h.table_file(), journal::kCompanionNumber, {} });
    t_active = this;
    m_previous_watcher = io::set_write_watcher(this);
    // The log brings back what it holds only while nothing else wrote the files since its last change;
    // after such a write the files are flushed and the log begins again.
    if (m_flush && !h.has(kUserShared)) {
        KeptJournal* kept = kept_journal(h.table_file());
        m_logged = kept && kept->host == m_host;
    }
    if (KeptJournal* kept = m_logged ? kept_journal(h.table_file()) : nullptr; kept && kept->log_fd >= 0) {
        m_log_trusted = kept->logged[0].writes == io::write_count(h.file())
            && kept->logged[1].writes == io::write_count(h.table_file());
        if (!m_log_trusted && !kept->replay_pending)
            (void)checkpoint_log(*kept, h.table_file());
    }
}

ChangeJournal::~ChangeJournal()
{
    if (m_outer)
        return;
    io::set_write_watcher(m_previous_watcher);
    t_active = nullptr;
    if (!m_committed)
        roll_back();
}

ChangeJournal* ChangeJournal::active() { return t_active; }

const uint8_t* ChangeJournal::known_in_place(HFILE file, uint32_t offset, uint32_t length)
{
    const KnownSize* known = known_sizes().find(file);
    if (!known || !known->table || length > kInPlaceAtMost || uint64_t { offset } + length > known->size)
        return nullptr;
    uint8_t* base = mapped_dos_file(file, known->size, offset, length);
    return base ? base + offset : nullptr;
}

void ChangeJournal::watch(HFILE file, const std::string& full_path)
{
    if (m_outer) {
        m_outer->watch(file, full_path);
        return;
    }
    for (const Watched& w : m_files)
        if (w.file == file)
            return;
    uint8_t number = static_cast<uint8_t>(journal::kFirstIndexNumber + m_files.size() - 2);
    m_files.push_back({ file, number, full_path });
}

void ChangeJournal::unwatch(HFILE file)
{
    if (m_outer) {
        m_outer->unwatch(file);
        return;
    }
    for (Watched& w : m_files) {
        if (w.file != file)
            continue;
        if (m_flush && w.recorded && !io::commit_data(file) && m_failure.ok())
            m_failure = Status::last_dos(Operation::Journal, w.path.c_str());
        w.file = 0;
    }
}

ChangeJournal::Watched* ChangeJournal::watched(HFILE file)
{
    for (Watched& w : m_files)
        if (w.file == file && file)
            return &w;
    return nullptr;
}

bool ChangeJournal::before_write(HFILE file, uint32_t offset, uint32_t length)
{
    Watched* w = watched(file);
    if (!w)
        return true;
    if (m_logged && w->number <= journal::kCompanionNumber) {
        w->written.push_back({ offset, offset + length });
        if (covered(*w, offset, length))
            return true;
    }
    Status kept = keep(*w, offset, length);
    if (!kept.ok() && m_failure.ok())
        m_failure = kept;
    return kept.ok();
}

void ChangeJournal::after_write(HFILE file, uint32_t offset, uint32_t length, bool whole)
{
    Watched* w = watched(file);
    if (w && w->now && whole)
        w->now = std::max(*w->now, offset + length);
    else if (w)
        w->now.reset();
}

// Room a growing companion table file is given at once past what a write needs: the writes that follow
// go in place instead of each growing the file, which costs the file system far more. The room is
// written, not just claimed, so that a full disk is met here and never by a write in place. Readers take
// the table's extents from its header, so bytes past its end are ignored, and the file goes at the last
// close. Index files get none: an index that leaves out equal keys is as long as its entries, and the
// cardfile itself is kept as long as what it holds.
constexpr uint32_t kRoom = 65536;

void ChangeJournal::grow(Watched& w, uint32_t to)
{
    static const std::array<uint8_t, kRoom> zeros {};
    uint32_t from = *w.now;
    uint32_t n = std::min<uint32_t>(kRoom, to - from);
    // Past the file's size when the change began: the journal cuts it back, and keeps no bytes of it.
    (void)io::announce_write(w.file, from, 0);
    auto put = kernel::dos_write_at(w.file, from, zeros.data(), n);
    if (put && *put == n)
        w.now = from + n;
    else
        w.now.reset();
}

uint8_t* ChangeJournal::in_place(HFILE file, uint32_t offset, uint32_t length, bool write)
{
    // A shared handle writes through the file services: their writes move the files' times, which other
    // users' ID hints watch; a store through a mapping may leave them as they were.
    if (m_flush || length > kInPlaceAtMost || m_handle.has(kUserShared))
        return nullptr;
    if (file == m_handle.file() && uint64_t { offset } + length > kHeaderSize && offset < m_handle.table_offset())
        return nullptr;
    auto size = size_now(file);
    uint64_t end = uint64_t { offset } + length;
    if (Watched* w = watched(file); write && size && end > *size && w && w->recorded
        && w->number == journal::kCompanionNumber && end + kRoom <= UINT32_MAX) {
        grow(*w, static_cast<uint32_t>(end) + kRoom);
        size = w->now;
    }
    if (!size || end > *size)
        return nullptr;
    uint8_t* base = mapped_dos_file(file, *size, offset, length);
    return base ? base + offset : nullptr;
}

std::optional<uint32_t> ChangeJournal::size_now(HFILE file)
{
    if (m_outer)
        return m_outer->size_now(file);
    Watched* w = watched(file);
    if (!w)
        return std::nullopt;
    if (!w->now && !w->recorded) {
        const KnownSize* known = known_sizes().find(file);
        if (known && !m_handle.has(kUserShared))
            w->now = known->size;
        else if (auto size = kernel::dos_file_length(file))
            w->now = *size;
    }
    return w->now;
}

// The journal is written through the host file services, not the DOS ones: it is the run time's own
// file, and creating a DOS file empties it with a cut that makes the host flush it when it is closed.
// The handle's kept journal is used again while it is still the file at the journal's path (another
// user's close or rollback may have removed it) and holds nothing.
Status ChangeJournal::open_journal()
{
    auto& fs = kernel::file_system();
    KeptJournal* kept = kept_journal(m_handle.table_file());
    if (kept && kept->host != m_host)
        kept = nullptr;
    m_kept = kept != nullptr;
    if (kept && kept->fd >= 0 && kept->verified) {
        m_journal = kept->fd;
    } else if (kept && kept->fd >= 0) {
        auto st = fs.stat(m_host);
        if (st.ok() && (st.value.size == 0 || kept->cleared) && st.value.device == kept->device
            && st.value.inode == kept->inode)
            m_journal = kept->fd;
        else
            close_kept(*kept);
    }
    if (m_journal < 0) {
        auto created = fs.open(m_host, kernel::HostAccess::ReadWrite, kernel::HostCreate::CreateOrTruncate, 0666);
        if (!created.ok())
            return Status::dos(Operation::Journal, m_path.c_str(), kernel::dos_error_of_errno(created.error));
        m_journal = created.value;
        if (kept) {
            kept->cleared = false;
            kept->size = 0;
            auto st = fs.stat_fd(m_journal);
            kept->fd = m_journal;
            kept->device = st.ok() ? st.value.device : 0;
            kept->inode = st.ok() ? st.value.inode : 0;
        }
    }
    if (kept)
        kept->verified = true;
    // The mark goes out with the first records, in one write.
    m_end = 0;
    return {};
}

// Lets go of the journal's descriptor: a kept one stays with the handle unless `drop`.
void ChangeJournal::release_journal(bool drop)
{
    if (m_journal < 0)
        return;
    if (!m_kept)
        kernel::file_system().close(m_journal);
    else if (KeptJournal* kept = kept_journal(m_handle.table_file()); kept && drop)
        close_kept(*kept);
    m_journal = -1;
}

uint8_t* ChangeJournal::mapped_journal(uint32_t from, uint32_t length)
{
    KeptJournal* kept = m_kept ? kept_journal(m_handle.table_file()) : nullptr;
    if (!kept || kept->fd != m_journal || m_flush || m_handle.has(kUserShared))
        return nullptr;
    uint8_t* base = mapped_host_file(m_journal, kept->size, from, length);
    return base ? base + from : nullptr;
}

Status ChangeJournal::write_journal(std::span<const uint8_t> bytes)
{
    auto& fs = kernel::file_system();
    if (uint8_t* place = mapped_journal(m_end, static_cast<uint32_t>(bytes.size()))) {
        // A copy may store its bytes in any order and be cut short anywhere: the first records go in
        // before the mark's last byte, which makes the journal one (it was cleared before).
        size_t last = m_end == 0 ? journal::kMarkSize - 1 : bytes.size();
        if (last < bytes.size())
            std::memcpy(place + last + 1, bytes.data() + last + 1, bytes.size() - last - 1);
        std::memcpy(place, bytes.data(), last);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (last < bytes.size())
            place[last] = bytes[last];
        m_end += static_cast<uint32_t>(bytes.size());
        return {};
    }
    for (size_t done = 0; done < bytes.size();) {
        auto put = fs.write_at(m_journal, bytes.data() + done, bytes.size() - done, m_end + done);
        if (!put.ok() || put.value == 0)
            return Status::dos(Operation::Journal, m_path.c_str(),
                put.ok() ? kernel::DosError::DiskFull : kernel::dos_error_of_errno(put.error));
        done += put.value;
    }
    m_end += static_cast<uint32_t>(bytes.size());
    if (KeptJournal* kept = m_kept ? kept_journal(m_handle.table_file()) : nullptr; kept && kept->fd == m_journal)
        kept->size = std::max<uint64_t>(kept->size, m_end);
    return {};
}

Status ChangeJournal::append(std::vector<uint8_t>& record)
{
    if (m_journal < 0)
        TRY_STATUS(open_journal());
    if (m_end == 0) {
        auto head = journal::journal_head(m_chain_start);
        record.insert(record.begin(), head.begin(), head.end());
    }
    // The records end with a byte that is no record: bytes of an earlier change may follow in the file.
    // The next records go over it.
    record.push_back(journal::kEndOfRecords);
    uint32_t end = m_end;
    if (Status s = write_journal(record); !s.ok()) {
        m_end = end;
        return s;
    }
    m_end -= 1;
    if (m_flush && kernel::file_system().sync_data(m_journal) != 0) {
        m_end = end;
        return Status::dos(Operation::Journal, m_path.c_str(), kernel::DosError::WriteFault);
    }
    return {};
}

// Adds to `batch` the records that put into the journal the bytes of [offset, offset + length) it does
// not hold yet, as far as the file had them when the change began (bytes beyond go when the file is cut
// back to its size). The ranges count as kept at once; a batch that cannot be written takes them back.
Status ChangeJournal::add_to(Batch& batch, Watched& w, uint32_t offset, uint32_t length, const uint8_t* now)
{
    RecordWriter records { batch.bytes, m_chain };
    if (!w.recorded) {
        auto size = io::length(w.file);
        if (!size)
            return Status::dos(Operation::Journal, w.path.c_str(), size.error());
        w.size = *size;
        records.file(w.number, w.size, w.path);
        w.recorded = true;
        batch.recorded.push_back(&w);
    }
    uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t { offset } + length, w.size));
    const uint8_t* header = !now && w.number == journal::kCardfileNumber ? known_header(w.file) : nullptr;
    for (uint32_t at = offset; at < end;) {
        auto covering
            = std::find_if(w.kept.begin(), w.kept.end(), [&](auto& k) { return k.first <= at && at < k.second; });
        if (covering != w.kept.end()) {
            at = covering->second;
            continue;
        }
        uint32_t next = end;
        for (auto& k : w.kept)
            if (k.first > at && k.first < next)
                next = k.first;
        auto original = records.range(w.number, at, next - at);
        if (now)
            std::copy_n(now + (at - offset), next - at, original.begin());
        else if (header && next <= kHeaderSize)
            std::copy_n(header + at, next - at, original.begin());
        else if (!io::read_all(w.file, at, original))
            return Status::last_dos(Operation::Journal, w.path.c_str());
        records.close();
        w.kept.push_back({ at, next });
        batch.kept.push_back({ &w, { at, next } });
        at = next;
    }
    return {};
}

// Writes a batch of records with one write (and one flush); on failure nothing of it counts.
Status ChangeJournal::write_batch(Batch& batch, Status status)
{
    if (status.ok() && !batch.bytes.empty())
        status = append(batch.bytes);
    if (!status.ok()) {
        m_chain = batch.chain;
        for (Watched* w : batch.recorded)
            w->recorded = false;
        for (auto& [w, range] : batch.kept)
            w->kept.erase(std::find(w->kept.begin(), w->kept.end(), range));
        return status;
    }
    return {};
}

Status ChangeJournal::keep(Watched& w, uint32_t offset, uint32_t length)
{
    Batch batch { .chain = m_chain };
    return write_batch(batch, add_to(batch, w, offset, length));
}

bool ChangeJournal::announce(std::initializer_list<Range> ranges)
{
    return announce(std::span<const Range>(ranges.begin(), ranges.size()));
}

bool ChangeJournal::announce(std::span<const Range> ranges, std::optional<FileShift> shift)
{
    if (m_outer)
        return m_outer->announce(ranges, shift);
    Batch batch { .chain = m_chain };
    Status status;
    for (const Range& range : ranges) {
        for (Watched& w : m_files)
            if (status.ok() && w.file && w.file == range.file && !covered(w, range.offset, range.length))
                status = add_to(batch, w, range.offset, range.length, range.now);
    }
    m_planned.reset();
    for (Watched& w : m_files)
        if (shift && status.ok() && w.file && w.file == shift->file)
            m_planned = PlannedShift { w.file, shift->shift, add_shift_to(batch, w, shift->shift, &status) };
    status = write_batch(batch, status);
    if (!status.ok()) {
        m_planned.reset();
        if (m_failure.ok())
            m_failure = status;
    }
    return status.ok();
}

// Adds to `batch` the file's record when the change has not written it yet, then the shift record with
// nothing moved; gives where its progress will be once the batch is written where the journal ends (the
// journal's descriptor is known only then).
ShiftPlace ChangeJournal::add_shift_to(Batch& batch, Watched& w, const Shift& shift, Status* status)
{
    *status = add_to(batch, w, shift.at, 0);
    size_t start = batch.bytes.size();
    uint32_t journal_end = m_end == 0 ? journal::kRecordsStart : m_end; // the head goes out with the first records
    uint32_t checksum_end = journal::kShiftSize + journal::kChecksumSize;
    uint32_t progress_at
        = checksum_end + journal::shift_padding(journal_end + static_cast<uint32_t>(start) + checksum_end);
    batch.bytes.resize(start + progress_at + journal::kShiftProgressSize
            + journal::kShiftSlots * journal::shift_slot_size(shift.step, shift.tail),
        0);
    auto r = std::span<uint8_t>(batch.bytes).subspan(start);
    put_u8(r, journal::kRecordKind, journal::kShiftRecord);
    put_u8(r, journal::kRecordFile, w.number);
    put_u32(r, journal::kShiftOffset, shift.at);
    put_u32(r, journal::kShiftTail, shift.tail);
    put_u8(r, journal::kShiftBy, shift.by);
    put_u8(r, journal::kShiftDirection, shift.up ? journal::kShiftUp : journal::kShiftDown);
    put_u32(r, journal::kShiftStep, shift.step);
    uint32_t sum = chained_checksum(m_chain, r.first(journal::kShiftSize));
    put_u32(r, journal::kShiftSize, sum);
    put_u32(r, progress_at + 4, journal::progress_check(0, sum)); // nothing moved yet
    m_chain = sum;
    return ShiftPlace { -1, journal_end + static_cast<uint32_t>(start) + progress_at, sum };
}

tav::Result<std::optional<ShiftPlace>> ChangeJournal::keep_shift(HFILE file, const Shift& shift)
{
    if (m_outer)
        return m_outer->keep_shift(file, shift);
    // Kept already with the change's first piece.
    if (m_planned && m_planned->file == file && m_planned->shift == shift) {
        ShiftPlace place = std::exchange(m_planned, std::nullopt)->place;
        place.journal = m_journal;
        place.journal_holds = m_end;
        return std::optional<ShiftPlace> { place };
    }
    auto w = std::find_if(m_files.begin(), m_files.end(), [&](const Watched& f) { return f.file && f.file == file; });
    if (w == m_files.end())
        return std::optional<ShiftPlace> {};
    Batch batch { .chain = m_chain };
    Status status;
    ShiftPlace place = add_shift_to(batch, *w, shift, &status);
    status = write_batch(batch, status);
    if (!status.ok()) {
        if (m_failure.ok())
            m_failure = status;
        return status;
    }
    place.journal = m_journal;
    place.journal_holds = m_end;
    return std::optional<ShiftPlace> { place };
}

Status ChangeJournal::commit()
{
    if (m_outer)
        return {};
    io::set_write_watcher(m_previous_watcher);
    t_active = nullptr;
    // A change that wrote only what the log brings back kept no journal, but is logged all the same.
    bool to_log = wrote_logged_files();
    if (m_journal < 0 && !to_log) {
        m_committed = true;
        return {};
    }
    if (!m_failure.ok())
        return m_failure;
    if (m_flush) {
        for (const Watched& w : m_files)
            if (w.file && w.recorded && !(to_log && w.number <= journal::kCompanionNumber) && !io::commit_data(w.file))
                return Status::last_dos(Operation::Journal, w.path.c_str());
        if (to_log)
            TRY_STATUS(log_change());
    }
    auto& fs = kernel::file_system();
    KeptJournal* kept = kept_journal(m_handle.table_file());
    if (m_journal < 0) {
        remember_sizes();
        m_committed = true;
        if (kept->log_end > g_checkpoint_at)
            (void)checkpoint_log(*kept, m_handle.table_file());
        return {};
    }
    // The change is whole once its journal holds nothing: cut to nothing, or removed when it cannot be
    // cut. With flushing, the cut reaches the disk too, so that a power loss cannot bring back a journal
    // that would undo a finished change. A handle that holds the cardfile alone clears the mark
    // instead, which costs the file system far less than a cut and a new start; nobody else looks at
    // its journal, and its close removes it.
    if (!m_kept)
        kept = nullptr;
    bool clear = kept && !m_handle.has(kUserShared);
    int error = 0;
    if (clear) {
        // One byte, the mark's last: a write of one byte is never torn, so the journal either still
        // undoes the change or no longer exists.
        static constexpr uint8_t kCleared = 0;
        if (uint8_t* place = mapped_journal(journal::kMarkSize - 1, 1)) {
            *place = kCleared;
        } else {
            auto put = fs.write_at(m_journal, &kCleared, 1, journal::kMarkSize - 1);
            error = !put.ok() ? put.error : put.value != 1 ? ENOSPC : 0;
        }
    } else {
        error = fs.truncate(m_journal, 0);
        if (error == 0 && kept && kept->fd == m_journal)
            kept->size = 0;
    }
    // The log holds the change now: the cleared mark reaches the disk at the next checkpoint.
    if (error == 0 && m_flush && !to_log)
        error = fs.sync_data(m_journal);
    if (kept)
        kept->cleared = clear && error == 0;
    remember_sizes();
    if (error != 0) {
        // Once the log holds the change it is whole: a journal left behind is looked at by the next
        // operation, which finds its change in the log and does not undo it.
        if (fs.remove_file(m_host) != 0 && !to_log)
            return Status::dos(Operation::Journal, m_path.c_str(), kernel::dos_error_of_errno(error));
        release_journal(true);
        if (KeptJournal* own = kept_journal(m_handle.table_file()))
            own->may_wait = true;
    }
    release_journal(false);
    m_committed = true;
    // A checkpoint that fails leaves the log longer; the change is whole either way.
    if (to_log && kept && kept->log_end > g_checkpoint_at)
        (void)checkpoint_log(*kept, m_handle.table_file());
    return {};
}

bool ChangeJournal::wrote_logged_files() const
{
    return std::any_of(m_files.begin(), m_files.end(), [](const Watched& w) { return !w.written.empty(); });
}

bool ChangeJournal::covered(const Watched& w, uint32_t offset, uint32_t length) const
{
    if (!m_log_trusted || w.number > journal::kCompanionNumber)
        return false;
    KeptJournal* kept = kept_journal(m_handle.table_file());
    return kept && kept->log_fd >= 0 && log_covers(kept->logged[w.number], offset, offset + length);
}

// Writes what the change left in the cardfile and companion table file to the log, as one run of
// records closed by the change's commit record, and flushes the log. Bytes past a file's size went with
// a cut; its size says so.
Status ChangeJournal::log_change()
{
    KeptJournal& kept = *kept_journal(m_handle.table_file());
    bool fresh = kept.log_fd < 0 || kept.log_end == 0;
    uint32_t chain = fresh ? fresh_chain_start() : kept.log_chain;
    std::vector<uint8_t> bytes = fresh ? journal::journal_head(chain, journal::kLogMark) : std::vector<uint8_t> {};
    RecordWriter records { bytes, chain };
    struct LoggedFile {
        uint8_t number;
        uint32_t size;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    };
    std::vector<LoggedFile> logged;
    for (Watched& w : m_files) {
        if (!w.file || w.written.empty() || w.number > journal::kCompanionNumber)
            continue;
        auto size = w.now ? io::DosResult<uint32_t>(*w.now) : io::length(w.file);
        if (!size)
            return Status::last_dos(Operation::Journal, m_path.c_str());
        records.file(w.number, *size, {});
        logged.push_back({ w.number, *size, {} });
        for (auto& range : w.written)
            range.second = range.second > UINT32_MAX - kLogAfterRange ? UINT32_MAX : range.second + kLogAfterRange;
        std::sort(w.written.begin(), w.written.end());
        for (size_t i = 0; i < w.written.size();) {
            uint32_t from = w.written[i].first, to = w.written[i].second;
            for (++i; i < w.written.size() && w.written[i].first <= to; ++i)
                to = std::max(to, w.written[i].second);
            to = std::min(to, *size);
            if (from >= to)
                continue;
            if (!io::read_all(w.file, from, records.range(w.number, from, to - from)))
                return Status::last_dos(Operation::Journal, m_path.c_str());
            records.close();
            logged.back().ranges.push_back({ from, to });
        }
    }
    put_u32(records.open(journal::kCommitRecord, 0, journal::kCommitSize), journal::kCommitChange, m_chain_start);
    records.close();

    auto& fs = kernel::file_system();
    std::string log_dos = log_path(m_handle.companion_path());
    if (kept.log_fd < 0) {
        kept.log_host = io::host_path_of(log_dos);
        auto created
            = fs.open(kept.log_host, kernel::HostAccess::ReadWrite, kernel::HostCreate::CreateOrTruncate, 0666);
        if (!created.ok())
            return Status::dos(Operation::Journal, log_dos.c_str(), kernel::dos_error_of_errno(created.error));
        kept.log_fd = created.value;
        kept.cardfile = m_handle.file();
        kept.log_end = 0;
        kept.log_size = 0;
    }
    uint32_t at = kept.log_end;
    size_t written = bytes.size();
    if (at + written > kept.log_size)
        bytes.resize(std::max<uint64_t>(at + written, kept.log_size) + kLogRoom - at, 0);
    int error = 0;
    for (size_t done = 0; done < bytes.size() && error == 0;) {
        auto put = fs.write_at(kept.log_fd, bytes.data() + done, bytes.size() - done, at + done);
        error = !put.ok() ? put.error : put.value == 0 ? ENOSPC : 0;
        done += put.ok() ? put.value : 0;
    }
    if (error == 0)
        error = fs.sync_data(kept.log_fd);
    if (error != 0) {
        // The run of records may be on the disk in part or whole: its first byte goes, so that no replay
        // finds a change that is undone now.
        static constexpr uint8_t kNoRecord = 0;
        (void)fs.write_at(kept.log_fd, &kNoRecord, 1, fresh ? journal::kRecordsStart : at);
        (void)fs.sync_data(kept.log_fd);
        return Status::dos(Operation::Journal, log_dos.c_str(), kernel::dos_error_of_errno(error));
    }
    kept.log_size = std::max<uint64_t>(kept.log_size, at + bytes.size());
    kept.log_end = at + static_cast<uint32_t>(written);
    kept.log_chain = chain;
    for (auto& [number, size, ranges] : logged) {
        KeptJournal::Logged& l = kept.logged[number];
        l.known = true;
        l.size = size;
        for (auto [from, to] : ranges)
            add_logged_range(l, from, to);
    }
    for (const Watched& w : m_files)
        if (w.file && w.number <= journal::kCompanionNumber)
            kept.logged[w.number].writes = io::write_count(w.file);
    return {};
}

// A handle that holds the cardfile alone starts its next change from the sizes this one left, as long
// as nothing writes the files in between.
void ChangeJournal::remember_sizes()
{
    for (const Watched& w : m_files) {
        if (!w.file)
            continue;
        if (w.now && !m_handle.has(kUserShared))
            known_sizes().remember(w.file, { *w.now, w.number != journal::kCardfileNumber });
        else
            known_sizes().forget(w.file);
    }
}

void ChangeJournal::roll_back()
{
    // Writes the log brings back kept no journal: the log's changes are applied again over them.
    bool replay = wrote_logged_files();
    if (m_journal < 0 && !replay)
        return;
    release_journal(true);
    if (KeptJournal* kept = kept_journal(m_handle.table_file()))
        kept->may_wait = true;
    // What cannot be undone now stays in the journal for the next lock holder.
    Status undone = roll_back_change(
        m_handle.file(), m_handle.table_file(), m_handle.companion_path(), replay ? LogUse::Replay : LogUse::None);
    if (KeptJournal* kept = kept_journal(m_handle.table_file()); kept && replay && !undone.ok())
        kept->replay_pending = true;
    (void)read_header(m_handle);
}

Status undo_own_change(HandleView& h)
{
    KeptJournal* kept = kept_journal(h.table_file());
    bool pending = kept && kept->replay_pending;
    if (!pending && !(journal_may_wait(h) && journal_waiting(h)))
        return {};
    // With a log, the journal's change may be one the log holds, and a failed change's writes the log
    // covers are undone only by applying the log again.
    bool with_log = kept && kept->log_fd >= 0;
    Status undone
        = roll_back_change(h.file(), h.table_file(), h.companion_path(), with_log ? LogUse::Replay : LogUse::None);
    if (kept)
        kept->replay_pending = with_log && !undone.ok();
    TRY_STATUS(undone);
    return read_header(h);
}

uint32_t journal_record_checksum(uint32_t previous, std::span<const uint8_t> record)
{
    return chained_checksum(previous, record);
}

} // namespace cardfile
