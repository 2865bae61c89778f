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

constexpr uint32_t kNoCard = 0xFFFFFFFF;
constexpr uint64_t kEmptySlot = kNoCard;
// More moves than this and the hint is made again: each such change moved every later entry already.
constexpr size_t kMostMoves = 64;

uint64_t id_key(std::span<const uint8_t> id)
{
    uint64_t key = 0;
    std::memcpy(&key, id.data(), kCardIdSize);
    return key;
}

// The high half of a mixing of all the ID's bits: IDs made one after another differ in a few low bits.
uint32_t fingerprint(uint64_t key)
{
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ull;
    key ^= key >> 33;
    return static_cast<uint32_t>(key >> 32);
}

uint32_t slot_fingerprint(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
uint32_t slot_position(uint64_t slot) { return static_cast<uint32_t>(slot); }

// Where a fingerprint's search starts: its share of the slots, so the slots need not be a power of two.
size_t home_of(uint32_t print, size_t slots) { return static_cast<size_t>((uint64_t { print } * slots) >> 32); }

size_t next_slot(size_t i, size_t slots) { return i + 1 == slots ? 0 : i + 1; }

// Room for `cards` at two thirds full: 12 bytes a card.
size_t slots_for(size_t cards) { return cards + cards / 2 + 16; }

void place(std::vector<uint64_t>& slots, uint32_t print, uint32_t position)
{
    size_t i = home_of(print, slots.size());
    while (slot_position(slots[i]) != kNoCard)
        i = next_slot(i, slots.size());
    slots[i] = (uint64_t { print } << 32) | position;
}

void put(IdHint& hint, uint32_t print, uint32_t position)
{
    if (size_t { hint.used } + 1 > hint.slots.size() * 4 / 5) {
        std::vector<uint64_t> more(slots_for(size_t { hint.used } + 1), kEmptySlot);
        for (uint64_t slot : hint.slots)
            if (slot_position(slot) != kNoCard)
                place(more, slot_fingerprint(slot), slot_position(slot));
        hint.slots = std::move(more);
    }
    place(hint.slots, print, position);
    ++hint.used;
}

// Takes the slot out and moves up the slots behind it that would no longer be reached.
void take_out(IdHint& hint, size_t i)
{
    auto& slots = hint.slots;
    size_t n = slots.size();
    slots[i] = kEmptySlot;
    for (size_t j = next_slot(i, n); slot_position(slots[j]) != kNoCard; j = next_slot(j, n)) {
        size_t home = home_of(slot_fingerprint(slots[j]), n);
        bool reached = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!reached) {
            slots[i] = slots[j];
            slots[j] = kEmptySlot;
            i = j;
        }
    }
    --hint.used;
}

// A position read through the moves from the `from`th on; nothing when the card was deleted.
std::optional<uint32_t> moved(const IdHint& hint, uint32_t position, size_t from)
{
    for (size_t m = from; m < hint.moves.size(); ++m) {
        const CardMove& move = hint.moves[m];
        if (move.by > 0 && position >= move.at)
            ++position;
        else if (move.by < 0 && position == move.at)
            return std::nullopt;
        else if (move.by < 0 && position > move.at)
            --position;
    }
    return position;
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

bool counts_hold(HandleView& h, const IdHint& hint)
{
    return std::equal(hint.counts.begin(), hint.counts.end(), h.header_copy().begin());
}

// Whether the hint still tells the table as it is (see card_id_hint.h).
bool trusted(HandleView& h, const IdHint& hint)
{
    if (hint.behind || hint.sole == h.has(kUserShared) || hint.writes != io::write_count(h.table_file())
        || !counts_hold(h, hint))
        return false;
    if (hint.sole)
        return true;
    auto cardfile = stamp_of(h.file());
    auto table = stamp_of(h.table_file());
    return hint.settled && cardfile && table && *cardfile == hint.cardfile && *table == hint.table;
}

// Reads every card entry once, in large pieces, keeping each card's ID fingerprint and position.
bool make_hint(HandleView& h, IdHint& hint)
{
    hint = IdHint {};
    hint.sole = !h.has(kUserShared);
    hint.writes = io::write_count(h.table_file());
    if (!hint.sole) {
        auto cardfile = stamp_of(h.file());
        auto table = stamp_of(h.table_file());
        if (!cardfile || !table)
            return false;
        hint.cardfile = *cardfile;
        hint.table = *table;
    }
    uint32_t count = h.card_count();
    hint.slots.assign(slots_for(count), kEmptySlot);
    constexpr uint32_t kPerRead = 8192;
    std::vector<uint8_t> chunk(size_t { kPerRead } * kCardEntrySize);
    std::vector<uint32_t> prints(kPerRead);
    for (uint32_t first = 0; first < count; first += kPerRead) {
        uint32_t n = std::min(kPerRead, count - first);
        auto bytes = std::span<uint8_t>(chunk).first(size_t { n } * kCardEntrySize);
        if (!io::read_all(h.table_file(), card_entry_offset(first), bytes))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            prints[i] = fingerprint(id_key(bytes.subspan(i * kCardEntrySize + kCardEntryId, kCardIdSize)));
        // The slots a large table's cards go to lie far apart: each is fetched while earlier ones go in.
        constexpr uint32_t kAhead = 16;
        for (uint32_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                __builtin_prefetch(&hint.slots[home_of(prints[i + kAhead], hint.slots.size())], 1);
            place(hint.slots, prints[i], first + i);
        }
    }
    hint.used = count;
    std::copy(h.header_copy().begin(), h.header_copy().end(), hint.counts.begin());
    // Under the lock nobody changes the files: their stamps are now as old as they will be.
    hint.settled = !hint.sole && in_the_past({ &hint.cardfile, &hint.table });
    return true;
}

// Where the hint places the cards whose ID has the key's fingerprint, now, first first.
// (One list, kept from call to call, so that a go-to allocates nothing.)
const std::vector<uint32_t>& places_of(const IdHint& hint, uint64_t key)
{
    thread_local std::vector<uint32_t> places;
    places.clear();
    for (const AddedCard& card : hint.added)
        if (card.key == key)
            if (auto p = moved(hint, card.position, card.moves_before))
                places.push_back(*p);
    uint32_t print = fingerprint(key);
    for (size_t i = home_of(print, hint.slots.size()); slot_position(hint.slots[i]) != kNoCard;
         i = next_slot(i, hint.slots.size()))
        if (slot_fingerprint(hint.slots[i]) == print)
            if (auto p = moved(hint, slot_position(hint.slots[i]), 0))
                places.push_back(*p);
    std::sort(places.begin(), places.end());
    return places;
}

} // namespace

