// Keeping a cardfile's index files in step with its cards on add, replace and delete. An index that
// cannot be opened or read is skipped; one that cannot be written fails the change, undone whole.
//
// A handle keeps its index files open with their layouts from the first change that needs them to its
// close: opening one means looking its name up in the directory, which would cost more than the change.
// They stay open only while the companion table names the same index files; a shared handle also makes
// sure before each change that the file at each name is still the one it holds, and that its layout
// did not change, since another user may have removed or made an index since.
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/cardfile/index_keys.h"

#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/file_system.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace cardfile {

namespace {

// Descriptors read at once when a handle has seen none yet, so that one read usually does.
constexpr uint32_t kDescriptorsReadAhead = 4;

// One index file open for a handle, with its layout.
class OpenIndex {
public:
    // Opens the index file at a DOS path and reads its layout; empty when either fails.
    static std::unique_ptr<OpenIndex> open(const std::string& path)
    {
        auto file = io::open_shared(path);
        if (!file)
            return nullptr;
        std::unique_ptr<OpenIndex> index(new OpenIndex(*file));
        index->m_full_path = io::full_path(path);
        if (kernel::FileTableEntry* entry = kernel::find_open_file(*file)) {
            index->m_host = entry->host_path;
            index->m_device = entry->device;
            index->m_inode = entry->inode;
        }
        if (!index->read_layout())
            return nullptr;
        return index;
    }

    ~OpenIndex()
    {
        if (ChangeJournal* change = ChangeJournal::active())
            change->unwatch(m_file);
        io::close(m_file);
    }
    OpenIndex(const OpenIndex&) = delete;
    OpenIndex& operator=(const OpenIndex&) = delete;

    const IndexLayout& layout() const { return m_layout; }
    HFILE file() const { return m_file; }
    const std::string& full_path() const { return m_full_path; }
    uint32_t entry_offset(uint32_t i) const { return m_layout.entries_offset() + i * m_layout.entry_size; }

    // Whether the file at the index's name is still the one held, with the layout read from it.
    bool still_same()
    {
        if (m_host.empty())
            return false;
        auto st = kernel::file_system().stat(m_host);
        if (!st.ok() || st.value.device != m_device || st.value.inode != m_inode)
            return false;
        std::vector<uint8_t> head(m_head.size());
        return io::read_all(m_file, 0, head) && head == m_head;
    }

    // The entries the file holds of the `cards` it should: a shorter file holds only what is there.
    uint32_t entries(uint32_t cards) const
    {
        auto length = io::length(m_file);
        uint32_t start = m_layout.entries_offset();
        uint32_t held = length && *length > start ? (*length - start) / m_layout.entry_size : 0;
        return std::min(cards, held);
    }

    // The position of the entry that holds a card ID, read in chunks from the first entry.
    std::optional<uint32_t> find_id(std::span<const uint8_t> id, uint32_t count) const
    {
        uint32_t s = m_layout.entry_size;
        uint32_t per_chunk = std::max<uint32_t>(1, 65520 / s);
        std::vector<uint8_t> chunk(size_t { std::min(per_chunk, std::max<uint32_t>(count, 1)) } * s);
        for (uint32_t first = 0; first < count; first += per_chunk) {
            uint32_t n = std::min(per_chunk, count - first);
            if (!io::read_all(m_file, entry_offset(first), std::span<uint8_t>(chunk).first(size_t { n } * s)))
                return std::nullopt;
            for (uint32_t i = 0; i < n; ++i)
                if (std::memcmp(chunk.data() + size_t { i } * s + kCardEntryId, id.data(), kCardIdSize) == 0)
                    return first + i;
        }
        return std::nullopt;
    }

