// Keeping a cardfile's index files in step with its cards on add, replace and delete. An index that
// cannot be opened or read is skipped; one that cannot be written fails the change, undone whole.
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/cardfile/index_keys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace cardfile {

namespace {

// One open index file with its layout; closed when it goes out of scope.
class OpenIndex {
public:
    static std::optional<OpenIndex> open(const std::string& path)
    {
        auto file = io::open_exclusive(path);
        if (!file)
            return std::nullopt;
        OpenIndex index(*file);
        // The index changes with the card: the change's journal keeps its bytes too.
        if (ChangeJournal* change = ChangeJournal::active())
            change->watch(*file, path);
        std::array<uint8_t, kIndexHeaderSize> header {};
        if (!io::read_all(*file, 0, header))
            return std::nullopt;
        std::vector<uint8_t> fields(size_t { kKeyFieldSize } * get_u16(header, kIndexKeyCountField));
        if (!io::read_all(*file, kIndexHeaderSize, fields))
            return std::nullopt;
        auto layout = parse_index_header(header, fields);
        if (!layout)
            return std::nullopt;
        index.m_layout = std::move(*layout);
        auto length = io::length(*file);
        index.m_length = length ? *length : 0;
        return index;
    }

    OpenIndex(OpenIndex&& other) noexcept
        : m_file(std::exchange(other.m_file, HFILE(0)))
        , m_layout(std::move(other.m_layout))
        , m_length(other.m_length)
    {
    }
    ~OpenIndex()
    {
        if (!m_file)
            return;
        if (ChangeJournal* change = ChangeJournal::active())
            change->unwatch(m_file);
        io::close(m_file);
    }
    OpenIndex(const OpenIndex&) = delete;
    OpenIndex& operator=(const OpenIndex&) = delete;
    OpenIndex& operator=(OpenIndex&&) = delete;

    const IndexLayout& layout() const { return m_layout; }
    HFILE file() const { return m_file; }
    uint32_t entry_offset(uint32_t i) const { return m_layout.entries_offset() + i * m_layout.entry_size; }
    // The entries the file holds of the `cards` it should: a shorter file holds only what is there.
    uint32_t entries(uint32_t cards) const
    {
        uint32_t start = m_layout.entries_offset();
        uint32_t held = m_length > start ? (m_length - start) / m_layout.entry_size : 0;
        return std::min(cards, held);
    }

    // The position of the entry that holds a card ID, read in chunks from the first entry.
    std::optional<uint32_t> find_id(std::span<const uint8_t> id, uint32_t count) const
    {
        uint32_t s = m_layout.entry_size;
        uint32_t per_chunk = std::max<uint32_t>(1, 65520 / s);
        std::vector<uint8_t> chunk(size_t { per_chunk } * s);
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

    tav::Status add(std::span<const uint8_t> key, uint32_t count)
    {
        std::map<uint32_t, std::vector<uint8_t>> cache;
        bool failed = false;
        auto entry_at = [&](uint32_t i) -> std::span<const uint8_t> {
            auto& e = cache[i];
            if (e.empty()) {
                e.resize(m_layout.entry_size);
                if (!io::read_all(m_file, entry_offset(i), e)) {
                    failed = true;
                    std::fill(e.begin(), e.begin() + 4, 0xFF); // an unreadable entry sorts last
                }
            }
            return e;
        };
        bool equal = false;
        uint32_t point = insertion_point(m_layout, count, entry_at, key, &equal);
        if (failed || (equal && !m_layout.equal_keys_allowed()))
            return {};
        TRY_STATUS(status_of(insert_bytes(m_file, entry_offset(point), key, entry_offset(count))));
        m_length = std::max(m_length, entry_offset(count + 1));
        return {};
    }

    tav::Status remove(uint32_t at, uint32_t count)
    {
        return status_of(remove_bytes(m_file, entry_offset(at), m_layout.entry_size, entry_offset(count)));
    }

private:
    explicit OpenIndex(HFILE file) : m_file(file) { }

    HFILE m_file = 0;
    IndexLayout m_layout;
    uint32_t m_length = 0;
};

// The paths of the cardfile's index files, from the descriptors in the companion table file. Names
// that hold a drive, a separator or ".." are skipped: a name from a file never steers us elsewhere.
std::vector<std::string> index_paths(HandleView& h)
{
    std::vector<std::string> paths;
    TableCounts counts = h.counts();
    std::array<uint8_t, 2> ni {};
    if (!io::read_all(h.table_file(), index_count_offset(counts), ni))
        return paths;
    uint16_t n = get_u16(ni, 0);
    std::vector<uint8_t> descriptors(size_t { kIndexDescriptorSize } * n);
    if (!io::read_all(h.table_file(), index_count_offset(counts) + kIndexCountSize, descriptors))
        return paths;
    std::string companion = h.companion_path();
    std::string directory(index_directory(companion));
    for (uint16_t k = 0; k < n; ++k) {
        const char* name = reinterpret_cast<const char*>(
            descriptors.data() + size_t { k } * kIndexDescriptorSize + kIndexDescriptorName);
        std::string text(name, strnlen(name, kIndexNameSize));
        if (index_name_is_safe(text))
            paths.push_back(directory + text);
    }
    return paths;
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

} // namespace

tav::Status index_add_card(HandleView& h, std::span<const uint8_t> card_entry, uint32_t entries_before)
{
    for (const std::string& path : index_paths(h)) {
        auto index = OpenIndex::open(path);
        if (!index)
            continue;
        TRY_STATUS(index->add(key_of(h, *index, card_entry), index->entries(entries_before)));
    }
    return {};
}

tav::Status index_replace_card(HandleView& h, std::span<const uint8_t> card_entry, uint32_t entries)
{
    for (const std::string& path : index_paths(h)) {
        auto index = OpenIndex::open(path);
        if (!index)
            continue;
        uint32_t count = index->entries(entries);
        auto at = index->find_id(card_entry.subspan(kCardEntryId, kCardIdSize), count);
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

tav::Status index_remove_card(HandleView& h, std::span<const uint8_t> card_id, uint32_t entries)
{
    for (const std::string& path : index_paths(h)) {
        auto index = OpenIndex::open(path);
        if (!index)
            continue;
        uint32_t count = index->entries(entries);
        if (auto at = index->find_id(card_id, count))
            TRY_STATUS(index->remove(*at, count));
    }
    return {};
}

} // namespace cardfile
