// Card records and their stored lists: writing the program's card into the cardfile and reading a card
// back, in mapped mode through the stored design.
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/file_bytes.h"

#include "platform/kernel/segments.h"
#include "runtime/cards/card_copy.h"
#include "runtime/cards/card_records.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/values/lists.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace cardfile {

namespace {

// The block of a detached list with the bytes that may be read from it.
std::span<uint8_t> block_of_cell(std::span<const uint8_t> cell)
{
    FarPtr far = make_far(get_u16(cell, cards::list_cell::kBlock + 2), get_u16(cell, cards::list_cell::kBlock));
    auto* p = static_cast<uint8_t*>(kernel::near_of(far));
    if (!p)
        return {};
    return { p, kernel::bytes_after(far) };
}

// The detached lists of a card design: each object with its cell in the data area.
struct DetachedList {
    cards::ObjectRecord object;
    std::span<uint8_t> cell;
};

std::vector<DetachedList> detached_lists(const cards::CardDesign& design)
{
    std::vector<DetachedList> lists;
    for (const cards::ObjectRecord& o : design.objects()) {
        if (!o.has_variable() || !o.is_detached_list())
            continue;
        auto cell = design.data_at(o.variable_offset(), cards::kListCellSize);
        if (!cell.empty())
            lists.push_back({ o, cell });
    }
    return lists;
}

// The mapped variables of a stored design (its object records carry the name mapping).
struct MappedPair {
    cards::ObjectRecord stored;
    uint16_t program_object;
    uint16_t program_variable;
    uint16_t bytes;
};

std::vector<MappedPair> mapped_pairs(const cards::CardDesign& stored)
{
    std::vector<MappedPair> pairs;
    for (const cards::ObjectRecord& o : stored.objects()) {
        auto rec = o.span();
        uint16_t bytes = get_u16(rec, cards::design::object::kMapBytes);
        if (bytes == 0)
            continue;
        pairs.push_back({ o, get_u16(rec, cards::design::object::kMapObject),
            get_u16(rec, cards::design::object::kMapVariable), bytes });
    }
    return pairs;
}

enum class Direction : uint8_t { ProgramToStored, StoredToProgram };

// Copies the mapped variables between the program's card and the stored design's copy.
void copy_mapped(const cards::CardDesign& stored, const cards::CardDesign& program, Direction direction)
{
    for (const MappedPair& pair : mapped_pairs(stored)) {
        auto program_object = program.object_at_offset(pair.program_object);
        if (!program_object)
            continue;
        auto stored_var = stored.data_at(pair.stored.variable_offset(), pair.bytes);
        auto program_var = program.data_at(pair.program_variable, pair.bytes);
        if (stored_var.empty() || program_var.empty())
            continue;
        if (pair.stored.is_detached_list()) {
            if (direction == Direction::ProgramToStored)
                tav::copy_detached_list(pair.stored,
                    stored.data_at(pair.stored.variable_offset(), cards::kListCellSize),
                    program.data_at(pair.program_variable, cards::kListCellSize), stored.base());
            else
                tav::copy_detached_list(*program_object, program.data_at(pair.program_variable, cards::kListCellSize),
                    stored.data_at(pair.stored.variable_offset(), cards::kListCellSize), program.base());
        } else if (direction == Direction::ProgramToStored) {
            std::copy(program_var.begin(), program_var.end(), stored_var.begin());
        } else {
            std::copy(stored_var.begin(), stored_var.end(), program_var.begin());
        }
    }
}

// Saves one detached list into a stored-list entry and puts the entry's number into its cell.
tav::Status save_list(HandleView& h, const DetachedList& list, Rewrite kind)
{
    using tav::Operation;
    using tav::Status;
    std::span<uint8_t> block = block_of_cell(list.cell);
    uint16_t used = block.size() >= kListHeaderSize ? get_u16(block, cards::list_header::kUsedBytes) : 0;
    if (block.size() < kListHeaderSize || used == 0) {
        put_u32(list.cell, cards::list_cell::kStoredList, 0);
        return {};
    }
    uint32_t length = std::min<uint32_t>(stored_list_length(used), static_cast<uint32_t>(block.size()));
    auto bytes = block.first(length);

    TableCounts counts = h.counts();
    uint32_t number = get_u32(list.cell, cards::list_cell::kStoredList);
    if (kind == Rewrite::Replace && number >= 1 && number <= counts.lists) {
        std::array<uint8_t, kListEntrySize> entry {};
        uint32_t at = list_entry_offset(counts, number);
        if (io::read_all(h.table_file(), at, entry) && get_u32(entry, kListEntryRoom) >= length) {
            // A stored list is written over only where the record area holds it.
            if (!inside_record_area(h, get_u32(entry, kListEntryOffset), length))
                return Status::damaged(Operation::CheckCompanion);
            if (!io::write_all(h.file(), get_u32(entry, kListEntryOffset), bytes))
                return Status::last_dos(Operation::WriteFile, nullptr);
            put_u32(entry, kListEntryLength, length);
            if (!io::write_all(h.table_file(), at, entry))
                return Status::last_dos(Operation::WriteFile, nullptr);
            return {};
        }
    }

    // A new entry at the end of the stored-list entries; the list goes where the table area starts.
    uint32_t offset = h.table_offset();
    if (!io::write_all(h.file(), offset, bytes))
        return Status::last_dos(Operation::WriteFile, nullptr);
    auto end = companion_end(h);
    if (!end)
        return Status::last_dos(Operation::ReadFile, nullptr);
    std::array<uint8_t, kListEntrySize> entry {};
    put_u32(entry, kListEntryOffset, offset);
    put_u32(entry, kListEntryRoom, length);
    put_u32(entry, kListEntryLength, length);
    TRY_STATUS(status_of(insert_bytes(h.table_file(), password_block_offset(counts), entry, *end)));
    h.set_table_offset(offset + length);
    h.set_list_count(counts.lists + 1);
    put_u32(list.cell, cards::list_cell::kStoredList, counts.lists + 1);
    return {};
}

// Loads a detached list from the stored-list entry its cell names (the number read with the record).
void load_list(HandleView& h, const DetachedList& list)
{
    uint32_t number = get_u32(list.cell, cards::list_cell::kStoredList);
    std::span<uint8_t> block = block_of_cell(list.cell);
    TableCounts counts = h.counts();
    std::array<uint8_t, kListEntrySize> entry {};
    bool have_entry = number >= 1 && number <= counts.lists
        && io::read_all(h.table_file(), list_entry_offset(counts, number), entry);
    if (!have_entry) {
        // An empty list (or an entry the table does not hold): the header and first data word are
        // cleared, the capacity word kept.
        constexpr uint32_t kHeaderAndFirstWord = kListHeaderSize + 2;
        if (block.size() >= kHeaderAndFirstWord) {
            uint16_t capacity = get_u16(block, cards::list_header::kCapacity);
            std::fill_n(block.begin(), kHeaderAndFirstWord, 0);
            put_u16(block, cards::list_header::kCapacity, capacity);
        }
        return;
    }
    if (block.empty()) {
        uint8_t* p
            = tav::detached_list_block(list.cell.data(), list.object.kind(), cards::list_capacity_word(list.object));
        if (!p)
            return;
        block = block_of_cell(list.cell);
    }
    uint32_t room
        = std::min<uint32_t>(kListHeaderSize + cards::list_data_room(list.object), static_cast<uint32_t>(block.size()));
    uint32_t n = std::min(get_u32(entry, kListEntryLength), room);
    auto got = io::read_at(h.file(), get_u32(entry, kListEntryOffset), block.first(n));
    // What a short read left behind must not pass for list data.
    uint32_t read = got ? *got : 0;
    if (read < n)
        std::fill(block.begin() + read, block.begin() + n, 0);
}

// Reads a record into a design's data area. The flags and block pointers of detached-list cells stay
// as they were in memory; only their stored-list numbers come from the record.
bool read_record_bytes(HandleView& h, uint32_t offset, const cards::CardDesign& design)
{
    auto area = design.data_area();
    uint32_t length = record_length(design);
    if (area.size() < length)
        return false;
    auto lists = detached_lists(design);
    // The cell's flags and block pointer: the bytes before its stored-list number.
    constexpr size_t kKept = cards::list_cell::kStoredList;
    std::vector<std::array<uint8_t, kKept>> cells(lists.size());
    for (size_t i = 0; i < lists.size(); ++i)
        std::copy_n(lists[i].cell.begin(), kKept, cells[i].begin());
    bool ok = io::read_all(h.file(), offset, area.first(length));
    for (size_t i = 0; i < lists.size(); ++i)
        std::copy_n(cells[i].begin(), kKept, lists[i].cell.begin());
    if (!ok)
        return false;
    for (const DetachedList& list : lists)
        load_list(h, list);
    // FIXME: load the embedded objects of text lists whose objects allow them, once embedded objects
    // are stored in cardfiles.
    return true;
}

} // namespace

