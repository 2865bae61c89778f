// COMPACT_A_CARDFILE: copies every card into a fresh cardfile and puts it in the old one's place, so
// that dead bytes, stored lists no card uses and pictures no card shows disappear. The old cardfile is
// not touched until the new one is whole and closed; the switch is one rename over the old name, so a
// compaction stopped at any point leaves either the old cardfile or the new one, each whole.
#include "routines/std/baslib.h"
#include "routines/std/cardfile_maintenance.h"
#include "routines/std/index_files.h"
#include "routines/std/library_frame.h"
#include "routines/std/progress_display.h"
#include "routines/std/record_scan.h"
#include "routines/std/stored_regions.h"

#include "platform/kernel/dos_file_api.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/segments.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/designs/design_reader.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"
#include "runtime/values/lists.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <vector>

using namespace baslib;

namespace {

namespace cs {
constexpr uint8_t kCompacted = 1;
constexpr uint8_t kNotReopened = 3;
constexpr uint8_t kOldNotClosed = 4;
constexpr uint8_t kNotLockable = 5;
constexpr uint8_t kOtherUsers = 6;
constexpr uint8_t kNoTemporary = 7;
constexpr uint8_t kBadHandle = 8;
constexpr uint8_t kCardUnreadable = 9;
constexpr uint8_t kNoMemory = 10;
constexpr uint8_t kCardNotWritten = 11;
} // namespace cs

// Cards copied between two looks at the message queue.
constexpr uint32_t kCardsBetweenDrains = 256;
// Records written to the new cardfile in one piece.
constexpr size_t kRunBytes = 256 * 1024;

// The new cardfile, open in a handle of its own while the cards are copied.
struct NewCardfile {
    void* handle = nullptr;
    std::string path;
    bool open = false;

