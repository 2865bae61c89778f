// The sort engine: keys read from the records in the cardfile, chunks sorted in memory, runs merged
// through a work file.
#include "routines/std/sort_engine.h"
#include "routines/std/library_frame.h"
#include "routines/std/record_scan.h"

#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/values/list_format.h"
#include "runtime/values/value_types.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <queue>

namespace baslib::sorting {
namespace {

namespace dz = cards::design;
namespace lf = tav::list_format;
using cardfile::get_u16;
using cardfile::get_u32;

// How many cards ahead of the one read the next record is asked for.
constexpr uint32_t kPrefetchDistance = 8;

// At most this many characters of a key list's item name its field.
constexpr size_t kNameCharacters = 21;

// Names match after trailing spaces are dropped, with bit 0x20 of each byte ignored, so 'Price  '
// matches 'PRICE'. Bytes that differ only in that bit, such as '@' and '`', match as well.
bool same_name(std::string_view a, std::string_view b)
{
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] & ~0x20) != (b[i] & ~0x20))
            return false;
    return true;
}

int sign_of(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int compare_numbers(uint8_t type, const uint8_t* a, const uint8_t* b)
{
    switch (type) {
    case dz::kNumber32767:
        return sign_of(
            int64_t { static_cast<int16_t>(get_u16({ a, 2 }, 0)) } - static_cast<int16_t>(get_u16({ b, 2 }, 0)));
    case dz::kDecimal: {
        double x = 0, y = 0;
        // The bytes are copied out because record bytes need not be aligned for a double. A NaN is
        // neither less nor greater, so it compares equal to anything.
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    default: // 2-billion numbers and pictures
        // For 4-byte values the 64-bit difference stays exact: 2147483647 - (-2147483648) would
        // not fit in 32 bits.
        return sign_of(
            int64_t { static_cast<int32_t>(get_u32({ a, 4 }, 0)) } - static_cast<int32_t>(get_u32({ b, 4 }, 0)));
    }
}

uint8_t fold(uint8_t c, bool case_sensitive)
{
    // Only ASCII capitals are folded, to lower case; all other bytes compare as they are.
    if (!case_sensitive && c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c + 32);
    return c;
}

// Texts compare as zero-terminated texts within the field.
int compare_texts(const uint8_t* a, const uint8_t* b, uint32_t width, bool case_sensitive)
{
    // A terminator ends the comparison, and the text that ends first sorts first: 'AB' against
    // 'ABC' meets 0 against 'C' at i = 2 and gives -1. Bytes compare unsigned, and a field without
    // a terminator compares to its full width.
    for (uint32_t i = 0; i < width; ++i) {
        uint8_t x = fold(a[i], case_sensitive), y = fold(b[i], case_sensitive);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
    return 0;
}

// Number lists compare item by item over the shorter list; a list that is the other's prefix comes first.
int compare_number_lists(const cardfile::KeyField& f, const uint8_t* a, const uint8_t* b)
{
    uint16_t w = tav::number_width(f.type);
    if (w == 0 || f.width < lf::kHeaderSize)
        return std::memcmp(a, b, f.width);
    // Each stored count is capped at the items that fit in the field, so a larger count never
    // reads past it.
    uint32_t room = (f.width - lf::kHeaderSize) / w;
    uint32_t ca = std::min<uint32_t>(get_u16({ a, lf::kHeaderSize }, lf::kCount), room);
    uint32_t cb = std::min<uint32_t>(get_u16({ b, lf::kHeaderSize }, lf::kCount), room);
    for (uint32_t i = 0; i < std::min(ca, cb); ++i) {
        int c = compare_numbers(f.type, a + lf::kHeaderSize + i * w, b + lf::kHeaderSize + i * w);
        if (c != 0)
            return c;
    }
    return ca < cb ? -1 : ca > cb ? 1 : 0;
}

int compare_field(const cardfile::KeyField& f, const SortOrder& order, const uint8_t* a, const uint8_t* b)
{
    if (f.is_list()) {
        // A text list compares as one text after its header, by the same rules as a text field.
        if (f.type == dz::kText)
            return compare_texts(
                a + lf::kHeaderSize, b + lf::kHeaderSize, f.width - lf::kHeaderSize, order.case_sensitive);
        return compare_number_lists(f, a, b);
    }
    switch (f.type) {
    case dz::kPicture:
    case dz::kNumber2Billion:
    case dz::kNumber32767:
    case dz::kDecimal: return compare_numbers(f.type, a, b);
    case dz::kText: return compare_texts(a, b, f.width, order.case_sensitive);
    // Other types, such as check-box groups and card links, compare as raw bytes.
    default: return std::memcmp(a, b, f.width);
    }
}

// What the engine reads keys from: the cards as stored, read in bulk.
struct Source {
    StoredCards* cards = nullptr;
    uint32_t record_length = 0;
    uint32_t count() const { return cards->count(); }
};

// Builds one card's key fields from its record; detached lists come from their stored lists.
uint8_t build_key(Source& source, const SortKeys& keys, std::span<const uint8_t> record, uint8_t* entry)
{
    // The key area is zeroed first. A field that a record does not fully cover, or a detached list
    // with no stored list, then compares as zeros, an empty text or an empty list.
    std::memset(entry + cardfile::kEntryCardEntrySize, 0, keys.width);
    for (const auto& f : keys.fields) {
        uint8_t* out = entry + f.entry_offset;
        if (!f.is_detached()) {
            // A record shorter than the field gives a partial copy or none, and the rest stays
            // zero.
            uint32_t avail = f.variable < record.size() ? static_cast<uint32_t>(record.size()) - f.variable : 0;
            std::memcpy(out, record.data() + f.variable, std::min<uint32_t>(f.width, avail));
            continue;
        }
        if (uint32_t { f.variable } + lf::kCellSize > record.size())
            continue;
        uint32_t number = get_u32(record.subspan(f.variable, lf::kCellSize), lf::kCellStoredList);
        // A cell that names no list, or a number beyond the stored entries, also leaves the key
        // empty. Only a named list that cannot be read stops the sort.
        if (number == 0 || number > source.cards->list_count())
            continue;
        auto list = source.cards->stored_list(record.subspan(f.variable, lf::kCellSize), f.width);
        if (list.empty())
            return kShortRead;
        // stored_list returns at most f.width bytes, so the copy stays inside the field.
        std::memcpy(out, list.data(), list.size());
    }
    return kDone;
}

// Reads the entries of cards [first, first + count) with their keys into `entries`.
uint8_t read_chunk(Source& source, const SortKeys& keys, uint32_t first, uint32_t count, std::vector<uint8_t>& entries,
    const Progress& progress)
{
    uint32_t size = keys.entry_size();
    // Zero-filled first, so any part of an entry that is not written below stays zero.
    entries.assign(size_t { count } * size, 0);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = entries.data() + size_t { i } * size;
        auto card_entry = source.cards->entry(first + i);
        if (card_entry.empty())
            return kShortRead;
        std::memcpy(entry, card_entry.data(), cardfile::kCardEntrySize);
        // Only cards within this chunk are prefetched, so the chunk's last eight cards are read
        // without one.
        if (i + kPrefetchDistance < count)
            source.cards->prefetch(first + i + kPrefetchDistance);
        auto record = source.cards->record(first + i);
        if (record.empty())
            return kShortRead;
        uint8_t built = build_key(source, keys, record, entry);
        if (built != kDone)
            return built;
        // Reading is the first half of the reported work, out of twice the card count. The test
        // uses the card's position in the whole cardfile, so drains keep their spacing across
        // chunks.
        if ((first + i + 1) % kCardsBetweenDrains == 0) {
            if (progress)
                progress(first + i + 1, 2 * source.count());
            drain_message_queue();
        }
    }
    return kDone;
}

// Sorts a chunk's entries in place, keeping card order among equal keys.
void sort_chunk(const SortKeys& keys, const SortOrder& order, std::vector<uint8_t>& entries)
{
    uint32_t size = keys.entry_size();
    size_t count = entries.size() / size;
    // Indices are sorted rather than the entries, whose size is only known at run time.
    // stable_sort keeps equal keys in card order, and each entry is then moved into place once.
    std::vector<uint32_t> order_of(count);
    std::iota(order_of.begin(), order_of.end(), 0u);
    std::stable_sort(order_of.begin(), order_of.end(), [&](uint32_t x, uint32_t y) {
        return compare_entries(keys, order, entries.data() + size_t { x } * size, entries.data() + size_t { y } * size)
            < 0;
    });
    std::vector<uint8_t> sorted(entries.size());
    for (size_t i = 0; i < count; ++i)
        std::memcpy(sorted.data() + i * size, entries.data() + size_t { order_of[i] } * size, size);
    entries.swap(sorted);
}

// Hands the entries on in order, checking for equal neighbours when the order refuses them. Putting
// out the entries is the second half of the work: the system runs and the progress is told every
// so many entries, as while the cards are read.
class Output {
public:
    // Holds references to keys, order, sink and progress, which must outlive it; sort_cards keeps
    // all of them alive for the whole sort.
    Output(
        const SortKeys& keys, const SortOrder& order, const EntrySink& sink, const Progress& progress, uint32_t cards)
        : m_keys(keys)
        , m_order(order)
        , m_sink(sink)
        , m_progress(progress)
        , m_cards(cards)
    {
    }
    uint8_t put(const uint8_t* entry)
    {
        uint32_t size = m_keys.entry_size();
        // Entries arrive sorted, so equal keys are neighbours, and a check against the previous
        // entry finds every pair. The second entry of a pair is refused before it reaches the
        // sink.
        if (m_order.refuse_equal && !m_last.empty() && compare_entries(m_keys, m_order, m_last.data(), entry) == 0)
            return kEqualKeys;
        if (m_order.refuse_equal)
            m_last.assign(entry, entry + size);
        // Reports m_cards + m_put out of 2 * m_cards: with 1000 cards, 500 entries put report 1500
        // of 2000.
        if (++m_put % kCardsBetweenDrains == 0) {
            if (m_progress)
                m_progress(m_cards + m_put, 2 * m_cards);
            drain_message_queue();
        }
        return m_sink({ entry, size });
    }

private:
    const SortKeys& m_keys;
    const SortOrder& m_order;
    const EntrySink& m_sink;
    const Progress& m_progress;
    uint32_t m_cards;
    uint32_t m_put = 0;
    std::vector<uint8_t> m_last;
};

// One sorted run in the work file, read a block of entries at a time.
struct Run {
    uint32_t next = 0; // file offset of the next unread entry
    uint32_t left = 0; // entries not yet read
    std::vector<uint8_t> buffer;
    size_t at = 0;

    // Reads up to 256 entries. A run with nothing left gets an empty buffer, which empty()
    // reports, so the merge stops pushing that run.
    bool fill(HFILE work, uint32_t size)
    {
        uint32_t take = std::min<uint32_t>(left, 256);
        buffer.resize(size_t { take } * size);
        at = 0;
        if (take == 0)
            return true;
        if (!cardfile::io::read_all(work, next, buffer))
            return false;
        next += take * size;
        left -= take;
        return true;
    }
    bool empty() const { return at >= buffer.size(); }
};

uint8_t merge_runs(HFILE work, std::vector<Run>& runs, const SortKeys& keys, const SortOrder& order, Output& out)
{
    uint32_t size = keys.entry_size();
    // std::priority_queue keeps its greatest element on top, so ordering by 'later' brings the
    // earliest entry out first. On a tie the lower run index wins, and since runs are chunks in
    // card order, this keeps the merge stable like sort_chunk.
    auto later = [&](size_t x, size_t y) {
        int c = compare_entries(keys, order, runs[x].buffer.data() + runs[x].at, runs[y].buffer.data() + runs[y].at);
        return c != 0 ? c > 0 : x > y; // equal keys: the earlier run, which holds the earlier cards, first
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].fill(work, size))
            return kShortRead;
        if (!runs[i].empty())
            heap.push(i);
    }
    while (!heap.empty()) {
        size_t i = heap.top();
        heap.pop();
        uint8_t put = out.put(runs[i].buffer.data() + runs[i].at);
        if (put != kDone)
            return put;
        runs[i].at += size;
        // A buffer that has been used up is refilled before the run goes back on the heap with its
        // new front entry.
        if (runs[i].empty() && !runs[i].fill(work, size))
            return kShortRead;
        if (!runs[i].empty())
            heap.push(i);
    }
    return kDone;
}