    // Where a key goes among `count` entries (before every entry equal to it), read through the mapping
    // the index file's moves keep, or else with one read per probe and the last entries at once; empty
    // when an entry could not be read.
    std::optional<uint32_t> search(std::span<const uint8_t> key, uint32_t count, bool* equal) const
    {
        const uint32_t s = m_layout.entry_size;
        if (const uint8_t* view = kept_view(m_file, entry_offset(count))) {
            auto mapped_entry = [&](uint32_t i) { return std::span<const uint8_t>(view + entry_offset(i), s); };
            return insertion_point(m_layout, count, mapped_entry, key, equal);
        }
        std::map<uint32_t, std::vector<uint8_t>> cache;
        bool failed = false;
        auto entry_at = [&](uint32_t i) -> std::span<const uint8_t> {
            auto& e = cache[i];
            if (e.empty()) {
                e.resize(s);
                if (!io::read_all(m_file, entry_offset(i), e)) {
                    failed = true;
                    std::fill(e.begin(), e.begin() + 4, 0xFF); // an unreadable entry sorts last
                }
            }
            return e;
        };
        auto window = [&](uint32_t first, uint32_t last) {
            std::vector<uint8_t> bytes(size_t { last - first + 1 } * s);
            if (!io::read_all(m_file, entry_offset(first), bytes))
                return; // read one by one, as they are asked for
            for (uint32_t i = first; i <= last; ++i) {
                auto from = bytes.begin() + static_cast<ptrdiff_t>(size_t { i - first } * s);
                cache[i].assign(from, from + s);
            }
        };
        uint32_t point = insertion_point(m_layout, count, entry_at, key, equal, window);
        if (failed)
            return std::nullopt;
        return point;
    }

    // The position of a card's entry, found by the key it was entered under (the card's record before
    // the change) among the entries equal to it; by its ID from the first entry when that finds nothing.
    std::optional<uint32_t> find_card(
        std::span<const uint8_t> id, std::span<const uint8_t> old_key, uint32_t count) const
    {
        bool equal = false;
        auto point = old_key.empty() ? std::nullopt : search(old_key, count, &equal);
        if (point && equal) {
            constexpr uint32_t kRun = 64;
            const uint32_t s = m_layout.entry_size;
            std::vector<uint8_t> run(size_t { kRun } * s);
            for (uint32_t first = *point; first < count; first += kRun) {
                uint32_t n = std::min(kRun, count - first);
                auto bytes = std::span<uint8_t>(run).first(size_t { n } * s);
                if (!io::read_all(m_file, entry_offset(first), bytes))
                    break;
                for (uint32_t i = 0; i < n; ++i) {
                    auto e = bytes.subspan(size_t { i } * s, s);
                    if (compare_entry(m_layout, e, old_key) != 0)
                        return find_id(id, count);
                    if (std::memcmp(e.data() + kCardEntryId, id.data(), kCardIdSize) == 0)
                        return first + i;
                }
            }
        }
        return find_id(id, count);
    }

    tav::Status add(std::span<const uint8_t> key, uint32_t count)
    {
        bool equal = false;
        auto point = search(key, count, &equal);
        if (!point || (equal && !m_layout.equal_keys_allowed()))
            return {};
        return status_of(insert_bytes(m_file, entry_offset(*point), key, entry_offset(count)));
    }

    // An index that leaves out equal keys holds fewer entries than there are cards, and its length says
    // how many: it is cut to its last entry, so that the entry moved down is not read twice.
    tav::Status remove(uint32_t at, uint32_t count)
    {
        TRY_STATUS(status_of(remove_bytes(m_file, entry_offset(at), m_layout.entry_size, entry_offset(count))));
        if (!m_layout.equal_keys_allowed() && !io::truncate(m_file, entry_offset(count - 1)))
            return tav::Status::last_dos(tav::Operation::WriteFile, m_full_path.c_str());
        return {};
    }

private:
    explicit OpenIndex(HFILE file) : m_file(file) { }

