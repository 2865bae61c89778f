// Reading a cardfile's index descriptors and opening its selected index for a lookup.
#include "routines/std/index_files.h"

#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/cardfile/le_bytes.h"

namespace baslib {

// The table file holds one card entry per card and per list, then picture offsets for every
// picture plus two more; the password block starts right after them.
uint32_t password_block_offset(const cardfile::HandleView& h)
{
    return cardfile::kCardEntrySize * (h.card_count() + h.list_count())
        + cardfile::kPictureOffsetSize * (h.picture_count() + 2);
}

// Returns an empty list when the header flag says there are no indexes, and nullopt when either
// read falls short. The descriptors sit right after the password block, behind a 2-byte count. The
// count is widened to size_t before the multiplication, so the largest count cannot overflow the
// buffer size.
std::optional<std::vector<IndexDescriptor>> read_descriptors(cardfile::HandleView& h)
{
    std::vector<IndexDescriptor> descriptors;
    if (!h.has(cardfile::kFlagIndexes))
        return descriptors;
    uint32_t at = password_block_offset(h) + cardfile::kPasswordBlockSize;
    uint8_t count_bytes[2];
    if (!cardfile::io::read_all(h.table_file(), at, count_bytes))
        return std::nullopt;
    uint16_t count = cardfile::get_u16(count_bytes, 0);
    std::vector<uint8_t> bytes(size_t { count } * cardfile::kIndexDescriptorSize);
    if (!cardfile::io::read_all(h.table_file(), at + cardfile::kIndexCountSize, bytes))
        return std::nullopt;
    for (uint16_t i = 0; i < count; ++i) {
        std::span<const uint8_t> d { bytes.data() + size_t { i } * cardfile::kIndexDescriptorSize,
            cardfile::kIndexDescriptorSize };
        IndexDescriptor descriptor;
        descriptor.options = cardfile::get_u16(d, cardfile::kIndexDescriptorOptions);
        // The stored name is read up to the first NUL or one byte short of its field, then
        // upper-cased.
        descriptor.name = upper_name(
            reinterpret_cast<const char*>(d.data() + cardfile::kIndexDescriptorName), cardfile::kIndexNameSize - 1);
        descriptors.push_back(descriptor);
    }
    return descriptors;
}

// The names are compared exactly, and the first match wins when two descriptors share a name. The
// number is 1-based so that 0 can mean none.
uint16_t descriptor_number(const std::vector<IndexDescriptor>& descriptors, const std::string& name)
{
    for (size_t i = 0; i < descriptors.size(); ++i)
        if (descriptors[i].name == name)
            return static_cast<uint16_t>(i + 1);
    return 0;
}

std::string index_path(const cardfile::HandleView& h, const std::string& name)
{
    std::string companion = h.companion_path();
    return std::string(cardfile::index_directory(companion)) + name;
}

// Only ASCII a to z are raised, by subtracting 32; other bytes pass unchanged. The copy stops at
// the limit or a NUL, and a null name gives empty text.
std::string upper_name(const char* name, size_t limit)
{
    std::string out;
    for (size_t i = 0; name && i < limit && name[i]; ++i) {
        char c = name[i];
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    return out;
}

OpenIndex::~OpenIndex()
{
    // A file value of 0 means nothing was opened, so there is nothing to close.
    if (file)
        cardfile::io::close(file);
}

// Numbers at or past the card count give none, as does a short read. The entry is read at the
// layout's entries offset plus number times entry size.
std::optional<std::vector<uint8_t>> OpenIndex::entry(uint32_t number) const
{
    if (number >= entries)
        return std::nullopt;
    std::vector<uint8_t> bytes(layout.entry_size);
    if (!cardfile::io::read_all(file, layout.entries_offset() + number * layout.entry_size, bytes))
        return std::nullopt;
    return bytes;
}

std::unique_ptr<OpenIndex> open_selected_index(cardfile::HandleView& h)
{
    // The handle's selected index is 1-based, and 0 means none is selected. It must also fall
    // within the descriptors read.
    uint16_t selected = cardfile::get_u16(h.bytes(), cardfile::kHandleSelectedIndex);
    auto descriptors = read_descriptors(h);
    if (selected == 0 || !descriptors || selected > descriptors->size())
        return nullptr;
    const std::string& name = (*descriptors)[selected - 1].name;
    // The name comes from the file's own table, so it is checked before it is joined to the
    // directory and opened.
    if (!cardfile::index_name_is_safe(name))
        return nullptr;
    auto opened = cardfile::io::open_shared(index_path(h, name));
    if (!opened)
        return nullptr;
    auto index = std::make_unique<OpenIndex>();
    index->file = *opened;
    uint8_t header[cardfile::kIndexHeaderSize];
    if (!cardfile::io::read_all(index->file, 0, header) || cardfile::get_u16(header, 0) != cardfile::kIndexMark)
        return nullptr;
    uint16_t count = cardfile::get_u16(header, cardfile::kIndexKeyCountField);
    std::vector<uint8_t> fields(size_t { count } * cardfile::kKeyFieldSize);
    if (!cardfile::io::read_all(index->file, cardfile::kIndexHeaderSize, fields))
        return nullptr;
    auto layout = cardfile::parse_index_header(header, fields);
    if (!layout)
        return nullptr;
    index->layout = *layout;
    // The number of entries is taken to be the handle's card count, not read from the index file.
    index->entries = h.card_count();
    return index;
}

IndexPlace& index_place()
{
    // A function-local static, made on first use and shared by every routine in the library, so a
    // place remembered by one call is seen by the next.
    static IndexPlace place;
    return place;
}

} // namespace baslib
