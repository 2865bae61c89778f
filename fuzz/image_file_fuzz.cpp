// Arbitrary bytes as a picture a user brings in: a PNG or BMP file, or a packed device-independent
// bitmap as the clipboard and bitmap resources hold one. What reads is made into a bitmap and written
// out as PNG again.
#include "platform/gdi/gdi.h"
#include "runtime/pictures/dib.h"
#include "runtime/pictures/image_files.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    tav::Result<pictures::Dib> dib
        = (data[0] & 1) ? pictures::dib_from_packed(rest) : pictures::dib_from_image_file(rest);
    if (!dib.ok())
        return 0;
    // Small pictures only go on: a large one would spend the run on drawing, not on reading.
    if (static_cast<int64_t>(dib.value().width) * dib.value().height <= 256 * 256) {
        HDC dc = CreateCompatibleDC(0);
        if (HBITMAP b = pictures::bitmap_of(dc, dib.value()))
            DeleteObject(b);
        DeleteDC(dc);
        (void)pictures::png_of(dib.value());
    }
    return 0;
}
