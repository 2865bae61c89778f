// Making, selecting and removing a cardfile's index files. An index is built by the sort engine into a
// new file; its descriptor joins the table area as one journalled change, so a failed index leaves
// neither a file nor a descriptor.
#include "routines/std/baslib.h"
#include "routines/std/cardfile_maintenance.h"
#include "routines/std/index_files.h"
#include "routines/std/library_frame.h"
#include "routines/std/progress_display.h"
#include "routines/std/sort_engine.h"

#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/tavlib.h"

#include <cstring>

using namespace baslib;

namespace {

namespace idx {
// Builds, selects and removes named index files for an open cardfile handle. Each exported routine
// holds the whole-cardfile lock through a WholeLock for its full run. INDEX_A_CARDFILE checks the
// handle and name and turns the key list into sort keys. make_index then creates the file, has
// build_index write a header and the sorted entries, and has add_descriptor append a descriptor
// under a ChangeJournal; if the status is anything but kMade, the file it created is removed.
// SELECT_INDEX stores a 1-based descriptor number in the handle, and REMOVE_INDEX shifts later
// descriptors down, commits, deletes the file and renumbers the selection.
constexpr uint8_t kMade = 1;
constexpr uint8_t kDescriptorNotWritten = 4;
constexpr uint8_t kBadHandle = 5;
constexpr uint8_t kNotLockable = 6;
constexpr uint8_t kEqualKeys = 8;
constexpr uint8_t kNotCreated = 9;
constexpr uint8_t kExists = 10;
} // namespace idx

// Index names are file names of at most 12 characters.
constexpr size_t kIndexNameCharacters = 12;

// Holds the whole-cardfile lock for the life of a routine.
class WholeLock {
public:
    // The lock counts as held only when LOCK_CARDFILE_HANDLE returns nonzero, and only then does
    // the destructor unlock, so every early return in the routines below gives a held lock back.
    explicit WholeLock(void* handle) : m_handle(handle), m_held(LOCK_CARDFILE_HANDLE(handle, 2) != 0) { }
    ~WholeLock()
    {
        if (m_held)
            UNLOCK_CARDFILE_HANDLE(m_handle, 2);
    }
    bool held() const { return m_held; }

private:
    void* m_handle;
    bool m_held;
};

// Lays out the header: the fixed fields, then one key-field record per sort key at
// kIndexHeaderSize + i * kKeyFieldSize. The vector is sized by index_entries_offset, so entries
// written at header.size() follow the last record.
std::vector<uint8_t> index_header(const sorting::SortKeys& keys, uint16_t options)
{
    std::vector<uint8_t> bytes(cardfile::index_entries_offset(static_cast<uint16_t>(keys.fields.size())));
    std::span<uint8_t> b(bytes);
    cardfile::put_u16(b, cardfile::kIndexMarkField, cardfile::kIndexMark);
    cardfile::put_u16(b, cardfile::kIndexOptionsField, options);
    cardfile::put_u16(b, cardfile::kIndexKeyCountField, static_cast<uint16_t>(keys.fields.size()));
    cardfile::put_u16(b, cardfile::kIndexEntrySizeField, static_cast<uint16_t>(keys.entry_size()));
    for (size_t i = 0; i < keys.fields.size(); ++i) {
        const auto& f = keys.fields[i];
        auto d = b.subspan(cardfile::kIndexHeaderSize + i * cardfile::kKeyFieldSize, cardfile::kKeyFieldSize);
        d[cardfile::kKeyFieldType] = f.type;
        d[cardfile::kKeyFieldObjectFlags] = f.object_flags;
        cardfile::put_u16(d, cardfile::kKeyFieldObjectOptions, f.object_options);
        cardfile::put_u16(d, cardfile::kKeyFieldWidth, f.width);
        cardfile::put_u16(d, cardfile::kKeyFieldVariable, f.variable);
        cardfile::put_u16(d, cardfile::kKeyFieldEntryOffset, f.entry_offset);
    }
    return bytes;
}

// Writes the index's entries after its header, a block at a time.
uint8_t build_index(cardfile::HandleView& h, HFILE file, const sorting::SortKeys& keys, uint16_t options,
    const std::string& work, HWND window)
{
    auto header = index_header(keys, options);
    if (!cardfile::io::write_all(file, 0, header))
        return sorting::kShortWrite;
    sorting::SortOrder order;
    // kIndexDescending reverses the order, and unless kIndexEqualKeys is set the sort refuses two
    // cards with the same key.
    order.descending = options & cardfile::kIndexDescending;
    order.refuse_equal = !(options & cardfile::kIndexEqualKeys);
    uint32_t at = static_cast<uint32_t>(header.size());
    std::vector<uint8_t> pending;
    // Writes the pending entries at the running offset and advances it by their size even when the
    // write failed; only the return value reports the failure.
    auto flush = [&] {
        bool ok = cardfile::io::write_all(file, at, pending);
        at += static_cast<uint32_t>(pending.size());
        pending.clear();
        return ok;
    };
    auto sink = [&](std::span<const uint8_t> entry) {
        pending.insert(pending.end(), entry.begin(), entry.end());
        // Entries are gathered until there are at least 60000 bytes before each write; a failed
        // write stops the sort with kNotCreated.
        if (pending.size() >= 60000 && !flush())
            return idx::kNotCreated;
        return sorting::kDone;
    };
    ProgressDisplay display(window, "Making the Index", h.card_count(), 2 * h.card_count());
    auto progress = [&](uint32_t done, uint32_t) { display.show(done); };
    uint8_t status = sorting::sort_cards(h, keys, order, work, sink, progress);
    // The last partial block is written only when the sort finished, and the sort's equal-keys
    // result becomes this file's kEqualKeys.
    if (status == sorting::kDone && !flush())
        status = idx::kNotCreated;
    return status == sorting::kEqualKeys ? idx::kEqualKeys : status;
}

// Appends the descriptor to the table area and writes the header, as one change.
uint8_t add_descriptor(cardfile::HandleView& h, size_t count, uint16_t options, const std::string& name)
{
    // Constructed before any write so that the descriptor, the count and the table info belong to
    // one change; kMade is returned only after the commit.
    cardfile::ChangeJournal journal(h);
    // The table area begins after the password block with a count word, then fixed-size
    // descriptors. With two indexes already, the new descriptor goes at at + kIndexCountSize + 2 *
    // kIndexDescriptorSize and the count becomes 3.
    uint32_t at = password_block_offset(h) + cardfile::kPasswordBlockSize;
    // Zero-filled, so a name shorter than the field is padded with zeros.
    uint8_t descriptor[cardfile::kIndexDescriptorSize] = {};
    cardfile::put_u16(descriptor, cardfile::kIndexDescriptorOptions, options & 3);
    std::memcpy(descriptor + cardfile::kIndexDescriptorName, name.data(), name.size());
    uint8_t count_word[2];
    cardfile::put_u16(count_word, 0, static_cast<uint16_t>(count + 1));
    // The descriptor is written before the count, and a failed descriptor write skips the count
    // write.
    if (!cardfile::io::write_all(h.table_file(),
            at + cardfile::kIndexCountSize + uint32_t(count) * cardfile::kIndexDescriptorSize, descriptor)
        || !cardfile::io::write_all(h.table_file(), at, count_word))
        return idx::kDescriptorNotWritten;
    h.set_flags(h.flags() | cardfile::kFlagIndexes);
    CARDFILE_WRITE_TABLE_INFO(h.bytes().data());
    if (!journal.commit().ok())
        return idx::kDescriptorNotWritten;
    return idx::kMade;
}

// A name that already has a descriptor is opened with Create::NewOnly, so an existing file gives
// kExists; a new name replaces any file under it and is the only case that gets a descriptor.
uint8_t make_index(
    cardfile::HandleView& h, const sorting::SortKeys& keys, uint16_t options, const std::string& name, HWND window)
{
    auto descriptors = read_descriptors(h);
    if (!descriptors)
        return idx::kDescriptorNotWritten;
    uint16_t existing = descriptor_number(*descriptors, name);
    std::string path = index_path(h, name);
    auto created = cardfile::io::create(path, existing ? cardfile::io::Create::NewOnly : cardfile::io::Create::Replace);
    if (!created)
        return existing ? idx::kExists : idx::kNotCreated;
    // The sort's work file gets a unique ~IX*.TMP name in the index directory; an empty result
    // means the index is not made.
    std::string work = unique_file_name(std::string(cardfile::index_directory(h.companion_path())), "~IX", ".TMP");
    uint8_t status = work.empty() ? idx::kNotCreated : build_index(h, *created, keys, options, work, window);
    if (status == idx::kMade && !existing)
        status = add_descriptor(h, descriptors->size(), options, name);
    // The file is closed before it can be removed.
    cardfile::io::close(*created);
    if (status != idx::kMade)
        (void)cardfile::io::remove(path);
    return status;
}

} // namespace

