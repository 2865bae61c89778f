// Opening a cardfile: the open modes, creating a new cardfile, loading and matching the stored design,
// the user count and the companion table file, and the password of a protected cardfile.
#include "runtime/cardfile/card_id.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/old_design_conversion.h"
#include "runtime/cardfile/password_scramble.h"

#include "platform/kernel/segments.h"
#include "runtime/cards/card_records.h"
#include "runtime/cards/design_matching.h"
#include "runtime/tavlib.h"

#include <array>
#include <vector>

namespace cardfile {

namespace {

constexpr uint8_t kOptionMapping = 0x01;
constexpr uint8_t kOptionShared = 0x02;
constexpr uint8_t kOptionNoPictures = 0x04;
constexpr uint8_t kOptionNoPictures2 = 0x80;

// Everything one open call has taken, given back on every failure: the files it opened, the cardfile
// it created and the stored design it loaded.
class OpenAttempt {
public:
    OpenAttempt(HandleView& h, std::string path) : m_handle(h), m_path(std::move(path)) { }
    ~OpenAttempt()
    {
        if (m_done)
            return;
        if (m_locked)
            (void)io::unlock(m_file, 0, kWholeFile);
        if (m_table_file)
            io::close(m_table_file);
        if (m_table_created)
            (void)io::remove(m_companion);
        if (m_file)
            io::close(m_file);
        if (m_created)
            (void)io::remove(m_path);
        if (m_loaded)
            TAVDEALLOC(m_loaded);
        m_handle.set_file(static_cast<HFILE>(kClosedFile));
        m_handle.set_table_file(static_cast<HFILE>(kClosedFile));
    }
    OpenAttempt(const OpenAttempt&) = delete;
    OpenAttempt& operator=(const OpenAttempt&) = delete;

    HFILE m_file = 0;
    HFILE m_table_file = 0;
    bool m_created = false;
    bool m_table_created = false;
    bool m_locked = false;
    uint8_t* m_loaded = nullptr;
    std::string m_companion;
    bool m_done = false;

