/*
 * Turns a picture descriptor into a whole Dib and works out the part of it to show. The
 * descriptor's byte at kSourceKind chooses the source: a bitmap handle, picture bytes at a far
 * address, a bitmap resource of the program, or a file. The program instance that resources are
 * looked up in is one function-local static, set by set_program_instance; while it is 0, every
 * resource descriptor finds nothing. describe_file_picture writes the file form of a descriptor,
 * the form that dib_of_source reads back through read_picture.
 */
#include "runtime/pictures/picture_source.h"

#include "platform/coding.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/segments.h"
#include "runtime/pictures/picture_file.h"
#include "runtime/pictures/picture_format.h"

#include <algorithm>

namespace pictures {

using tav::Operation;
using tav::Result;
using tav::Status;

namespace {

// Every descriptor that names no readable picture fails the same way: an Argument failure carrying
// InvalidData.
Status nothing_there() { return Status::dos(Operation::Argument, nullptr, kernel::DosError::InvalidData); }

HINSTANCE& program_instance()
{
    static HINSTANCE instance = 0;
    return instance;
}

// A bitmap resource of the program: a packed DIB, bounded by the resource and by the size the
// description gives.
Result<Dib> dib_of_resource(uint16_t number, uint32_t size)
{
    HINSTANCE instance = program_instance();
    // With no instance announced yet, the lookup is skipped and the descriptor counts as naming
    // nothing.
    HRSRC found = instance ? FindResource(instance, number, kernel::RT_BITMAP) : 0;
    if (!found)
        return nothing_there();
    HGLOBAL loaded = LoadResource(instance, found);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    if (!bytes)
        return Status::no_memory();
    uint32_t length = SizeofResource(instance, found);
    // A size of 0 in the descriptor means the whole resource; otherwise the smaller of the two
    // bounds the parse. For example, a size of 500 on an 800-byte resource parses 500 bytes.
    Result<Dib> dib = dib_from_packed({ bytes, size ? std::min(size, length) : length });
    // The resource is unlocked and freed only after dib_from_packed has finished, because `bytes`
    // points into the locked resource.
    UnlockResource(loaded);
    FreeResource(loaded);
    return dib;
}

} // namespace

void set_program_instance(HINSTANCE instance) { program_instance() = instance; }

Result<Dib> dib_of_source(HDC hdc, const uint8_t* d)
{
    if (!d)
        return nothing_there();
    switch (d[kSourceKind]) {
    case kSourceBitmap: return dib_of_bitmap(hdc, static_cast<HBITMAP>(coding::get_u16(d + kSourceHandle)));
    case kSourceMemory: {
        FarPtr far = coding::get_u32(d + kSourceAddress);
        const auto* bytes = static_cast<const uint8_t*>(kernel::near_of(far));
        if (!bytes)
            return nothing_there();
        // The length is capped to the bytes that follow the far address. For example, a length
        // field of 10000 with 4000 bytes after the address reads 4000.
        uint32_t length = std::min(coding::get_u32(d + kSourceLengthField), kernel::bytes_after(far));
        return read_picture({ bytes, length });
    }
    case kSourceResource:
        return dib_of_resource(coding::get_u16(d + kSourceHandle), coding::get_u32(d + kSourceLengthField));
    case kSourceFile:
        // The handle field is 16 bits wide. The length field bounds how much is read from the
        // file.
        return read_picture(
            static_cast<HFILE>(coding::get_u16(d + kSourceHandle)), coding::get_u32(d + kSourceLengthField));
    default: return nothing_there();
    }
}

// The origin is clamped into the picture, and a width or height of 0 or less means the whole
// extent. For example, on a 100x50 picture, an x of 90 with a width of 30 gives x 90 and width
// min(30, 100-90) = 10, and an x of -5 becomes 0.
ShownPart shown_part(const uint8_t* d, const Dib& dib)
{
    ShownPart p;
    p.x = std::clamp<int32_t>(coding::get_i16(d + kSourceShownX), 0, dib.width);
    p.y = std::clamp<int32_t>(coding::get_i16(d + kSourceShownY), 0, dib.height);
    int32_t w = coding::get_i16(d + kSourceShownWidth);
    int32_t h = coding::get_i16(d + kSourceShownHeight);
    // A descriptor that names no size shows the whole picture.
    p.width = std::min(w > 0 ? w : dib.width, dib.width - p.x);
    p.height = std::min(h > 0 ? h : dib.height, dib.height - p.y);
    return p;
}

void describe_file_picture(
    std::span<uint8_t, 30> d, HFILE file, uint32_t length, uint16_t mark, int32_t width, int32_t height, uint16_t bits)
{
    // Zeroing first leaves the shown x and y at 0, so together with the full width and height the
    // whole picture is shown.
    std::fill(d.begin(), d.end(), 0);
    d[kSourceKind] = kSourceFile;
    coding::put_u16(d.data() + kSourceShownWidth, static_cast<uint16_t>(width));
    coding::put_u16(d.data() + kSourceShownHeight, static_cast<uint16_t>(height));
    coding::put_u16(d.data() + kSourceVariant, mark == kMonochromeMark ? kVariantMonochrome : kVariantColour);
    coding::put_u16(d.data() + kSourceWidth, static_cast<uint16_t>(width));
    coding::put_u16(d.data() + kSourceHeight, static_cast<uint16_t>(height));
    coding::put_u16(d.data() + kSourceBits, bits);
    coding::put_u16(d.data() + kSourceHandle, static_cast<uint16_t>(file));
    coding::put_u32(d.data() + kSourceLengthField, length);
}

} // namespace pictures