std::optional<cards::CardDesign> record_design(const HandleView& h)
{
    FarPtr far = h.has(kUserMapped) ? h.program_card() : h.design();
    return cards::CardDesign::of(kernel::near_of(far));
}

std::optional<cards::CardDesign> program_design(const HandleView& h)
{
    return cards::CardDesign::of(kernel::near_of(h.design()));
}

uint32_t stored_lists_length(const HandleView& h)
{
    auto design = record_design(h);
    if (!design)
        return 0;
    uint32_t total = 0;
    for (const DetachedList& list : detached_lists(*design)) {
        // An empty list is not stored (save_list() clears its cell).
        std::span<uint8_t> block = block_of_cell(list.cell);
        uint16_t used = block.size() >= kListHeaderSize ? get_u16(block, cards::list_header::kUsedBytes) : 0;
        if (used > 0)
            total += stored_list_length(used);
    }
    return total;
}

uint32_t record_length(const cards::CardDesign& design)
{
    return design.total_size() > design.data_offset() ? design.total_size() - design.data_offset() : 0u;
}

std::optional<uint32_t> read_record_offset(HandleView& h, uint32_t position)
{
    std::array<uint8_t, 4> bytes {};
    if (!io::read_all(h.table_file(), card_entry_offset(position), bytes))
        return std::nullopt;
    uint32_t offset = get_u32(bytes, 0);
    return offset == kSentinel ? h.table_offset() : offset;
}

