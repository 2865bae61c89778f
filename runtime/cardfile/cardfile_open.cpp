// Opening a cardfile: the open modes, creating a new cardfile, loading and matching the stored design,
// the user count and the companion table file, and the password of a protected cardfile.
#include "runtime/cardfile/card_id.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/cardfile_users.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/companion_name.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/old_design_conversion.h"
#include "runtime/cardfile/password_scramble.h"

#include "platform/kernel/segments.h"
#include "runtime/cards/card_records.h"
#include "runtime/cards/design_matching.h"
#include "runtime/tavlib.h"

#include <array>
#include <string_view>
#include <vector>

namespace cardfile {

namespace {

using tav::Operation;
using tav::Status;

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
        if (m_claimed)
            release_use(m_file);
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
    bool m_claimed = false;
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
        put_u16(o.span(), cards::design::object::kEditWindow, 0);
    // Picture descriptions that name a bitmap (source kind 0), an open file (kind 3) or bytes in memory
    // (kind 4) name them by a handle or address of the run that stored the design.
    constexpr size_t kSourceKind = 2, kSourceAddress = 0x0E, kSourceHandle = 0x18;
    for (const cards::DisplayEntry& e : design.display_entries()) {
        if (e.type() == 0 || e.length() < cards::design::display::kImage + kSourceHandle + 2)
            continue;
        uint8_t* description = e.bytes() + cards::design::display::kImage;
        uint8_t kind = description[kSourceKind];
        if (kind == 0 || kind == 3)
            put_u16({ description + kSourceHandle, 2 }, 0, 0);
        else if (kind == 4)
            put_u32({ description + kSourceAddress, 4 }, 0, 0);
    }
}

uint16_t wrap_user_count(uint16_t count)
{
    // The count wraps from 127 to 2, never to 0 or 1, so a cardfile in use never looks unused.
    return count >= 127 ? 2 : static_cast<uint16_t>(count + 1);
}

Status not_matching(const std::string& path)
{
    return Status::dos(Operation::CheckDesign, path.c_str(), kernel::DosError::InvalidParameter);
}

// The companion table file: taken over when the header counts users and the file is there (the count
// mended to the users really there), else made anew from the cardfile's table area.
Status open_companion(OpenAttempt& a, HandleView& h, const OtherUsers& others)
{
    const std::string& companion = a.m_companion;
    bool make_table = h.user_count() == 0 || !io::exists(companion);
    if (!make_table) {
        auto opened = io::open_shared(companion);
        if (opened)
            a.m_table_file = *opened;
        else if (opened.error() == kernel::DosError::FileNotFound)
            make_table = true;
        else
            return Status::dos(Operation::OpenFile, companion.c_str(), opened.error());
    }
    if (!make_table) {
        // A close that failed, or a program that died, left the count too high.
        if (h.user_count() > others.count)
            h.set_flags(static_cast<uint16_t>((h.flags() & ~kFlagUserCountMask) | others.count));
        h.set_table_file(a.m_table_file);
        return {};
    }
    h.set_flags(static_cast<uint16_t>(h.flags() & ~kFlagUserCountMask));
    auto created = io::create(companion, io::Create::Replace);
    if (!created)
        return Status::dos(Operation::CreateFile, companion.c_str(), created.error());
    a.m_table_file = *created;
    a.m_table_created = true;
    h.set_table_file(a.m_table_file);
    uint32_t size = table_size(h.counts());
    if (copy_bytes(a.m_file, h.table_offset(), a.m_table_file, 0, size) != MoveResult::Ok)
        return Status::damaged(Operation::CheckCompanion, companion.c_str());
    if (h.has(kFlagIndexes)) {
        std::array<uint8_t, kIndexCountSize> ni {};
        if (!io::read_all(a.m_file, h.table_offset() + size, ni))
            return Status::damaged(Operation::CheckCompanion, companion.c_str());
        uint32_t descriptors = kIndexCountSize + kIndexDescriptorSize * get_u16(ni, 0);
        auto length = io::length(a.m_file);
        // A descriptor count beyond the file's end is damage, not a reason to copy junk.
        if (!length || uint64_t { h.table_offset() } + size + descriptors > *length
            || copy_bytes(a.m_file, h.table_offset() + size, a.m_table_file, size, descriptors) != MoveResult::Ok)
            return Status::damaged(Operation::CheckCompanion, companion.c_str());
    }
    return {};
}

// The password of a protected cardfile is asked before the user counts.
Status ask_password(OpenAttempt& a, HandleView& h, const PasswordAsker& ask)
{
    if (!h.has(kFlagProtected))
        return {};
    std::array<uint8_t, kPasswordBlockSize> block {};
    if (!io::read_all(a.m_table_file, password_block_offset(h.counts()), block))
        return Status::last_dos(Operation::ReadFile, a.m_companion.c_str());
    std::optional<uint8_t> level = ask ? ask(block) : std::nullopt;
    if (!level)
        return Status::dos(Operation::Password, a.m_path.c_str(), kernel::DosError::AccessDenied);
    h.set_flags(static_cast<uint16_t>((h.flags() & ~kUserLevelMask) | ((*level & 3) << kUserLevelShift)));
    return {};
}

// The user count goes up and the header goes back, as one change.
Status count_this_user(OpenAttempt& a, HandleView& h, uint8_t options)
{
    uint16_t count = wrap_user_count(h.user_count());
    h.set_flags(static_cast<uint16_t>((h.flags() & ~kFlagUserCountMask) | count));
    if (options & kOptionShared) {
        h.set_flags(h.flags() | kUserShared);
        if (count == 1) {
            io::close(a.m_table_file);
            a.m_table_file = 0;
            auto reopened = io::open_shared(a.m_companion);
            if (!reopened)
                return Status::dos(Operation::OpenFile, a.m_companion.c_str(), reopened.error());
            a.m_table_file = *reopened;
            h.set_table_file(a.m_table_file);
        }
    }
    ChangeJournal change(h);
    if (!write_header(h))
        return Status::dos(Operation::WriteFile, a.m_path.c_str(), kernel::DosError::DiskFull);
    TRY_STATUS(change.commit());
    (void)io::commit(a.m_file);
    return {};
}

// Step 8 of opening: a change cut short undone, the header into the handle, the companion table file,
// the password, the user count, the header written back, the first card's record offset and the next
// card ID.
Status finish_open(OpenAttempt& a, HandleView& h, uint8_t options, const PasswordAsker& ask)
{
    h.set_file(a.m_file);
    auto companion = companion_path(io::full_path(a.m_path));
    if (!companion)
        return Status::dos(Operation::Argument, a.m_path.c_str(), kernel::DosError::InvalidParameter);
    a.m_companion = *companion;
    h.set_companion_path(*companion);
    // A handle that holds the cardfile alone writes without locks: nothing of it is touched, not even
    // its journal, which may be a change in flight.
    bool shared = options & kOptionShared;
    OtherUsers others = other_users(a.m_file);
    if (others.held_alone || (!shared && others.count > 0))
        return Status::dos(Operation::Lock, a.m_path.c_str(), kernel::DosError::LockViolation);
    // The cardfile's lock keeps every other writer out: a journal found now is one whose program died.
    TRY_STATUS(roll_back_journal(a.m_file, 0, *companion, true));
    TRY_STATUS(refresh_header(h));
    h.set_position(0);
    TRY_STATUS(open_companion(a, h, others));
    TRY_STATUS(check_companion(h));
    TRY_STATUS(ask_password(a, h, ask));
    TRY_STATUS(claim_use(a.m_file, !shared));
    a.m_claimed = true;
    TRY_STATUS(count_this_user(a, h, options));

    auto first = read_record_offset(h, 0);
    if (!first)
        return Status::last_dos(Operation::ReadFile, a.m_companion.c_str());
    h.set_record_offset(*first);
    (void)io::commit(a.m_table_file);
    remember_journal(a.m_table_file, a.m_companion);
    close_index_files(a.m_table_file);

    make_next_card_id(h.bytes(), id_moment_now(), h.card_count());
    return {};
}

Status create_cardfile(
    OpenAttempt& a, HandleView& h, uint8_t mode, uint8_t options, void* card, const PasswordAsker& ask)
{
    auto design = design_of_argument(card);
    auto created = io::create(a.m_path, mode == 3 ? io::Create::Replace : io::Create::NewOnly);
    if (!created)
        return Status::dos(Operation::CreateFile, a.m_path.c_str(), created.error());
    a.m_file = *created;
    a.m_created = true;
    if (!design)
        return not_matching(a.m_path);
    h.set_design(kernel::far_of(design->base()));
    h.set_program_card(kernel::far_of(design->base()));
    auto stored = design->bytes().first(std::min<uint32_t>(design->data_offset(), design->size()));
    if (!io::write_all(a.m_file, 0, empty_cardfile(stored)))
        return Status::dos(Operation::WriteFile, a.m_path.c_str(), kernel::DosError::DiskFull);
    // A journal or commit log left beside the path describes a cardfile that is gone: the opener must not
    // apply it to the new one.
    if (auto companion = companion_path(io::full_path(a.m_path))) {
        for (const std::string& left : { journal_path(*companion), log_path(*companion) })
            if (auto removed = io::remove(left); !removed && removed.error() != kernel::DosError::FileNotFound)
                return Status::dos(Operation::CreateFile, left.c_str(), removed.error());
    }
    // Created files are opened without sharing; the cardfile is used with sharing allowed.
    io::close(a.m_file);
    a.m_file = 0;
    auto reopened = io::open_shared(a.m_path);
    if (!reopened)
        return Status::dos(Operation::CreateFile, a.m_path.c_str(), reopened.error());
    a.m_file = *reopened;
    if (!lock_with_retries(a.m_file, 0, kWholeFile))
        return Status::dos(Operation::Lock, a.m_path.c_str(), kernel::DosError::LockViolation);
    a.m_locked = true;
    TRY_STATUS(finish_open(a, h, options, ask));
    // The design's pictures go into the new cardfile; a cardfile without them is not kept.
    bool copy_pictures = !(options & (kOptionNoPictures | kOptionNoPictures2)) && has_pictures(*design);
    if (copy_pictures && !TRANSFER_CARD_RESOURCES(h.bytes().data()))
        return Status::dos(Operation::WriteFile, a.m_path.c_str(), kernel::DosError::DiskFull);
    return {};
}

// Loads the stored design into a block of its own (converting an older design).
Status load_stored_design(OpenAttempt& a, uint16_t version)
{
    const char* path = a.m_path.c_str();
    std::array<uint8_t, 4> sizes {};
    if (!io::read_all(a.m_file, kDesignTotalSizeField, sizes))
        return Status::damaged(Operation::CheckDesign, path);
    uint32_t total = get_u16(sizes, 0);
    uint32_t stored = get_u16(sizes, 2);
    if (stored < 0x20 || stored > total)
        return Status::damaged(Operation::CheckDesign, path);
    uint32_t block_size = total + (version == kOldVersion ? kOldDesignGrowth : 0);
    a.m_loaded = static_cast<uint8_t*>(TAVALLOC(block_size));
    if (!a.m_loaded)
        return Status::no_memory();
    std::span<uint8_t> block(a.m_loaded, block_size);
    if (!io::read_all(a.m_file, kDesignOffset, block.first(stored)))
        return Status::damaged(Operation::CheckDesign, path);
    if (version == kOldVersion && !convert_old_design(block))
        return Status::damaged(Operation::CheckDesign, path);
    auto design = cards::CardDesign::of(a.m_loaded);
    if (!design || design->object_count() == 0 || design->data_offset() > design->total_size()
        || design->flags() & cards::design::kUnknownCard)
        return Status::damaged(Operation::CheckDesign, path);
    tav::clear_card(*design);
    return {};
}

// Mode 5: the stored design becomes the unknown card's target, owned by the handle.
Status open_with_own_design(OpenAttempt& a, HandleView& h, uint8_t options, void* card, const PasswordAsker& ask)
{
    auto stored = cards::CardDesign::of(a.m_loaded);
    auto unknown = card ? cards::CardDesign::of(card) : std::nullopt;
    if (!unknown || !unknown->is_unknown())
        return not_matching(a.m_path);
    reset_runtime_fields(*stored);
    FarPtr far = kernel::far_of(a.m_loaded);
    unknown->set_unknown_target(far);
    h.set_design(far);
    h.set_flags(h.flags() | kUserOwnDesign);
    a.m_loaded = nullptr; // the handle owns it now
    Status status = finish_open(a, h, options, ask);
    if (!status.ok()) {
        unknown->set_unknown_target(0);
        TAVDEALLOC(kernel::near_of(far));
    }
    return status;
}

Status open_existing(OpenAttempt& a, HandleView& h, uint8_t mode, uint8_t options, void* card, const PasswordAsker& ask)
{
    if (!lock_with_retries(a.m_file, 0, kWholeFile))
        return Status::dos(Operation::Lock, a.m_path.c_str(), kernel::DosError::LockViolation);
    a.m_locked = true;
    std::array<uint8_t, 4> mark {};
    if (!io::read_all(a.m_file, kHeaderMagic, mark) || get_u16(mark, 0) != kMagic)
        return Status::damaged(Operation::CheckHeader, a.m_path.c_str());
    uint16_t version = get_u16(mark, 2);
    if (version != kVersion && !(version == kOldVersion && (options & kOptionMapping)))
        return Status::damaged(Operation::CheckHeader, a.m_path.c_str());
    TRY_STATUS(load_stored_design(a, version));
    if (mode == 5)
        return open_with_own_design(a, h, options, card, ask);

    auto stored = cards::CardDesign::of(a.m_loaded);
    auto program = design_of_argument(card);
    if (!program)
        return not_matching(a.m_path);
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
        return not_matching(a.m_path);
    }
    uint8_t* loaded = a.m_loaded;
    a.m_loaded = nullptr;
    Status status = finish_open(a, h, options, ask);
    if (!status.ok() && loaded)
        TAVDEALLOC(loaded);
    return status;
}