    ~NewCardfile() { discard(); }
    uint8_t close()
    {
        uint8_t status = 1;
        if (open)
            CLOSE_CARDFILE(handle, &status);
        open = false;
        return status;
    }
    // Closes and deletes the new cardfile after a failure.
    void discard()
    {
        if (!handle)
            return;
        close();
        if (!path.empty())
            (void)cardfile::io::remove(path);
        TAVDEALLOC(handle);
        handle = nullptr;
    }
    void keep()
    {
        if (handle)
            TAVDEALLOC(handle);
        handle = nullptr;
    }
};

// What has been copied into the new cardfile so far: picture numbers (old number - 1 → new number,
// 0 while not copied) and embedded objects' stored regions (old entry number → new one).
struct Translation {
    std::vector<uint32_t> pictures;
    std::map<uint32_t, uint32_t> regions;
};

// Copies picture `number` of the old cardfile into the new one the first time a card shows it.
uint32_t translate_picture(void* old_handle, NewCardfile& fresh, std::vector<uint32_t>& table, uint32_t number)
{
    if (number == 0 || number > table.size())
        return 0;
    if (table[number - 1] != 0)
        return table[number - 1];
    uint32_t at = GET_CARDFILE_IMAGE_FPTR(old_handle, number);
    cardfile::HandleView old(old_handle);
    // The block's length counts its own four bytes; the picture's bytes follow them.
    constexpr uint32_t kLengthWord = pictures::kBlockLengthSize;
    uint8_t length_bytes[kLengthWord];
    if (at == 0 || !cardfile::io::read_all(old.file(), at, length_bytes))
        return 0;
    uint32_t length = cardfile::get_u32(length_bytes, 0);
    if (length < kLengthWord || _llseek(old.file(), static_cast<int32_t>(at + kLengthWord), 0) < 0)
        return 0;
    table[number - 1] = ADD_CARDFILE_IMAGE(fresh.handle, old.file(), length - kLengthWord);
    return table[number - 1];
}

// Copies an embedded object's storage into the new cardfile the first time it is met; its new entry
// number, or 0 when it had none or it could not be read.
uint32_t translate_region(void* old_handle, NewCardfile& fresh, Translation& t, uint32_t number)
{
    if (number == 0)
        return 0;
    if (auto known = t.regions.find(number); known != t.regions.end())
        return known->second;
    cardfile::HandleView old(old_handle), to(fresh.handle);
    std::vector<uint8_t> region = read_stored_region(old, number);
    uint32_t copied = region.empty() ? 0 : add_stored_region(to, region);
    t.regions[number] = copied;
    return copied;
}

// The embedded objects of a text list's text: each 34-byte record names the stored-list entry of its
// storage at record offset 29, which is translated to the entry of the copy. Tab marks are skipped.
void translate_objects(std::span<uint8_t> list, void* old_handle, NewCardfile& fresh, Translation& t)
{
    namespace lf = tav::list_format;
    if (list.size() < lf::kHeaderSize)
        return;
    uint32_t used
        = std::min<uint32_t>(cardfile::get_u16(list, lf::kUsedBytes), uint32_t(list.size() - lf::kHeaderSize));
    std::span<uint8_t> text = list.subspan(lf::kHeaderSize, used);
    constexpr uint32_t kEntryAt = 29;
    for (uint32_t i = 0; i < text.size();) {
        if (text[i] == lf::kTabMark) {
            i += lf::kTabMarkSize;
        } else if (text[i] == lf::kObjectMark && i + lf::kObjectRecordSize <= text.size()
            && text[i + lf::kObjectRecordSize - 1] == lf::kObjectMark) {
            auto entry = text.subspan(i + kEntryAt, 4);
            cardfile::put_u32(entry, 0, translate_region(old_handle, fresh, t, cardfile::get_u32(entry, 0)));
            i += lf::kObjectRecordSize;
        } else {
            ++i;
        }
    }
}

// The pictures the card design itself shows from the old cardfile go into the new one first, and the
// new cardfile's stored design names them by their new numbers. The stored designs are read and
// patched in the files: the design in memory may name its pictures otherwise.
bool copy_design_pictures(void* old_handle, const cards::CardDesign& design, NewCardfile& fresh, Translation& t)
{
    namespace pf = pictures;
    constexpr uint32_t kNumber = cards::design::display::kPictureNumber;
    constexpr uint32_t kImage = cards::design::display::kImage;
    cardfile::HandleView old(old_handle), to(fresh.handle);
    for (const cards::DisplayEntry& e : design.display_entries()) {
        if (e.type() == cards::design::kDisplayText || e.length() < kImage + pf::kDescriptorSize)
            continue;
        uint32_t at = cardfile::kDesignOffset + e.design_offset();
        std::vector<uint8_t> stored(kImage + pf::kSourceLengthField + 2);
        if (!cardfile::io::read_all(old.file(), at, stored) || stored[0] != e.type())
            continue;
        const uint8_t* d = stored.data() + kImage;
        if (d[pf::kSourceKind] != pf::kSourceCardfile
            || cardfile::get_u16({ d + pf::kSourceLengthField, 2 }, 0) != pf::kInCardfile)
            continue;
        uint32_t old_number = cardfile::get_u32(stored, kNumber);
        if (old_number == 0 || old_number > t.pictures.size())
            continue; // names no picture of the cardfile: left as it is
        uint32_t number = translate_picture(old_handle, fresh, t.pictures, old_number);
        if (number == 0)
            return false;
        cardfile::put_u32(stored, kNumber, number);
        auto patch = std::span<const uint8_t>(stored).subspan(kNumber);
        if (!cardfile::io::write_all(to.file(), at + kNumber, patch))
            return false;
    }
    return true;
}

// What a record holds that compaction translates: pictures, detached lists (stored anew) and the
// embedded objects of text lists, by where they lie in the record.
struct RecordItem {
    enum class Kind : uint8_t { Picture, DetachedList, InlineObjects } kind;
    uint32_t offset = 0;
    uint32_t width = 0;
    uint32_t room = 0;    // a detached list's header and data bytes
    bool objects = false; // a text list that may hold embedded objects
};

std::vector<RecordItem> record_items(const cards::CardDesign& design)
{
    std::vector<RecordItem> items;
    auto objects = design.objects();
    for (size_t i = 1; i < objects.size(); ++i) {
        const auto& o = objects[i];
        auto v = design.variable(o);
        uint32_t offset = static_cast<uint32_t>(v.data() - design.data_area().data());
        bool objects_in_text
            = o.is_list() && o.kind() == cards::design::kText && (o.options() & cards::design::kEmbeddedObjects);
        uint32_t room = tav::list_format::kHeaderSize + cards::list_data_room(o);
        if (o.is_detached_list() && v.size() >= tav::list_format::kCellSize)
            items.push_back(
                { RecordItem::Kind::DetachedList, offset, tav::list_format::kCellSize, room, objects_in_text });
        else if (objects_in_text)
            items.push_back({ RecordItem::Kind::InlineObjects, offset, static_cast<uint32_t>(v.size()), 0, true });
        else if (o.kind() == cards::design::kPicture && !o.is_list() && v.size() >= 4)
            items.push_back({ RecordItem::Kind::Picture, offset, 4, 0, false });
    }
    return items;
}

// Records go to the new cardfile's end a run at a time; anything else written there (a picture, a
// stored list) first puts out the records waiting.
class RecordRun {
public:
    explicit RecordRun(cardfile::HandleView& to) : m_to(to) { }
    // Where the record will lie.
    uint32_t append(std::span<const uint8_t> record)
    {
        if (m_bytes.empty())
            m_at = m_to.table_offset();
        uint32_t offset = m_at + static_cast<uint32_t>(m_bytes.size());
        m_bytes.insert(m_bytes.end(), record.begin(), record.end());
        return offset;
    }
    bool flush()
    {
        if (m_bytes.empty())
            return true;
        if (!cardfile::io::write_all(m_to.file(), m_at, m_bytes))
            return false;
        m_to.set_table_offset(m_at + static_cast<uint32_t>(m_bytes.size()));
        m_bytes.clear();
        return cardfile::write_header(m_to);
    }
    size_t waiting() const { return m_bytes.size(); }

private:
    cardfile::HandleView& m_to;
    uint32_t m_at = 0;
    std::vector<uint8_t> m_bytes;
};

// Translates what one record holds into the new cardfile. False when something could not be written.
bool translate_record(std::span<uint8_t> record, const std::vector<RecordItem>& items, StoredCards& stored,
    void* old_handle, NewCardfile& fresh, Translation& t, RecordRun& run)
{
    cardfile::HandleView to(fresh.handle);
    for (const RecordItem& item : items) {
        if (uint64_t { item.offset } + item.width > record.size())
            continue;
        auto v = record.subspan(item.offset, item.width);
        if (item.kind == RecordItem::Kind::InlineObjects) {
            if (!run.flush())
                return false;
            translate_objects(v, old_handle, fresh, t);
        } else if (item.kind == RecordItem::Kind::Picture) {
            uint32_t number = cardfile::get_u32(v, 0);
            bool first_time = number != 0 && number <= t.pictures.size() && t.pictures[number - 1] == 0;
            if (first_time && !run.flush())
                return false;
            cardfile::put_u32(v, 0, translate_picture(old_handle, fresh, t.pictures, number));
        } else {
            // A detached list is stored anew; a list no entry holds stays without one.
            auto list = stored.stored_list(v, item.room);
            std::vector<uint8_t> copy(list.begin(), list.end());
            uint32_t number = 0;
            if (!copy.empty()) {
                if (!run.flush())
                    return false;
                if (item.objects)
                    translate_objects(copy, old_handle, fresh, t);
                number = add_stored_bytes(to, copy);
                if (number == 0)
                    return false;
            }
            cardfile::put_u32(v, tav::list_format::kCellStoredList, number);
        }
    }
    return true;
}

// Copies every card into the new cardfile: the records read from the record area in bulk, translated
// and written one after another at the new cardfile's end; then the card entries, with their card
// IDs, at once. The new cardfile is nobody else's while this runs.
uint8_t copy_cards(void* handle, const cards::CardDesign& design, NewCardfile& fresh, HWND window)
{
    cardfile::HandleView old(handle), to(fresh.handle);
    Translation t;
    t.pictures.assign(old.picture_count(), 0);
    if (!copy_design_pictures(handle, design, fresh, t))
        return cs::kCardNotWritten;
    auto stored = StoredCards::of(old, cardfile::record_length(design));
    if (!stored)
        return cs::kCardUnreadable;
    auto items = record_items(design);
    uint32_t count = stored->count();
    ProgressDisplay display(window, "Compacting the Cardfile", count, count);
    std::vector<uint8_t> entries(size_t { count } * cardfile::kCardEntrySize);
    std::vector<uint8_t> record;
    RecordRun run(to);
    for (uint32_t p = 0; p < count; ++p) {
        auto entry = stored->entry(p);
        auto bytes = stored->record(p);
        if (entry.empty() || bytes.empty())
            return cs::kCardUnreadable;
        record.assign(bytes.begin(), bytes.end());
        if (!translate_record(record, items, *stored, handle, fresh, t, run))
            return cs::kCardNotWritten;
        uint8_t* e = entries.data() + size_t { p } * cardfile::kCardEntrySize;
        std::memcpy(e, entry.data(), cardfile::kCardEntrySize);
        cardfile::put_u32({ e, cardfile::kCardEntrySize }, cardfile::kCardEntryRecordOffset, run.append(record));
        if (run.waiting() >= kRunBytes && !run.flush())
            return cs::kCardNotWritten;
        if ((p + 1) % kCardsBetweenDrains == 0) {
            display.show(p + 1);
            drain_message_queue();
        }
    }
    if (!run.flush())
        return cs::kCardNotWritten;
    // The card entries come first in the table area, before the picture offsets.
    auto end = cardfile::companion_end(to);
    if (!end || cardfile::insert_bytes(to.table_file(), 0, entries, *end) != cardfile::MoveResult::Ok)
        return cs::kCardNotWritten;
    to.set_card_count(count);
    CARDFILE_WRITE_TABLE_INFO(fresh.handle);
    return cs::kCompacted;
}

// A protected cardfile stays protected: its password block and header flag go into the new cardfile,
// so that no one opens the compacted cardfile without a password.
bool keep_protection(cardfile::HandleView& old, NewCardfile& fresh)
{
    if (!old.has(cardfile::kFlagProtected))
        return true;
    std::array<uint8_t, cardfile::kPasswordBlockSize> block {};
    cardfile::HandleView to(fresh.handle);
    if (!cardfile::io::read_all(old.table_file(), password_block_offset(old), block)
        || !cardfile::io::write_all(to.table_file(), password_block_offset(to), block))
        return false;
    to.set_flags(to.flags() | cardfile::kFlagProtected);
    CARDFILE_WRITE_TABLE_INFO(fresh.handle);
    return true;
}

// The mode word to open the cardfile again as it was: existing file only, mapped and shared as before,
// the design from the file when it came from there.
uint16_t reopen_mode(const cardfile::HandleView& h)
{
    uint16_t mode = h.has(cardfile::kUserOwnDesign) ? 5 : 2;
    if (h.has(cardfile::kUserMapped))
        mode |= 0x0100;
    if (h.has(cardfile::kUserShared))
        mode |= 0x0200;
    return mode;
}

// REQUIRES: the caller holds the whole-cardfile lock; `released` tells whether it was given back here.
uint8_t compact_locked(void* handle, const char* name, const cards::CardDesign& design, bool& released, HWND window)
{
    cardfile::HandleView h(handle);
    NewCardfile fresh;
    std::string directory(cardfile::index_directory(h.companion_path()));
    fresh.path = unique_file_name(directory, "~CP", ".CRD");
    fresh.handle = TAVALLOC(cardfile::kHandleSize);
    if (!fresh.handle)
        return cs::kNoMemory;
    uint8_t status = 0;
    // Mode 4 creates only a file that does not exist; the design's own pictures are not copied.
    OPEN_CARDFILE(0x0404, fresh.handle, fresh.path.c_str(), design.base(), &status);
    if (status != 1)
        return cs::kNoTemporary;
    fresh.open = true;
    uint32_t position = h.position();
    uint8_t copied = copy_cards(handle, design, fresh, window);
    if (copied != cs::kCompacted)
        return copied;
    if (!keep_protection(h, fresh) || fresh.close() != 1)
        return cs::kCardNotWritten;
    bool was_protected = h.has(cardfile::kFlagProtected);
    uint8_t level = h.access_level();

    uint16_t mode = reopen_mode(h);
    void* card = kernel::near_of(cardfile::get_u32(
        h.bytes(), h.has(cardfile::kUserOwnDesign) ? cardfile::kHandleProgramCard : cardfile::kHandleDesign));
    std::string old_path = name;
    UNLOCK_CARDFILE_HANDLE(handle, 2);
    released = true;
    CLOSE_CARDFILE(handle, &status);
    if (status != 1)
        return cs::kOldNotClosed;
    // The switch: one rename over the old name.
    std::string from = cardfile::io::host_path_of(fresh.path), to = cardfile::io::host_path_of(old_path);
    if (from.empty() || to.empty() || kernel::file_system().rename(from, to, kernel::RenameMode::Replace) != 0) {
        fresh.keep();
        return 2;
    }
    fresh.keep();
    // The user proved a level on this handle already: the cardfile opens again at that level without
    // the password dialog.
    auto same_level = [level](std::span<const uint8_t>) -> std::optional<uint8_t> { return level; };
    if (was_protected)
        status = cardfile::open_cardfile(mode, handle, old_path.c_str(), card, same_level);
    else
        OPEN_CARDFILE(mode, handle, old_path.c_str(), card, &status);
    if (status != 1)
        return cs::kNotReopened;
    uint32_t reported = 0;
    GOTO_CARDFILE_CARD(5, handle, position + 1, &reported, &status);
    if (status == 1)
        RETRIEVE_CARD(handle, &status);
    return cs::kCompacted;
}

} // namespace

extern "C" void COMPACT_A_CARDFILE(void* handle, const char* name, uint8_t* status, HWND window)
{
    drain_message_queue();
    if (handle == nullptr || name == nullptr || CHECK_CARDFILE_HANDLE(handle, 3) != 0) {
        store_status(status, cs::kBadHandle);
        return;
    }
    cardfile::HandleView h(handle);
    auto design = cardfile::record_design(h);
    if (!design) {
        store_status(status, cs::kBadHandle);
        return;
    }
    if (!LOCK_CARDFILE_HANDLE(handle, 2)) {
        store_status(status, cs::kNotLockable);
        return;
    }
    if (h.has(cardfile::kUserShared) && h.user_count() > 1) {
        UNLOCK_CARDFILE_HANDLE(handle, 2);
        store_status(status, cs::kOtherUsers);
        return;
    }
    bool released = false;
    uint8_t result = compact_locked(handle, name, *design, released, window);
    if (!released)
        UNLOCK_CARDFILE_HANDLE(handle, 2);
    store_status(status, result);
}