extern "C" {

void INDEX_A_CARDFILE(void* handle, uint16_t type_word, uint16_t capacity, void* key_list, int16_t options, char* name,
    uint8_t* status, HWND window)
{
    // Waiting messages are served before the long work begins.
    drain_message_queue();
    if (handle == nullptr || CHECK_CARDFILE_HANDLE(handle, 3) != 0) {
        store_status(status, idx::kBadHandle);
        return;
    }
    cardfile::HandleView h(handle);
    WholeLock lock(handle);
    if (!lock.held()) {
        store_status(status, idx::kNotLockable);
        return;
    }
    // The name is uppercased up to 256 bytes and written back into the caller's buffer, then cut
    // to 12 characters. An empty name, or one index_name_is_safe rejects such as ..\OUT.IDX, gives
    // kNotCreated.
    std::string upper = upper_name(name, bounded_length(name, 256));
    if (name)
        std::memcpy(name, upper.data(), upper.size());
    upper = upper.substr(0, kIndexNameCharacters);
    auto design = cardfile::record_design(h);
    if (!design || upper.empty() || !cardfile::index_name_is_safe(upper)) {
        store_status(status, idx::kNotCreated);
        return;
    }
    sorting::SortKeys keys;
    // key_fields matches the listed names against the record design; any result but kDone, such as
    // 7 for an unknown field, is stored as it stands.
    uint8_t result
        = sorting::key_fields(*design, tav::resolve_list(type_word, capacity, key_list, tav::CellUse::Read), &keys);
    if (result == sorting::kDone)
        result = make_index(h, keys, static_cast<uint16_t>(options & 3), upper, window);
    store_status(status, result);
}

void SELECT_INDEX(void* handle, const char* name, uint8_t* status, HWND)
{
    // This routine and REMOVE_INDEX store 2 for a bad handle, an unheld lock or a failed change, 3
    // for a name with no descriptor and 1 for success.
    if (handle == nullptr || CHECK_CARDFILE_HANDLE(handle, 0) != 0) {
        store_status(status, 2);
        return;
    }
    cardfile::HandleView h(handle);
    WholeLock lock(handle);
    if (!lock.held()) {
        store_status(status, 2);
        return;
    }
    auto descriptors = read_descriptors(h);
    // The name is uppercased before lookup, so b.idx finds B.IDX; unreadable descriptors also give
    // number 0.
    uint16_t number = descriptors ? descriptor_number(*descriptors, upper_name(name, 256)) : 0;
    if (number == 0) {
        store_status(status, 3);
        return;
    }
    // Descriptor numbers are 1-based, and 0 in this field means nothing is selected.
    cardfile::put_u16(h.bytes(), cardfile::kHandleSelectedIndex, number);
    store_status(status, 1);
}

void REMOVE_INDEX(void* handle, const char* name, uint8_t* status, HWND)
{
    if (handle == nullptr || CHECK_CARDFILE_HANDLE(handle, 0) != 0) {
        store_status(status, 2);
        return;
    }
    cardfile::HandleView h(handle);
    WholeLock lock(handle);
    if (!lock.held()) {
        store_status(status, 2);
        return;
    }
    auto descriptors = read_descriptors(h);
    std::string upper = upper_name(name, 256);
    uint16_t number = descriptors ? descriptor_number(*descriptors, upper) : 0;
    if (number == 0) {
        store_status(status, 3);
        return;
    }
    uint32_t at = password_block_offset(h) + cardfile::kPasswordBlockSize;
    // first is the removed descriptor's slot and following is the size of the descriptors after
    // it: removing number 1 of 3 moves 2 descriptors one slot down over it.
    uint32_t first = at + cardfile::kIndexCountSize + (number - 1u) * cardfile::kIndexDescriptorSize;
    uint32_t following = static_cast<uint32_t>(descriptors->size() - number) * cardfile::kIndexDescriptorSize;
    std::vector<uint8_t> moved(following);
    cardfile::ChangeJournal journal(h);
    bool ok = cardfile::io::read_all(h.table_file(), first + cardfile::kIndexDescriptorSize, moved)
        && cardfile::io::write_all(h.table_file(), first, moved);
    uint8_t count_word[2];
    cardfile::put_u16(count_word, 0, static_cast<uint16_t>(descriptors->size() - 1));
    // The count drops by one; the last slot's old bytes stay beyond it.
    ok = ok && cardfile::io::write_all(h.table_file(), at, count_word);
    // Only removing the last index clears kFlagIndexes and rewrites the table info.
    if (ok && descriptors->size() == 1) {
        h.set_flags(h.flags() & ~cardfile::kFlagIndexes);
        CARDFILE_WRITE_TABLE_INFO(handle);
    }
    if (!ok || !journal.commit().ok()) {
        store_status(status, 2);
        return;
    }
    // The handle's own open index files let go first, the removed one among them.
    cardfile::close_index_files(h.table_file());
    // The file is deleted only after the commit, and only for a name index_name_is_safe accepts.
    if (cardfile::index_name_is_safe(upper))
        (void)cardfile::io::remove(index_path(h, upper));
    // Later descriptors moved one slot down, so the selection follows them: with B selected as 2,
    // removing 1 leaves it 1. Removing the selected index clears it to 0.
    uint16_t selected = cardfile::get_u16(h.bytes(), cardfile::kHandleSelectedIndex);
    if (selected == number)
        selected = 0;
    else if (selected > number)
        --selected;
    cardfile::put_u16(h.bytes(), cardfile::kHandleSelectedIndex, selected);
    store_status(status, 1);
}

} // extern "C"