    HandleView& m_handle;
    const std::string m_path;
};

// The empty cardfile: header, the design's L bytes, the two picture sentinels and the password block.
std::vector<uint8_t> empty_cardfile(std::span<const uint8_t> design)
{
    std::vector<uint8_t> bytes(kHeaderSize + design.size() + kEmptyTableSize, 0);
    std::span<uint8_t> s(bytes);
    put_u32(s, kHeaderTableOffset, static_cast<uint32_t>(kHeaderSize + design.size()));
    put_u16(s, kHeaderMagic, kMagic);
    put_u16(s, kHeaderVersion, kVersion);
    std::copy(design.begin(), design.end(), bytes.begin() + kHeaderSize);
    std::fill_n(bytes.begin() + kHeaderSize + static_cast<long>(design.size()), 2 * kPictureOffsetSize, 0xFF);
    return bytes;
}

// Whether a design has picture entries, whose pictures a new cardfile would have to receive.
bool has_pictures(const cards::CardDesign& design)
{
    for (const cards::DisplayEntry& e : design.display_entries())
        if (e.type() != 0)
            return true;
    for (const cards::ObjectRecord& o : design.objects())
        if ((o.kind() == 12 || o.kind() == 13) && (o.options() & 0x0004))
            return true;
    return false;
}

// The design a card argument stands for: an unknown card's target, or the card itself.
std::optional<cards::CardDesign> design_of_argument(void* card)
{
    if (!card)
        return std::nullopt;
    return cards::CardDesign::resolve(card);
}

// Window handles of the program's run are meaningless to a design loaded from a file.
void reset_runtime_fields(const cards::CardDesign& design)
{
    for (const cards::ObjectRecord& o : design.objects())
        put_u16(o.span(), 0x04, 0);
    // FIXME: also reset the picture handles of picture display entries once pictures are kept in memory.
}

uint16_t wrap_user_count(uint16_t count)
{
    // The count wraps from 127 to 2, never to 0 or 1, so a cardfile in use never looks unused.
    return count >= 127 ? 2 : static_cast<uint16_t>(count + 1);
}

// Step 8 of opening: the header into the handle, the companion table file, the password, the user
// count, the header written back, the first card's record offset and the next card ID.
uint8_t finish_open(OpenAttempt& a, HandleView& h, uint8_t options, const PasswordAsker& ask)
{
    h.set_file(a.m_file);
    if (!refresh_header(h))
        return open_status::kNotCardfile;
    h.set_position(0);
    auto companion = companion_path(io::full_path(a.m_path));
    if (!companion)
        return open_status::kOtherFailure;
    a.m_companion = *companion;
    h.set_companion_path(*companion);

    bool make_table = h.user_count() == 0 || !io::exists(*companion);
    if (!make_table) {
        auto opened = io::open_shared(*companion);
        if (opened) {
            a.m_table_file = *opened;
        } else if (opened.error() == kernel::DosError::FileNotFound) {
            make_table = true;
        } else {
            return open_status::kNotCardfile;
        }
    }
    if (make_table) {
        h.set_flags(static_cast<uint16_t>(h.flags() & ~kFlagUserCountMask));
        auto created = io::create(*companion, io::Create::Replace);
        if (!created)
            return open_status::kNotCardfile;
        a.m_table_file = *created;
        a.m_table_created = true;
        uint32_t size = table_size(h.counts());
        if (copy_bytes(a.m_file, h.table_offset(), a.m_table_file, 0, size) != MoveResult::Ok)
            return open_status::kNotCardfile;
        if (h.has(kFlagIndexes)) {
            std::array<uint8_t, 2> ni {};
            if (!io::read_all(a.m_file, h.table_offset() + size, ni)
                || copy_bytes(a.m_file, h.table_offset() + size, a.m_table_file, size,
                       kIndexCountSize + kIndexDescriptorSize * get_u16(ni, 0))
                    != MoveResult::Ok)
                return open_status::kNotCardfile;
        }
    }
    h.set_table_file(a.m_table_file);

    if (h.has(kFlagProtected)) {
        // The password of a protected cardfile is asked here, before the user counts.
        std::array<uint8_t, kPasswordBlockSize> block {};
        if (!io::read_all(a.m_table_file, password_block_offset(h.counts()), block))
            return open_status::kNotCardfile;
        std::optional<uint8_t> level = ask ? ask(block) : std::nullopt;
        if (!level)
            return open_status::kPasswordRefused;
        h.set_flags(static_cast<uint16_t>((h.flags() & ~kUserLevelMask) | ((*level & 3) << kUserLevelShift)));
    }

    uint16_t count = wrap_user_count(h.user_count());
    h.set_flags(static_cast<uint16_t>((h.flags() & ~kFlagUserCountMask) | count));
    if (options & kOptionShared) {
        h.set_flags(h.flags() | kUserShared);
        if (count == 1) {
            io::close(a.m_table_file);
            a.m_table_file = 0;
            auto reopened = io::open_shared(*companion);
            if (!reopened)
                return open_status::kNotCardfile;
            a.m_table_file = *reopened;
            h.set_table_file(a.m_table_file);
        }
    }
    if (!write_header(h))
        return open_status::kDiskFull;
    (void)io::commit(a.m_file);

    auto first = read_record_offset(h, 0);
    if (!first)
        return open_status::kNotCardfile;
    h.set_record_offset(*first);
    (void)io::commit(a.m_table_file);

    make_next_card_id(h.bytes(), id_moment_now(), h.card_count());
    return open_status::kOpened;
}

uint8_t create_cardfile(
    OpenAttempt& a, HandleView& h, uint8_t mode, uint8_t options, void* card, const PasswordAsker& ask)
{
    auto design = design_of_argument(card);
    auto created = io::create(a.m_path, mode == 3 ? io::Create::Replace : io::Create::NewOnly);
    if (!created)
        return open_status::kCannotCreate;
    a.m_file = *created;
    a.m_created = true;
    if (!design)
        return open_status::kDesignMismatch;
    if (!(options & (kOptionNoPictures | kOptionNoPictures2)) && has_pictures(*design)) {
        // FIXME: copy the design's pictures into the new cardfile with TRANSFER_CARD_RESOURCES once
        // pictures in cardfiles exist. Until then such a design cannot make a complete cardfile.
        return open_status::kDiskFull;
    }
    h.set_design(kernel::far_of(design->base()));
    h.set_program_card(kernel::far_of(design->base()));
    auto stored = design->bytes().first(std::min<uint32_t>(design->data_offset(), design->size()));
    if (!io::write_all(a.m_file, 0, empty_cardfile(stored)))
        return open_status::kDiskFull;
    // Created files are opened without sharing; the cardfile is used with sharing allowed.
    io::close(a.m_file);
    a.m_file = 0;
    auto reopened = io::open_shared(a.m_path);
    if (!reopened)
        return open_status::kCannotCreate;
    a.m_file = *reopened;
    if (!lock_with_retries(a.m_file, 0, kWholeFile))
        return open_status::kLocked;
    a.m_locked = true;
    return finish_open(a, h, options, ask);
}

// Loads the stored design into a block of its own (converting an older design).
uint8_t load_stored_design(OpenAttempt& a, uint16_t version)
{
    std::array<uint8_t, 4> sizes {};
    if (!io::read_all(a.m_file, kDesignTotalSizeField, sizes))
        return open_status::kNotCardfile;
    uint32_t total = get_u16(sizes, 0);
    uint32_t stored = get_u16(sizes, 2);
    if (stored < 0x20 || stored > total)
        return open_status::kNotCardfile;
    uint32_t block_size = total + (version == kOldVersion ? kOldDesignGrowth : 0);
    a.m_loaded = static_cast<uint8_t*>(TAVALLOC(block_size));
    if (!a.m_loaded)
        return open_status::kNoMemory;
    std::span<uint8_t> block(a.m_loaded, block_size);
    if (!io::read_all(a.m_file, kDesignOffset, block.first(stored)))
        return open_status::kNotCardfile;
    if (version == kOldVersion && !convert_old_design(block))
        return open_status::kNotCardfile;
    auto design = cards::CardDesign::of(a.m_loaded);
    if (!design || design->object_count() == 0 || design->data_offset() > design->total_size()
        || design->flags() & cards::design::kUnknownCard)
        return open_status::kNotCardfile;
    tav::clear_card(*design);
    return open_status::kOpened;
}

uint8_t open_existing(
    OpenAttempt& a, HandleView& h, uint8_t mode, uint8_t options, void* card, const PasswordAsker& ask)
{
    if (!lock_with_retries(a.m_file, 0, kWholeFile))
        return open_status::kLocked;
    a.m_locked = true;
    std::array<uint8_t, 4> mark {};
    if (!io::read_all(a.m_file, kHeaderMagic, mark) || get_u16(mark, 0) != kMagic)
        return open_status::kNotCardfile;
    uint16_t version = get_u16(mark, 2);
    if (version != kVersion && !(version == kOldVersion && (options & kOptionMapping)))
        return open_status::kNotCardfile;
    if (uint8_t status = load_stored_design(a, version); status != open_status::kOpened)
        return status;
    auto stored = cards::CardDesign::of(a.m_loaded);

    if (mode == 5) {
        auto unknown = card ? cards::CardDesign::of(card) : std::nullopt;
        if (!unknown || !unknown->is_unknown())
            return open_status::kDesignMismatch;
        reset_runtime_fields(*stored);
        FarPtr far = kernel::far_of(a.m_loaded);
        unknown->set_unknown_target(far);
        h.set_design(far);
        h.set_flags(h.flags() | kUserOwnDesign);
        a.m_loaded = nullptr; // the handle owns it now
        uint8_t status = finish_open(a, h, options, ask);
        if (status != open_status::kOpened) {
            unknown->set_unknown_target(0);
            TAVDEALLOC(kernel::near_of(far));
        }
        return status;
    }

    auto program = design_of_argument(card);
    if (!program)
        return open_status::kDesignMismatch;
    h.set_design(kernel::far_of(program->base()));
    h.set_program_card(kernel::far_of(program->base()));
    tav::DesignMapping mapping = tav::match_designs(*stored, *program);
    if (mapping.match == tav::DesignMatch::Identical && version == kVersion) {
        TAVDEALLOC(a.m_loaded);
        a.m_loaded = nullptr;
    } else if (mapping.match != tav::DesignMatch::Nothing && (options & kOptionMapping)) {
        tav::write_name_mapping(*stored, mapping);
        h.set_program_card(kernel::far_of(a.m_loaded));
        h.set_flags(h.flags() | kUserMapped);
    } else {
        return open_status::kDesignMismatch;
    }
    uint8_t* loaded = a.m_loaded;
    a.m_loaded = nullptr;
    uint8_t status = finish_open(a, h, options, ask);
    if (status != open_status::kOpened && loaded)
        TAVDEALLOC(loaded);
    return status;
}

} // namespace

uint8_t open_cardfile(uint16_t mode_word, void* handle, const char* path, void* card, const PasswordAsker& ask)
{
    if (!handle)
        return open_status::kOtherFailure;
    HandleView h(handle);
    uint8_t mode = LOBYTE(mode_word);
    uint8_t options = HIBYTE(mode_word);
    h.set_design(card ? kernel::far_of(card) : 0);
    h.set_program_card(card ? kernel::far_of(card) : 0);
    h.set_flags(0);
    h.set_write_depth(0);
    h.set_read_depth(0);
    h.set_selected_index(0);
    h.set_file(static_cast<HFILE>(kClosedFile));
    h.set_table_file(static_cast<HFILE>(kClosedFile));
    if (!path || mode < 1 || mode > 5)
        return open_status::kOtherFailure;

    OpenAttempt a(h, path);
    uint8_t status;
    if (mode == 3) {
        status = create_cardfile(a, h, mode, options, card, ask);
    } else if (auto opened = io::open_shared(path); !opened) {
        if (mode == 2 || mode == 5)
            return open_status::kNotFound;
        status = create_cardfile(a, h, mode, options, card, ask);
    } else {
        a.m_file = *opened;
        if (mode == 4)
            return open_status::kCannotCreate;
        status = open_existing(a, h, mode, options, card, ask);
    }
    if (status != open_status::kOpened)
        return status;
    if (a.m_locked)
        (void)io::unlock(a.m_file, 0, kWholeFile);
    a.m_done = true;
    return open_status::kOpened;
}

} // namespace cardfile
