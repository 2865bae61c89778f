/*
 * Decodes RLE4 and RLE8 streams into an image with one byte per pixel, and encodes such images
 * back. A Cursor holds the decoder's write position and drops writes outside the image. It also
 * marks in written which pixels the stream set. The decode loop reads byte pairs and dispatches
 * runs and escapes. Both encoders share encode_rows, which chooses runs, absolute stretches or
 * runs of one for each row. They differ only in how an absolute stretch is packed.
 */
#include "platform/gdi/rle.h"

namespace gdi {
namespace {

class Cursor {
public:
    explicit Cursor(RleImage& image) : m_image(image) { }

    void put(uint8_t value)
    {
        // A dropped write still advances x, so a run that crosses the right edge does not wrap to
        // the next row.
        if (m_x >= 0 && m_x < m_image.width && m_y >= 0 && m_y < m_image.height) {
            size_t i = static_cast<size_t>(m_y) * static_cast<size_t>(m_image.width) + static_cast<size_t>(m_x);
            m_image.indices[i] = value;
            m_image.written[i] = 1;
        }
        ++m_x;
    }
    void end_line()
    {
        m_x = 0;
        ++m_y;
    }
    void move(int32_t dx, int32_t dy)
    {
        m_x += dx;
        m_y += dy;
    }
    // The end-of-bitmap escape may follow the last row's end-of-line, so reading goes on one row below.
    bool past_image() const { return m_y > m_image.height; }

private:
    RleImage& m_image;
    int32_t m_x = 0;
    int32_t m_y = 0;
};

} // namespace

bool rle_decode(std::span<const uint8_t> in, int bits_per_pixel, RleImage& image)
{
    // The product is computed in size_t. indices keeps any values already there, which skipped
    // pixels show, while written starts all zero.
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    image.indices.resize(pixels);
    image.written.assign(pixels, 0);
    const bool four = bits_per_pixel == 4;
    Cursor cursor(image);
    size_t i = 0;
    // The loop needs a whole pair, so a trailing odd byte is ignored. It also stops once the
    // cursor passes the row just below the image.
    while (i + 1 < in.size() && !cursor.past_image()) {
        uint8_t count = in[i];
        uint8_t value = in[i + 1];
        i += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                cursor.put(four ? static_cast<uint8_t>((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0: cursor.end_line(); break;
        case 1: return true;
        case 2:
            if (i + 1 >= in.size())
                return false;
            // dy adds to the row index. With rows stored bottom first, that moves up.
            cursor.move(in[i], in[i + 1]);
            i += 2;
            break;
        default: {
            // c nibbles take (c + 1) / 2 bytes, padded to an even count. For example, RLE4 with c
            // = 5 reads 3 bytes and skips 4.
            size_t bytes = four ? (value + 1u) / 2u : value;
            size_t padded = (bytes + 1u) & ~size_t { 1 };
            // Only the unpadded bytes must be present. A missing pad byte simply ends the loop at
            // its next check.
            if (i + bytes > in.size())
                return false;
            for (unsigned k = 0; k < value; ++k) {
                uint8_t b = in[i + (four ? k / 2 : k)];
                cursor.put(four ? static_cast<uint8_t>((k & 1) ? b & 0x0F : b >> 4) : b);
            }
            i += padded;
            break;
        }
        }
    }
    // The input ran out, or the cursor left the image, before an end-of-bitmap escape.
    return false;
}

namespace {

// Length of the run of equal values starting at i (at most 255).
int32_t run_at(const uint8_t* row, int32_t width, int32_t i)
{
    int32_t n = 1;
    // The run is capped at 255 because its count is one byte.
    while (i + n < width && n < 255 && row[i + n] == row[i])
        ++n;
    return n;
}

template<typename EmitAbsolute>
void encode_rows(std::vector<uint8_t>& out, const uint8_t* indices, int32_t width, int32_t rows, bool four,
    EmitAbsolute emit_absolute)
{
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = indices + static_cast<ptrdiff_t>(y) * width;
        int32_t x = 0;
        while (x < width) {
            int32_t run = run_at(row, width, x);
            if (run >= 2) {
                out.push_back(static_cast<uint8_t>(run));
                // For RLE4 the value fills both nibbles, so the alternating decode repeats it.
                // This needs values 0..15.
                out.push_back(four ? static_cast<uint8_t>((row[x] << 4) | row[x]) : row[x]);
                x += run;
                continue;
            }
            // A stretch of values that each differ from the next one.
            int32_t end = x + 1;
            // The stretch grows only while each next position starts a run of one, so it stops
            // before a value that begins a longer run. It is capped at 255.
            while (end < width && end - x < 255 && run_at(row, width, end) == 1)
                ++end;
            // Counts 0..2 are other escapes, so absolute mode needs at least three values. For
            // example, 1, 2 is written as (1,1)(1,2).
            if (end - x >= 3) {
                emit_absolute(row + x, end - x);
            } else {
                for (int32_t k = x; k < end; ++k) {
                    out.push_back(1);
                    // An RLE4 run of one reads only the high nibble.
                    out.push_back(four ? static_cast<uint8_t>(row[k] << 4) : row[k]);
                }
            }
            x = end;
        }
        // Each row ends with an end-of-line escape (0,0), and the whole stream with end-of-bitmap
        // (0,1).
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
}

} // namespace

std::vector<uint8_t> rle8_encode(const uint8_t* indices, int32_t width, int32_t rows)
{
    std::vector<uint8_t> out;
    encode_rows(out, indices, width, rows, false, [&](const uint8_t* values, int32_t n) {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), values, values + n);
        // An odd byte count gets a pad byte, matching the decoder's padded skip.
        if (n & 1)
            out.push_back(0);
    });
    return out;
}

std::vector<uint8_t> rle4_encode(const uint8_t* indices, int32_t width, int32_t rows)
{
    std::vector<uint8_t> out;
    encode_rows(out, indices, width, rows, true, [&](const uint8_t* values, int32_t n) {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(n));
        size_t bytes = static_cast<size_t>(n + 1) / 2;
        for (size_t b = 0; b < bytes; ++b) {
            uint8_t hi = values[2 * b] & 0x0F;
            // An odd count leaves the last low nibble zero.
            uint8_t lo = (2 * b + 1 < static_cast<size_t>(n)) ? values[2 * b + 1] & 0x0F : 0;
            out.push_back(static_cast<uint8_t>((hi << 4) | lo));
        }
        if (bytes & 1)
            out.push_back(0);
    });
    return out;
}

} // namespace gdi