    // The header and key field descriptors, in one read when there are few fields.
    bool read_layout()
    {
        constexpr uint32_t kFewFields = 8;
        std::vector<uint8_t> head(kIndexHeaderSize + kKeyFieldSize * kFewFields);
        auto got = io::read_at(m_file, 0, head);
        if (!got || *got < kIndexHeaderSize)
            return false;
        uint32_t wanted = kIndexHeaderSize + kKeyFieldSize * get_u16(head, kIndexKeyCountField);
        if (wanted > *got) {
            head.resize(wanted);
            if (!io::read_all(m_file, 0, head))
                return false;
        }
        head.resize(wanted);
        auto layout = parse_index_header(std::span<const uint8_t>(head).first(kIndexHeaderSize),
            std::span<const uint8_t>(head).subspan(kIndexHeaderSize));
        if (!layout)
            return false;
        m_layout = std::move(*layout);
        m_head = std::move(head);
        return true;
    }

    HFILE m_file = 0;
    IndexLayout m_layout;
    std::vector<uint8_t> m_head; // the header and key field descriptors as read
    std::string m_full_path;
    std::string m_host;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
};

// The index files a handle keeps open, by companion table file, with the descriptors they were opened
// for (the count word and the descriptors, as read).
struct KeptIndexes {
    uint64_t ready_for = 0; // the change the files were last made ready for
    std::vector<uint8_t> descriptors;
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<OpenIndex>> files; // null where the file could not be opened or read
};

std::map<HFILE, KeptIndexes>& kept_indexes()
{
    // Never destroyed: files still open when the program ends go with it, not after the file table.
    static auto* kept = new std::map<HFILE, KeptIndexes>;
    return *kept;
}

// The count word and the index descriptors of the companion table file, as stored; empty when they
// cannot be read.
std::vector<uint8_t> read_descriptor_area(HandleView& h, uint32_t known)
{
    uint32_t at = index_count_offset(h.counts());
    // The descriptors end the file: reading past them costs a second read that finds its end.
    std::vector<uint8_t> bytes(kIndexCountSize + kIndexDescriptorSize * (known > 0 ? known : kDescriptorsReadAhead));
    auto got = io::read_at(h.table_file(), at, bytes);
    if (!got || *got < kIndexCountSize)
        return {};
    uint32_t wanted = kIndexCountSize + kIndexDescriptorSize * get_u16(bytes, 0);
    if (wanted > *got) {
        bytes.resize(wanted);
        if (!io::read_all(h.table_file(), at, bytes))
            return {};
    }
    bytes.resize(wanted);
    return bytes;
}

// The paths of the index files the descriptors name. Names that hold a drive, a separator or ".." are
// skipped: a name from a file never steers us elsewhere.
std::vector<std::string> index_paths(HandleView& h, std::span<const uint8_t> area)
{
    std::vector<std::string> paths;
    std::string companion = h.companion_path();
    std::string directory(index_directory(companion));
    uint16_t n = get_u16(area, 0);
    for (uint16_t k = 0; k < n; ++k) {
        const char* name = reinterpret_cast<const char*>(
            area.data() + kIndexCountSize + size_t { k } * kIndexDescriptorSize + kIndexDescriptorName);
        std::string text(name, strnlen(name, kIndexNameSize));
        if (index_name_is_safe(text))
            paths.push_back(directory + text);
    }
    return paths;
}

// The handle's open index files for a change, opened again where the companion table names other
// files than those held, or (shared) where the file at a name is no longer the one held. Each joins
// the change in flight.
std::vector<OpenIndex*> indexes_for_change(HandleView& h)
{
    KeptIndexes& kept = kept_indexes()[h.table_file()];
    ChangeJournal* change = ChangeJournal::active();
    // Made ready once per change: the change's own writes leave the descriptors as they were.
    if (change && kept.ready_for == change->serial()) {
        std::vector<OpenIndex*> ready;
        for (auto& index : kept.files)
            if (index)
                ready.push_back(index.get());
        return ready;
    }
    kept.ready_for = 0;
    std::vector<uint8_t> area = read_descriptor_area(h, static_cast<uint32_t>(kept.files.size()));
    if (area.empty())
        return {};
    if (area != kept.descriptors) {
        kept.files.clear();
        kept.paths = index_paths(h, area);
        kept.descriptors = std::move(area);
        for (const std::string& path : kept.paths)
            kept.files.push_back(OpenIndex::open(path));
    } else {
        for (size_t i = 0; i < kept.files.size(); ++i) {
            // Only a shared cardfile's other users can have made or removed an index behind the handle;
            // a file that could not be opened is tried again, as the change is the moment to use it.
            bool stale = !kept.files[i] || (h.has(kUserShared) && !kept.files[i]->still_same());
            if (stale) {
                kept.files[i].reset();
                kept.files[i] = OpenIndex::open(kept.paths[i]);
            }
        }
    }
    std::vector<OpenIndex*> indexes;
    if (change)
        kept.ready_for = change->serial();
    for (auto& index : kept.files) {
        if (!index)
            continue;
        // The index changes with the card: the change's journal keeps its bytes too.
        if (change)
            change->watch(index->file(), index->full_path());
        indexes.push_back(index.get());
    }
    return indexes;
}

// A card's key for an index: the record design's data area as written, with its card entry in front.
std::vector<uint8_t> key_of(HandleView& h, const OpenIndex& index, std::span<const uint8_t> card_entry)
{
    std::vector<uint8_t> key(index.layout().entry_size, 0);
    auto design = record_design(h);
    if (design)
        build_key(index.layout(), design->data_area(), key);
    std::copy_n(card_entry.begin(), kCardEntrySize, key.begin());
    return key;
}

// The key a card was entered under, from its record as it was before the change; empty when the record
// was not read or a key field is a detached list (whose items live outside the record).
std::vector<uint8_t> old_key_of(const OpenIndex& index, std::span<const uint8_t> old_record)
{
    const IndexLayout& layout = index.layout();
    if (old_record.empty()
        || std::any_of(layout.fields.begin(), layout.fields.end(), [](const KeyField& f) { return f.is_detached(); }))
        return {};
    std::vector<uint8_t> key(layout.entry_size, 0);
    build_key(layout, old_record, key);
    return key;
}

} // namespace