// The one place where a failed open becomes the status byte programs see.
uint8_t open_status_of(const Status& s)
{
    using kernel::DosError;
    if (s.ok())
        return open_status::kOpened;
    switch (s.operation()) {
    case Operation::Memory: return open_status::kNoMemory;
    case Operation::Lock: return open_status::kLocked;
    case Operation::Password: return open_status::kPasswordRefused;
    case Operation::Argument: return open_status::kOtherFailure;
    case Operation::WriteFile: return open_status::kDiskFull;
    case Operation::CheckDesign:
        return s.is(DosError::InvalidParameter) ? open_status::kDesignMismatch : open_status::kNotCardfile;
    case Operation::FindFile: return open_status::kNotFound;
    case Operation::CreateFile:
        // The cardfile itself could not be made; the companion table file is told as "not a cardfile".
        return std::string_view(s.path()).ends_with(".~CT") ? open_status::kNotCardfile : open_status::kCannotCreate;
    default: return open_status::kNotCardfile;
    }
}

} // namespace

namespace {
thread_local Status t_last_failure;
}

const Status& last_failure() { return t_last_failure; }
void set_last_failure(const Status& s) { t_last_failure = s; }

namespace {

Status open_by_mode(HandleView& h, OpenAttempt& a, uint8_t mode, uint8_t options, void* card, const PasswordAsker& ask)
{
    if (mode == 3)
        return create_cardfile(a, h, mode, options, card, ask);
    auto opened = io::open_shared(a.m_path);
    if (!opened) {
        if (mode == 2 || mode == 5)
            return Status::dos(Operation::FindFile, a.m_path.c_str(), opened.error());
        return create_cardfile(a, h, mode, options, card, ask);
    }
    a.m_file = *opened;
    if (mode == 4)
        return Status::dos(Operation::CreateFile, a.m_path.c_str(), kernel::DosError::FileExists);
    return open_existing(a, h, mode, options, card, ask);
}

} // namespace

uint8_t open_cardfile(uint16_t mode_word, void* handle, const char* path, void* card, const PasswordAsker& ask)
{
    t_last_failure = Status();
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
    reload_journal_settings();

    OpenAttempt a(h, path);
    Status status = open_by_mode(h, a, mode, options, card, ask);
    if (!status.ok()) {
        t_last_failure = status;
        return open_status_of(status);
    }
    if (a.m_locked)
        (void)io::unlock(a.m_file, 0, kWholeFile);
    a.m_done = true;
    return open_status::kOpened;
}

} // namespace cardfile