// Cards are read in chunks of kChunkEntries, and each chunk is sorted and written as a run right
// after the previous one before all runs are merged. Once created, the work file replaces any file
// at the path and is closed and removed on every path, failures included.
uint8_t sort_through_work_file(Source& source, const SortKeys& keys, const SortOrder& order,
    const std::string& work_path, Output& out, const Progress& progress)
{
    auto created = cardfile::io::create(work_path, cardfile::io::Create::Replace);
    if (!created)
        return kTooWideOrNoWorkFile;
    HFILE work = *created;
    uint32_t size = keys.entry_size();
    std::vector<Run> runs;
    uint32_t written = 0;
    uint8_t status = kDone;
    std::vector<uint8_t> entries;
    for (uint32_t first = 0; first < source.count() && status == kDone; first += kChunkEntries) {
        uint32_t count = std::min(kChunkEntries, source.count() - first);
        status = read_chunk(source, keys, first, count, entries, progress);
        if (status != kDone)
            break;
        sort_chunk(keys, order, entries);
        if (!cardfile::io::write_all(work, written, entries)) {
            status = kTooWideOrNoWorkFile;
            break;
        }
        runs.push_back(Run { written, count, {}, 0 });
        written += count * size;
    }
    if (status == kDone)
        status = merge_runs(work, runs, keys, order, out);
    cardfile::io::close(work);
    (void)cardfile::io::remove(work_path);
    return status;
}

} // namespace

