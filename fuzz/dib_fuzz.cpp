// Feeds arbitrary bytes to the readers of pictures: run-length streams of 4 and 8 bits, and device-
// independent bitmaps whose header and colour table come from the input, drawn onto a small screen.
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_records.h"
#include "platform/gdi/rle.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

// The bytes a header of this shape needs for its uncompressed bits; callers of the DIB services
// guarantee that much, so the harness pads the input to it (the picture reader checks it in real use).
size_t uncompressed_size(const BITMAPINFOHEADER& h)
{
    int64_t width = h.biWidth < 0 ? -static_cast<int64_t>(h.biWidth) : h.biWidth;
    int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    int64_t stride = (width * h.biBitCount + 31) / 32 * 4;
    return static_cast<size_t>(stride * height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint8_t mode = data[0];
    std::span<const uint8_t> rest(data + 1, size - 1);

    if (mode & 1) {
        gdi::RleImage image;
        image.width = 1 + data[1] % 64;
        image.height = 1 + data[2] % 64;
        image.indices.assign(static_cast<size_t>(image.width * image.height), 0);
        image.written.assign(image.indices.size(), 0);
        gdi::rle_decode(rest.subspan(2), (mode & 2) ? 4 : 8, image);
        return 0;
    }

    if (rest.size() < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER header;
    std::memcpy(&header, rest.data(), sizeof header);
    header.biSize = sizeof header;
    // Keep the picture small enough to draw quickly; its other fields stay as the input gave them.
    header.biWidth %= 200;
    header.biHeight %= 200;
    static constexpr uint16_t kDepths[] = { 1, 4, 8, 24 };
    header.biBitCount = kDepths[header.biBitCount % 4];
    std::span<const uint8_t> after = rest.subspan(sizeof header);
    size_t colours = 256;
    std::vector<uint8_t> info(sizeof header + colours * 4);
    std::memcpy(info.data(), &header, sizeof header);
    std::memcpy(info.data() + sizeof header, after.data(), std::min(after.size(), colours * 4));
    std::span<const uint8_t> bits_in
        = after.size() > colours * 4 ? after.subspan(colours * 4) : std::span<const uint8_t> {};

    std::vector<uint8_t> bits(bits_in.begin(), bits_in.end());
    if (bits.empty())
        bits.push_back(0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    // A compressed picture is bounded by its image size, as the picture reader always sets it.
    if (h->biCompression == 1 || h->biCompression == 2)
        h->biSizeImage = static_cast<DWORD>(bits.size());
    else if (bits.size() < uncompressed_size(*h))
        bits.resize(uncompressed_size(*h));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    HDC dc = gdi::create_dc_for_surface(surface);
    auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
    SetDIBitsToDevice(dc, 0, 0, 64, 64, 0, 0, 0, 200, bits.data(), bmi, DIB_RGB_COLORS);
    StretchDIBits(dc, 0, 0, 32, 48, 0, 0, 100, 100, bits.data(), bmi, DIB_RGB_COLORS, 0x00CC0020);
    HBITMAP bitmap = CreateDIBitmap(dc, h, 4 /* CBM_INIT */, bits.data(), bmi, DIB_RGB_COLORS);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(dc);
    cairo_surface_destroy(surface);
    return 0;
}
