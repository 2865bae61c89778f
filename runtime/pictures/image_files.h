// Pictures a user already has: PNG and BMP files (and the clipboard's bitmaps) become pictures, and a
// picture can be saved out as PNG. The picture format keeps 1, 4, 8 and 24 bits per pixel with a
// colour table, so images of other forms are brought to the nearest of those:
//   - palette images keep their palette (up to 2 colours at 1 bit, 16 at 4, 256 at 8); partly
//     transparent palette colours are laid over white, the colour that transparent drawing leaves out;
//   - grey images become 8-bit pictures with a grey colour table, or 1-bit ones when only black and
//     white occur;
//   - true-colour images, with or without transparency or 16-bit channels, become 24-bit pictures,
//     transparency laid over white.
// Every reader is bounded by the bytes it is given and refuses what does not fit a picture.
#pragma once

#include "platform/types.h"
#include "runtime/cardfile/cardfile_handle.h"
#include "runtime/pictures/dib.h"
#include "runtime/status.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

// The largest image file read whole.
constexpr uint32_t kLargestImageFile = 64u * 1024 * 1024;

tav::Result<Dib> dib_from_png(std::span<const uint8_t> bytes);
// A BMP file: its 14-byte file header, then a packed DIB whose bits start where the header says.
tav::Result<Dib> dib_from_bmp(std::span<const uint8_t> bytes);
// A PNG or a BMP file, told apart by their first bytes.
tav::Result<Dib> dib_from_image_file(std::span<const uint8_t> bytes);

// The PNG form of a picture: palette pictures as palette PNGs, 24-bit ones as RGB.
tav::Result<std::vector<uint8_t>> png_of(const Dib& dib);

// Reads a PNG or BMP file named by a DOS path.
tav::Result<Dib> read_image_file(const char* path);
// Writes a picture as a PNG file named by a DOS path (replacing one that is there).
tav::Status write_png_file(const Dib& dib, const char* path);

// The clipboard's picture: a device-independent bitmap, else a bitmap. No picture there is
// FileNotFound; a clipboard that cannot be opened is AccessDenied.
tav::Result<Dib> clipboard_picture(HWND owner);

// Adds a PNG or BMP file to a cardfile as a picture; its new number.
tav::Result<uint32_t> add_image_file(cardfile::HandleView& h, const char* path);
// Saves picture k of a cardfile as a PNG file.
tav::Status export_picture_png(cardfile::HandleView& h, uint32_t number, const char* path);

} // namespace pictures