tav::Status index_add_card(HandleView& h, std::span<const uint8_t> card_entry, uint32_t entries_before)
{
    for (OpenIndex* index : indexes_for_change(h))
        TRY_STATUS(index->add(key_of(h, *index, card_entry), index->entries(entries_before)));
    return {};
}

tav::Status index_replace_card(
    HandleView& h, std::span<const uint8_t> card_entry, uint32_t entries, std::span<const uint8_t> old_record)
{
    for (OpenIndex* index : indexes_for_change(h)) {
        uint32_t count = index->entries(entries);
        auto at
            = index->find_card(card_entry.subspan(kCardEntryId, kCardIdSize), old_key_of(*index, old_record), count);
        std::vector<uint8_t> key = key_of(h, *index, card_entry);
        if (at) {
            std::vector<uint8_t> old(index->layout().entry_size);
            if (!io::read_all(index->file(), index->entry_offset(*at), old))
                continue;
            if (compare_entry(index->layout(), old, key) == 0)
                continue;
            TRY_STATUS(index->remove(*at, count));
            --count;
        }
        TRY_STATUS(index->add(key, count));
    }
    return {};
}

tav::Status index_remove_card(
    HandleView& h, std::span<const uint8_t> card_id, uint32_t entries, std::span<const uint8_t> old_record)
{
    for (OpenIndex* index : indexes_for_change(h)) {
        uint32_t count = index->entries(entries);
        if (auto at = index->find_card(card_id, old_key_of(*index, old_record), count))
            TRY_STATUS(index->remove(*at, count));
    }
    return {};
}

std::vector<HFILE> index_files_for_change(HandleView& h)
{
    std::vector<HFILE> files;
    for (OpenIndex* index : indexes_for_change(h))
        files.push_back(index->file());
    return files;
}

void close_index_files(HFILE table_file) { kept_indexes().erase(table_file); }

} // namespace cardfile
