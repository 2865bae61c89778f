#include "runtime/cardfile/card_id_hint.h"

#include "runtime/cardfile/cardfile_io.h"

#include "platform/kernel/dos_file_table.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace cardfile {

namespace {

std::map<HFILE, IdHint>& hints()
{
    static std::map<HFILE, IdHint> all;
    return all;
}

uint64_t id_key(std::span<const uint8_t> id)
{
    uint64_t key = 0;
    std::memcpy(&key, id.data(), kCardIdSize);
    return key;
}

constexpr int64_t kSecond = 1000000000;

std::optional<FileStamp> stamp_of(HFILE file)
{
    kernel::FileTableEntry* open = kernel::find_open_file(file);
    struct stat about { };
    if (!open || ::fstat(open->fd, &about) != 0)
        return std::nullopt;
    return FileStamp { about.st_mtim.tv_sec * kSecond + about.st_mtim.tv_nsec,
        about.st_ctim.tv_sec * kSecond + about.st_ctim.tv_nsec, static_cast<uint64_t>(about.st_size) };
}

// The step of a file system's clock, as far as one time shows it: the largest power of ten that divides
// its nanoseconds (two seconds when they are 0, as on the coarsest disks).
int64_t time_step(int64_t ns)
{
    int64_t fraction = ((ns % kSecond) + kSecond) % kSecond;
    if (fraction == 0)
        return 2 * kSecond;
    int64_t step = 1;
    while (fraction % (step * 10) == 0)
        step *= 10;
    return step;
}

// Whether every time of the stamps lies more than a step of its clock before the clock the file times
// are taken from: a later change then gets a later time.
bool in_the_past(std::initializer_list<const FileStamp*> stamps)
{
    timespec now {};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return false;
    int64_t clock = now.tv_sec * kSecond + now.tv_nsec;
    for (const FileStamp* stamp : stamps)
        for (int64_t t : { stamp->modified_ns, stamp->changed_ns })
            if (clock - t <= time_step(t))
                return false;
    return true;
}

bool stamps_hold(HandleView& h, const IdHint& hint)
{
    auto cardfile = stamp_of(h.file());
    auto table = stamp_of(h.table_file());
    return hint.settled && cardfile && table && *cardfile == hint.cardfile && *table == hint.table;
}

// Reads every card entry once, in large pieces, keeping each ID's first position.
bool make_hint(HandleView& h, IdHint& hint)
{
    auto cardfile = stamp_of(h.file());
    auto table = stamp_of(h.table_file());
    if (!cardfile || !table)
        return false;
    hint.cardfile = *cardfile;
    hint.table = *table;
    uint32_t count = h.card_count();
    hint.positions.clear();
    hint.positions.reserve(count);
    constexpr uint32_t kPerRead = 8192;
    std::vector<uint8_t> chunk(size_t { kPerRead } * kCardEntrySize);
    for (uint32_t first = 0; first < count; first += kPerRead) {
        uint32_t n = std::min(kPerRead, count - first);
        auto bytes = std::span<uint8_t>(chunk).first(size_t { n } * kCardEntrySize);
        if (!io::read_all(h.table_file(), card_entry_offset(first), bytes))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            hint.positions.push_back(
                { id_key(bytes.subspan(i * kCardEntrySize + kCardEntryId, kCardIdSize)), first + i });
    }
    // Sorted by ID and then position, so that the first of equal IDs is the first card.
    std::sort(hint.positions.begin(), hint.positions.end());
    auto last = std::unique(
        hint.positions.begin(), hint.positions.end(), [](const auto& a, const auto& b) { return a.first == b.first; });
    hint.positions.erase(last, hint.positions.end());
    hint.positions.shrink_to_fit();
    std::copy(h.header_copy().begin(), h.header_copy().end(), hint.counts.begin());
    // Under the lock nobody changes the files: their stamps are now as old as they will be.
    hint.settled = in_the_past({ &hint.cardfile, &hint.table });
    return true;
}

} // namespace

const IdHint* id_hint(HandleView& h)
{
    auto& all = hints();
    auto it = all.find(h.table_file());
    if (it != all.end() && std::equal(it->second.counts.begin(), it->second.counts.end(), h.header_copy().begin())
        && stamps_hold(h, it->second))
        return &it->second;
    IdHint& hint = all[h.table_file()];
    if (!make_hint(h, hint)) {
        all.erase(h.table_file());
        return nullptr;
    }
    return &hint;
}

void drop_id_hint(HFILE table_file) { hints().erase(table_file); }
void drop_all_id_hints() { hints().clear(); }

std::optional<uint32_t> hinted_position(HandleView& h, const IdHint& hint, std::span<const uint8_t> id, bool* stale)
{
    *stale = false;
    uint64_t key = id_key(id);
    auto it = std::lower_bound(hint.positions.begin(), hint.positions.end(), std::pair<uint64_t, uint32_t> { key, 0 });
    if (it == hint.positions.end() || it->first != key)
        return std::nullopt;
    std::array<uint8_t, kCardIdSize> held {};
    if (it->second >= h.card_count()
        || !io::read_all(h.table_file(), card_entry_offset(it->second) + kCardEntryId, held)
        || !std::equal(held.begin(), held.end(), id.begin())) {
        *stale = true;
        return std::nullopt;
    }
    return it->second;
}

} // namespace cardfile