IdHint* id_hint(HandleView& h)
{
    auto& all = hints();
    auto it = all.find(h.table_file());
    if (it != all.end() && trusted(h, it->second))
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

HintAnswer look_up_id(HandleView& h, const IdHint& hint, std::span<const uint8_t> id)
{
    uint64_t key = id_key(id);
    HintAnswer stale { HintAnswer::Kind::Absent };
    for (uint32_t position : places_of(hint, key)) {
        std::array<uint8_t, kCardEntrySize> entry {};
        if (position >= h.card_count() || !io::read_all(h.table_file(), card_entry_offset(position), entry)) {
            stale = { HintAnswer::Kind::Stale, position };
            continue;
        }
        uint64_t held = id_key(std::span<const uint8_t>(entry).subspan(kCardEntryId, kCardIdSize));
        if (held == key) {
            uint32_t offset = get_u32(entry, kCardEntryRecordOffset);
            return { HintAnswer::Kind::Found, position, offset == kSentinel ? h.table_offset() : offset };
        }
        // Another ID of the same fingerprint is no sign of a change; any other is.
        if (fingerprint(held) != fingerprint(key) && stale.kind == HintAnswer::Kind::Absent)
            stale = { HintAnswer::Kind::Stale, position };
    }
    return stale;
}

IdHintFollower::IdHintFollower(HandleView& h, Change change) : m_handle(h), m_change(change)
{
    auto it = hints().find(h.table_file());
    m_current = it != hints().end() && it->second.sole && trusted(h, it->second);
    if (!m_current)
        return;
    m_count = h.card_count();
    m_position = std::min(h.position(), m_count);
    if (change == Change::Add) {
        m_key = id_key(h.next_id());
    } else if (change == Change::Delete) {
        std::array<uint8_t, kCardIdSize> id {};
        m_current
            = m_position < m_count && io::read_all(h.table_file(), card_entry_offset(m_position) + kCardEntryId, id);
        m_key = id_key(id);
    }
}

void IdHintFollower::done(bool ok)
{
    if (!m_current)
        return;
    auto it = hints().find(m_handle.table_file());
    if (it == hints().end())
        return;
    IdHint& hint = it->second;
    if (!ok) {
        hints().erase(it);
        return;
    }
    if (m_change == Change::Add && m_position == m_count) {
        // At the end nothing moves: the card goes in where it stands less the moves before it.
        put(hint, fingerprint(m_key), static_cast<uint32_t>(m_position - hint.moved_by));
    } else if (m_change == Change::Add) {
        hint.moves.push_back({ m_position, +1 });
        hint.added.push_back({ m_key, m_position, static_cast<uint32_t>(hint.moves.size()) });
        ++hint.moved_by;
    } else if (m_change == Change::Delete) {
        auto added = std::find_if(hint.added.begin(), hint.added.end(), [&](const AddedCard& card) {
            return card.key == m_key && moved(hint, card.position, card.moves_before) == m_position;
        });
        bool found = added != hint.added.end();
        if (found)
            hint.added.erase(added);
        uint32_t print = fingerprint(m_key);
        for (size_t i = home_of(print, hint.slots.size()); !found && slot_position(hint.slots[i]) != kNoCard;
             i = next_slot(i, hint.slots.size()))
            if (slot_fingerprint(hint.slots[i]) == print
                && moved(hint, slot_position(hint.slots[i]), 0) == m_position) {
                take_out(hint, i);
                found = true;
            }
        hint.behind |= !found;
        // Kept even for the last card, which moves nothing: a card added at the end later goes in
        // behind every move, which then reads its place back right.
        hint.moves.push_back({ m_position, -1 });
        --hint.moved_by;
    }
    hint.behind |= hint.moves.size() > kMostMoves;
    hint.writes = io::write_count(m_handle.table_file());
    std::copy(m_handle.header_copy().begin(), m_handle.header_copy().end(), hint.counts.begin());
}

} // namespace cardfile