// The bytes a field takes in a sort entry; 0 marks a type that cannot be a key.
uint16_t key_width(const cards::ObjectRecord& object)
{
    uint8_t type = object.kind();
    if (object.is_list()) {
        // A text list takes its header plus its declared length; a number list takes its header
        // plus its capacity in items of the type's width.
        if (type == dz::kText)
            return static_cast<uint16_t>(lf::kHeaderSize + object.declared_length());
        uint16_t w = tav::number_width(type);
        return w ? static_cast<uint16_t>(lf::kHeaderSize + object.list_capacity() * w) : 0;
    }
    switch (type) {
    case dz::kPicture:
    case dz::kNumber2Billion: return 4;
    case dz::kNumber32767: return 2;
    case dz::kDecimal: return 8;
    case dz::kText: return object.declared_length();
    case dz::kCheckBoxGroup:
        if (object.flags() & dz::kCheckBoxes)
            return static_cast<uint16_t>((std::max<uint8_t>(object.boxes_in_group(), 1) - 1) / 8 + 1);
        return 1;
    case dz::kCardLink: return tav::kCardLinkSize;
    default: return 0;
    }
}

uint8_t key_fields(const cards::CardDesign& design, const tav::ListView& names, SortKeys* keys)
{
    keys->fields.clear();
    uint32_t offset = cardfile::kEntryCardEntrySize;
    auto objects = design.objects();
    // Items count from 1, and each is cut to 21 characters. Empty items are skipped, but a name
    // that matches no object with a variable, or that key_width refuses, rejects the whole key
    // list.
    for (uint16_t item = 1; item <= names.count(); ++item) {
        std::string_view name = cards::bounded_text(names.item_bytes(item));
        name = name.substr(0, kNameCharacters);
        if (name.empty())
            continue;
        const cards::ObjectRecord* found = nullptr;
        // The search starts at index 1, and the first object with a variable and a matching name
        // wins.
        for (size_t i = 1; i < objects.size() && !found; ++i)
            if (objects[i].has_variable() && same_name(objects[i].name(), name))
                found = &objects[i];
        uint16_t width = found ? key_width(*found) : 0;
        if (width == 0)
            return kUnknownKey;
        cardfile::KeyField f;
        f.type = found->kind();
        f.object_flags = found->flags();
        f.object_options = found->options();
        f.width = width;
        f.variable = found->variable_offset();
        // Fields follow one another behind the card-entry part: a 32767 number then a decimal get
        // offsets kEntryCardEntrySize and kEntryCardEntrySize + 2, for a width of 10. Offsets are
        // clamped to 16 bits, and a total over 0xFFFF is refused below.
        f.entry_offset = static_cast<uint16_t>(std::min<uint32_t>(offset, 0xFFFF));
        offset += width;
        keys->fields.push_back(f);
    }
    keys->width = offset - cardfile::kEntryCardEntrySize;
    if (keys->width > 0xFFFF)
        return kTooWideOrNoWorkFile;
    if (keys->fields.empty())
        return kNoKey;
    return kDone;
}

