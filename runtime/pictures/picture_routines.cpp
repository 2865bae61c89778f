// The exported picture routines: picture files, pictures in cardfiles, drawing pictures. Each turns
// the internal failure into its documented result here, in one place.
#include "platform/coding.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/segments.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/pictures/design_pictures.h"
#include "runtime/pictures/picture_display.h"
#include "runtime/pictures/picture_file.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/pictures/picture_source.h"
#include "runtime/pictures/picture_table.h"
#include "runtime/tavlib.h"

#include <array>

using namespace pictures;
using cardfile::HandleView;

namespace {

// Only the kAllowed answer of check_handle counts; every other answer is a refusal.
bool allowed(void* handle, uint8_t level)
{
    return cardfile::check_handle(handle, level) == cardfile::check_result::kAllowed;
}

// The bytes left in a file from its position on.
uint32_t bytes_left(HFILE file)
{
    auto here = kernel::dos_seek(file, 0, kernel::SeekOrigin::Current);
    auto length = kernel::dos_file_length(file);
    // Gives 0 when either query fails or the position is at or past the end. For example, position
    // 100 in a 350-byte file gives 250.
    return here && length && *length > *here ? *length - *here : 0;
}

// Draws nothing without a context or a descriptor, or when the picture cannot be read. Otherwise
// the whole picture is read, and only the part shown_part cuts from it is drawn into the given
// rectangle.
void display(HDC hdc, const uint8_t* descriptor, int16_t x, int16_t y, int16_t width, int16_t height, Drawing drawing)
{
    if (!hdc || !descriptor)
        return;
    auto dib = dib_of_source(hdc, descriptor);
    if (dib)
        draw_picture(hdc, dib.value(), shown_part(descriptor, dib.value()), x, y, width, height, drawing);
}

} // namespace

