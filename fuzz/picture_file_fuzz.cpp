// Arbitrary bytes as a picture file: read from memory, loaded from an open file, taken through a
// picture source descriptor, and drawn plain and transparent onto a small canvas.
#include "fuzz/cardfile_fuzz_world.h"

#include "platform/coding.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/dos_file_api.h"
#include "platform/kernel/segments.h"
#include "runtime/pictures/picture_file.h"
#include "runtime/pictures/picture_format.h"

#include <algorithm>
#include <array>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& w = cardfile_fuzz::world();
    (void)pictures::read_picture(std::span<const uint8_t>(data, size));

    w.write("P.PNT", data, size);
    HFILE file = _lopen("C:\\P.PNT", 0);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP canvas = CreateBitmap(48, 48, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    if (file != HFILE_ERROR) {
        if (HBITMAP loaded = LOAD_DIB_PNT(file, dc))
            DeleteObject(loaded);
        _lclose(file);
    }
    // The same bytes as a picture held in memory, its shown part taken from the input too.
    if (size > 0) {
        auto* block = static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(size)));
        std::memcpy(block, data, size);
        std::array<uint8_t, pictures::kDescriptorSize> d {};
        d[pictures::kSourceKind] = pictures::kSourceMemory;
        coding::put_u32(d.data() + pictures::kSourceAddress, kernel::far_of(block));
        coding::put_u32(d.data() + pictures::kSourceLengthField, static_cast<uint32_t>(size));
        std::memcpy(d.data() + pictures::kSourceShownX, data, std::min<size_t>(size, 8));
        DISPLAY_IMAGE(0, dc, d.data(), -4, 3, 40, 40);
        DISPLAY_TRANSPARENT_IMAGE(0, dc, d.data(), 5, -2, 60, 30);
        TAVDEALLOC(block);
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    return 0;
}