// Fields decide in key order, and the first difference wins. Descending flips every field's
// result, and an all-equal result of 0 leaves the cards in card order.
int compare_entries(const SortKeys& keys, const SortOrder& order, const uint8_t* a, const uint8_t* b)
{
    for (const auto& f : keys.fields) {
        int c = compare_field(f, order, a + f.entry_offset, b + f.entry_offset);
        if (c != 0)
            return order.descending ? -c : c;
    }
    return 0;
}

// The record length comes from the cardfile's design. A cardfile of at most kChunkEntries cards is
// sorted in memory as one chunk and put out directly, while a larger one goes through the work
// file.
uint8_t sort_cards(cardfile::HandleView& h, const SortKeys& keys, const SortOrder& order, const std::string& work_path,
    const EntrySink& sink, const Progress& progress)
{
    auto design = cardfile::record_design(h);
    if (!design)
        return kShortRead;
    auto cards = StoredCards::of(h, cardfile::record_length(*design));
    if (!cards)
        return kShortRead;
    // cards lives until the sort returns, so Source's pointer into it stays valid throughout.
    Source source { &*cards, cardfile::record_length(*design) };

    Output out(keys, order, sink, progress, source.count());
    if (source.count() > kChunkEntries)
        return sort_through_work_file(source, keys, order, work_path, out, progress);
    std::vector<uint8_t> entries;
    uint8_t status = read_chunk(source, keys, 0, source.count(), entries, progress);
    if (status != kDone)
        return status;
    sort_chunk(keys, order, entries);
    for (size_t at = 0; at < entries.size(); at += keys.entry_size()) {
        status = out.put(entries.data() + at);
        if (status != kDone)
            return status;
    }
    return kDone;
}

} // namespace baslib::sorting