std::optional<uint32_t> companion_end(HandleView& h)
{
    TableCounts counts = h.counts();
    uint32_t end = table_size(counts);
    if (!h.has(kFlagIndexes))
        return end;
    std::array<uint8_t, 2> ni {};
    if (!io::read_all(h.table_file(), index_count_offset(counts), ni))
        return std::nullopt;
    return end + kIndexCountSize + kIndexDescriptorSize * get_u16(ni, 0);
}

tav::Status write_card_record(HandleView& h, uint32_t offset, Rewrite kind)
{
    using tav::Operation;
    using tav::Status;
    auto design = record_design(h);
    if (!design)
        return Status::damaged(Operation::CheckDesign);
    if (h.has(kUserMapped)) {
        auto program = program_design(h);
        if (!program)
            return Status::damaged(Operation::CheckDesign);
        if (kind == Rewrite::Replace) {
            if (!read_record_bytes(h, offset, *design))
                return Status::last_dos(Operation::ReadFile, nullptr);
        } else {
            tav::clear_card(*design);
        }
        copy_mapped(*design, *program, Direction::ProgramToStored);
    }
    for (const DetachedList& list : detached_lists(*design))
        TRY_STATUS(save_list(h, list, kind));
    // The lists may have moved the table offset; an added record goes after them.
    if (kind == Rewrite::Add)
        offset = h.table_offset();
    uint32_t length = record_length(*design);
    if (design->data_area().size() < length)
        return Status::damaged(Operation::CheckDesign);
    if (!io::write_all(h.file(), offset, design->data_area().first(length)))
        return Status::last_dos(Operation::WriteFile, nullptr);
    return {};
}

uint8_t read_card_record(HandleView& h, uint32_t offset)
{
    auto design = record_design(h);
    if (!design)
        return card_status::kOtherFailure;
    if (!read_record_bytes(h, offset, *design))
        return card_status::kOtherFailure;
    if (h.has(kUserMapped)) {
        auto program = program_design(h);
        if (!program)
            return card_status::kOtherFailure;
        copy_mapped(*design, *program, Direction::StoredToProgram);
    }
    return card_status::kDone;
}

} // namespace cardfile