extern "C" {

// Writes the bitmap at the file's current position in the picture format and returns the bytes
// written. Any failure gives 0, and its Status is dropped here.
uint32_t SAVE_DIB_PNT(HFILE file, HBITMAP bitmap, HDC hdc)
{
    auto dib = dib_of_bitmap(hdc, bitmap);
    if (!dib)
        return 0;
    auto written = write_picture(file, dib.value());
    return written ? written.value() : 0;
}

// Reads one picture from the file's position, bounded by the bytes left to the end, and returns it
// as a bitmap, or 0.
HBITMAP LOAD_DIB_PNT(HFILE file, HDC hdc)
{
    auto dib = read_picture(file, bytes_left(file));
    return dib ? bitmap_of(hdc, dib.value()) : 0;
}

// ASSIGN_FONT_IMG_VAR deletes the bitmap it gets from here, so the returned bitmap is the caller's
// to delete.
HBITMAP GET_IMG_BITMAP(HDC hdc, const void* descriptor)
{
    auto dib = dib_of_source(hdc, static_cast<const uint8_t*>(descriptor));
    return dib ? bitmap_of(hdc, dib.value()) : 0;
}

// Fills the descriptor in the file form for picture `picture` of the cardfile, and leaves the
// cardfile's file at that picture's data.
uint16_t GET_CARDFILE_PCID(void* handle, uint32_t picture, void* descriptor)
{
    if (!descriptor || !allowed(handle, cardfile::kLevelRead))
        return 0;
    HandleView h(handle);
    auto offset = picture_block_offset(h, picture);
    if (!offset)
        return 0;
    // Holds the 4-byte block length followed by the picture head through its bits field; read_head
    // parses from byte 4.
    std::array<uint8_t, 4 + kBitsField + 2> head {};
    if (!cardfile::io::read_all(h.file(), offset.value(), head))
        return 0;
    auto parsed = read_head(std::span(head).subspan(4));
    if (!parsed)
        return 0;
    const PictureHead& p = parsed.value();
    describe_file_picture(std::span<uint8_t, kDescriptorSize>(static_cast<uint8_t*>(descriptor), kDescriptorSize),
        h.file(), coding::get_u32(head.data()), p.mark, p.width, p.height, p.bits);
    // Moves the file to the first byte after the block length, the position the file-form
    // descriptor reads from. If this seek fails the result is 0, even though the descriptor is
    // already filled.
    auto moved = kernel::dos_seek(
        h.file(), static_cast<int32_t>(offset.value() + kBlockLengthSize), kernel::SeekOrigin::Start);
    return moved ? 1 : 0;
}

// Stores the new picture number in *picture only on success; on failure *picture is left as it
// was.
uint16_t ADD_CARDFILE_BITMAP(HDC hdc, void* handle, HBITMAP bitmap, uint32_t* picture)
{
    if (!picture || !allowed(handle, cardfile::kLevelAdd))
        return 0;
    auto dib = dib_of_bitmap(hdc, bitmap);
    if (!dib)
        return 0;
    HandleView h(handle);
    auto number = add_picture(h, dib.value());
    if (!number)
        return 0;
    *picture = number.value();
    return 1;
}

// Copies `length` bytes from the source's current position as one new picture. It returns the new
// number, which starts at 1, so 0 means only failure.
uint32_t ADD_CARDFILE_IMAGE(void* handle, HFILE source, uint32_t length)
{
    if (!allowed(handle, cardfile::kLevelAdd))
        return 0;
    HandleView h(handle);
    auto number = add_picture_data(h, source, length);
    return number ? number.value() : 0;
}

uint16_t TRANSFER_CARD_IMAGE(void* target, void* source, const uint32_t* source_picture, uint32_t* target_picture)
{
    if (!source_picture || !target_picture || !allowed(source, cardfile::kLevelRead)
        || !allowed(target, cardfile::kLevelAdd))
        return 0;
    HandleView to(target), from(source);
    // Both cardfiles are write-locked, target first, from the offset lookup through the add. If
    // either lock is not held, nothing is read.
    cardfile::ScopedLock target_lock(to, cardfile::LockKind::Write);
    cardfile::ScopedLock source_lock(from, cardfile::LockKind::Write);
    if (!target_lock.held() || !source_lock.held())
        return 0;
    auto offset = picture_block_offset(from, *source_picture);
    std::array<uint8_t, 4> length {};
    if (!offset || !cardfile::io::read_all(from.file(), offset.value(), length))
        return 0;
    // The stored length counts its own 4 bytes. For example, 1004 means 1000 data bytes copied
    // from offset + 4; anything under 4 gives 0.
    uint32_t block = coding::get_u32(length.data());
    if (block < kBlockLengthSize)
        return 0;
    // add_picture_data reads from the source's current position, so the source file is moved to
    // the data first.
    if (!kernel::dos_seek(
            from.file(), static_cast<int32_t>(offset.value() + kBlockLengthSize), kernel::SeekOrigin::Start))
        return 0;
    auto number = add_picture_data(to, from.file(), block - kBlockLengthSize);
    if (!number)
        return 0;
    *target_picture = number.value();
    return 1;
}

uint16_t TRANSFER_CARD_RESOURCES(void* handle)
{
    if (!allowed(handle, cardfile::kLevelAdd))
        return 0;
    HandleView h(handle);
    auto design = cards::CardDesign::of(kernel::near_of(h.design()));
    if (!design)
        return 0;
    // Computed before the header is written, so the header goes out even when some picture failed.
    // The result is 1 only when both succeed.
    bool all = transfer_design_pictures(h, *design);
    return cardfile::write_header(h) && all ? 1 : 0;
}

// Reads the descriptor's picture into a temporary bitmap and adds it to the cardfile. The bitmap
// is deleted whether or not the add succeeded, and *variable is set only when it did.
uint16_t ASSIGN_FONT_IMG_VAR(HDC hdc, void* handle, const void* descriptor, uint32_t* variable)
{
    if (!variable)
        return 0;
    HBITMAP bitmap = GET_IMG_BITMAP(hdc, descriptor);
    if (!bitmap)
        return 0;
    uint32_t number = 0;
    uint16_t added = ADD_CARDFILE_BITMAP(hdc, handle, bitmap, &number);
    DeleteObject(bitmap);
    if (added)
        *variable = number;
    return added;
}

// The first argument is not used.
void DISPLAY_IMAGE(uint16_t, HDC hdc, const void* descriptor, int16_t x, int16_t y, int16_t width, int16_t height)
{
    display(hdc, static_cast<const uint8_t*>(descriptor), x, y, width, height, Drawing::Plain);
}

void DISPLAY_TRANSPARENT_IMAGE(
    uint16_t, HDC hdc, const void* descriptor, int16_t x, int16_t y, int16_t width, int16_t height)
{
    display(hdc, static_cast<const uint8_t*>(descriptor), x, y, width, height, Drawing::Transparent);
}

// The byte at kVariableKind chooses the form. A descriptor form follows its far address into
// DISPLAY_IMAGE. A cardfile form reads picture `number` through the stored handle. Any other kind
// draws nothing.
void DISPLAY_IMAGE_VAR(
    uint16_t caller, HDC hdc, const void* variable, int16_t x, int16_t y, int16_t width, int16_t height)
{
    const auto* v = static_cast<const uint8_t*>(variable);
    if (!v || !hdc)
        return;
    switch (v[kVariableKind]) {
    case kVariableDescriptor:
        DISPLAY_IMAGE(caller, hdc, kernel::near_of(coding::get_u32(v + kVariableValue)), x, y, width, height);
        return;
    case kVariableInCardfile: {
        void* handle = kernel::near_of(coding::get_u32(v + kVariableCardfile));
        uint32_t number = coding::get_u32(v + kVariableValue);
        // Picture 0 never exists, so it is turned away before the handle check.
        if (!handle || number == 0 || !allowed(handle, cardfile::kLevelRead))
            return;
        HandleView h(handle);
        auto dib = read_cardfile_picture(h, number);
        if (!dib)
            return;
        // A cardfile variable carries no shown part, so the whole picture is drawn.
        ShownPart whole { 0, 0, dib.value().width, dib.value().height };
        draw_picture(hdc, dib.value(), whole, x, y, width, height, Drawing::Plain);
        return;
    }
    default: return;
    }
}

} // extern "C"
