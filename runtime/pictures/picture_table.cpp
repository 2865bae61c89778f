/*
 * Keeps the pictures of a cardfile. Each picture is a block, a 4-byte length that counts itself
 * followed by picture data, written at the table offset of the record file. Its offset is entered
 * in the picture table of the companion table file. add_picture_block holds the write lock and a
 * change journal around the block write, the table insert and the header update, and it hands out
 * numbers from 1 upward. add_picture and add_picture_data differ only in the BlockWriter that puts
 * the data. The readers look a number up through the table and check the block against the table
 * offset before reading.
 */
#include "runtime/pictures/picture_table.h"

#include "platform/coding.h"
#include "platform/kernel/dos_file_table.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/pictures/picture_file.h"
#include "runtime/pictures/picture_format.h"

#include <array>

namespace pictures {

using cardfile::HandleView;
using tav::Operation;
using tav::Result;
using tav::Status;
namespace io = cardfile::io;

namespace {

Status no_picture() { return Status::dos(Operation::Argument, nullptr, kernel::DosError::InvalidData); }
Status disk_full() { return Status::dos(Operation::WriteFile, nullptr, kernel::DosError::DiskFull); }

// Changes only the handle's copy of the header; write_header puts it on disk later.
void set_picture_count(HandleView& h, uint32_t count)
{
    coding::put_u32(h.bytes().data() + cardfile::kHandlePictureCount, count);
}

} // namespace

Result<uint32_t> add_picture_block(HandleView& h, const BlockWriter& write)
{
    cardfile::ScopedLock lock(h, cardfile::LockKind::Write);
    if (!lock.held())
        return Status::dos(Operation::Lock, h.companion_path().c_str(), kernel::DosError::LockViolation);
    // The block, its entry in the table and the header are one change: a program killed in the middle
    // leaves the journal that undoes it, and a failure here is undone at once.
    cardfile::ChangeJournal change(h);
    // The new block goes at the table offset, and its data starts after the 4 length bytes.
    const uint32_t offset = h.table_offset();
    TRY(uint32_t length, write(h.file(), offset + kBlockLengthSize));
    std::array<uint8_t, 4> block_length {};
    // The stored length counts the length field itself. For example, 1000 data bytes are stored
    // with a length of 1004.
    coding::put_u32(block_length.data(), length + kBlockLengthSize);
    if (!io::write_all(h.file(), offset, block_length))
        return disk_full();

    const uint32_t count = h.picture_count();
    std::array<uint8_t, 4> entry {};
    coding::put_u32(entry.data(), offset);
    auto end = cardfile::companion_end(h);
    if (!end)
        return Status::dos(Operation::ReadFile, h.companion_path().c_str(), kernel::DosError::ReadFault);
    // The slot for picture count+1 is opened in the table, and the bytes after it up to the
    // companion end are moved along.
    const uint32_t at = cardfile::picture_offset_offset(h.counts(), count + 1);
    cardfile::MoveResult moved = cardfile::insert_bytes(h.table_file(), at, entry, *end);
    if (moved != cardfile::MoveResult::Ok)
        return cardfile::status_of(moved);
    set_picture_count(h, count + 1);
    // The table offset moves past the new block. For example, 5000 + 1000 + 4 gives 6004.
    h.set_table_offset(offset + length + kBlockLengthSize);
    // The journal is committed only when the header has been written. On any failure the journal
    // is left uncommitted, and its undo applies.
    Status committed = cardfile::write_header(h) ? change.commit() : disk_full();
    if (!committed.ok()) {
        // The journal puts the table and header back; the handle counts the old pictures again.
        set_picture_count(h, count);
        h.set_table_offset(offset);
        return committed;
    }
    // Numbers start at 1, so 0 never names a picture.
    return count + 1;
}

Result<uint32_t> add_picture(HandleView& h, const Dib& dib)
{
    return add_picture_block(h, [&](HFILE file, uint32_t offset) -> Result<uint32_t> {
        // write_picture writes at the file's current position, so the file is first moved to the
        // data offset.
        auto moved = kernel::dos_seek(file, static_cast<int32_t>(offset), kernel::SeekOrigin::Start);
        if (!moved)
            return Status::dos(Operation::SeekFile, nullptr, moved.error());
        return write_picture(file, dib);
    });
}

Result<uint32_t> add_picture_data(HandleView& h, HFILE source, uint32_t length)
{
    // The data is copied from wherever the source file currently stands.
    auto from = kernel::dos_seek(source, 0, kernel::SeekOrigin::Current);
    if (!from)
        return Status::dos(Operation::SeekFile, nullptr, from.error());
    // The bytes must be one picture: its header is checked before anything is copied.
    std::array<uint8_t, kHeaderSize> header {};
    if (length < kHeaderSize || !io::read_all(source, *from, header))
        return Status::damaged(Operation::CheckPicture);
    TRY(uint32_t extent, picture_extent(header));
    // The picture the header describes must fit in the bytes given. For example, a header extent
    // of 1200 with a length of 1000 is damaged. Bytes beyond the extent are still copied.
    if (extent > length)
        return Status::damaged(Operation::CheckPicture);
    return add_picture_block(h, [&](HFILE file, uint32_t offset) -> Result<uint32_t> {
        cardfile::MoveResult moved = cardfile::copy_bytes(source, *from, file, offset, length);
        if (moved != cardfile::MoveResult::Ok)
            return cardfile::status_of(moved);
        (void)kernel::dos_seek(source, static_cast<int32_t>(*from + length), kernel::SeekOrigin::Start);
        return length;
    });
}

Result<uint32_t> picture_block_offset(HandleView& h, uint32_t number)
{
    // Another user of a shared cardfile may have added pictures, so the header is read again. A
    // failed refresh keeps the count already held.
    if (h.has(cardfile::kUserShared))
        (void)cardfile::refresh_header(h);
    if (number == 0 || number > h.picture_count())
        return no_picture();
    std::array<uint8_t, 4> offset {};
    if (!io::read_all(h.table_file(), cardfile::picture_offset_offset(h.counts(), number), offset))
        return Status::dos(Operation::ReadFile, h.companion_path().c_str(), kernel::DosError::ReadFault);
    return coding::get_u32(offset.data());
}

Result<Dib> read_cardfile_picture(HandleView& h, uint32_t number)
{
    TRY(uint32_t offset, picture_block_offset(h, number));
    std::array<uint8_t, 4> length {};
    if (!io::read_all(h.file(), offset, length))
        return Status::damaged(Operation::CheckPicture);
    uint32_t block = coding::get_u32(length.data());
    // The block must count at least its own length bytes and end by the table offset. For example,
    // with a table offset of 6004 and a block at 5000, a length of 1004 passes and 1005 fails. The
    // first offset test keeps the subtraction from wrapping.
    if (block < kBlockLengthSize || offset > h.table_offset() || block > h.table_offset() - offset)
        return Status::damaged(Operation::CheckPicture);
    auto moved = kernel::dos_seek(h.file(), static_cast<int32_t>(offset + kBlockLengthSize), kernel::SeekOrigin::Start);
    if (!moved)
        return Status::dos(Operation::SeekFile, nullptr, moved.error());
    // The picture data is the block less its 4 length bytes.
    return read_picture(h.file(), block - kBlockLengthSize);
}

} // namespace pictures
