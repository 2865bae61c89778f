// Arbitrary bytes as a picture block of a cardfile: the first four bytes stand in the block's length
// dword, the rest is its picture data. The picture is positioned on, read, drawn from a picture
// variable and copied into another cardfile.
#include "fuzz/cardfile_fuzz_world.h"

#include "platform/coding.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/pictures/picture_table.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    auto& w = cardfile_fuzz::world();
    // The cardfile that receives the copied picture; its handle block is made once per process.
    static void* other = TAVALLOC(120);
    uint8_t s = 0;
    OPEN_CARDFILE(3, w.handle, "C:\\P.CRD", w.card, &s);
    OPEN_CARDFILE(3, other, "C:\\Q.CRD", w.card, &s);
    cardfile::HandleView h(w.handle);
    // Taken before the block is added; the first four input bytes are later written at this
    // offset, in place of the length the block was given.
    uint32_t offset = h.table_offset();
    // The callback writes the picture data, input less its first four bytes, at the position it is
    // given, and reports that length; a failed write is reported as a full disk.
    auto added = pictures::add_picture_block(h, [&](HFILE file, uint32_t at) -> tav::Result<uint32_t> {
        if (!cardfile::io::write_all(file, at, std::span<const uint8_t>(data + 4, size - 4)))
            return tav::Status::dos(tav::Operation::WriteFile, nullptr, kernel::DosError::DiskFull);
        return static_cast<uint32_t>(size - 4);
    });
    if (added.ok()) {
        (void)cardfile::io::write_all(h.file(), offset, std::span<const uint8_t>(data, 4));
        std::array<uint8_t, pictures::kDescriptorSize> d {};
        HDC dc = CreateCompatibleDC(0);
        // A 32 by 32 canvas is selected into the DC so the drawing calls have a target; the old
        // object is put back before the canvas is deleted.
        HBITMAP canvas = CreateBitmap(32, 32, 1, 24, nullptr);
        HGDIOBJ old = SelectObject(dc, canvas);
        if (GET_CARDFILE_PCID(w.handle, 1, d.data())) {
            if (HBITMAP b = GET_IMG_BITMAP(dc, d.data()))
                DeleteObject(b);
        }
        // A picture variable of the in-cardfile kind that names the open cardfile by its far
        // pointer and picture 1.
        std::array<uint8_t, pictures::kVariableSize> variable {};
        variable[pictures::kVariableKind] = pictures::kVariableInCardfile;
        coding::put_u32(variable.data() + pictures::kVariableCardfile, kernel::far_of(w.handle));
        coding::put_u32(variable.data() + pictures::kVariableValue, 1);
        DISPLAY_IMAGE_VAR(0, dc, variable.data(), 0, 0, 32, 32);
        uint32_t from = 1, to = 0;
        // Copies picture 1 into the other cardfile.
        TRANSFER_CARD_IMAGE(other, w.handle, &from, &to);
        SelectObject(dc, old);
        DeleteObject(canvas);
        DeleteDC(dc);
    }
    CLOSE_CARDFILE(w.handle, &s);
    CLOSE_CARDFILE(other, &s);
    return 0;
}
