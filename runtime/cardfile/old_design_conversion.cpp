#include "runtime/cardfile/old_design_conversion.h"

#include "runtime/cardfile/le_bytes.h"

#include <cstring>
#include <vector>

namespace cardfile {

namespace {

constexpr uint32_t kDesignHeader = 0x20;
constexpr uint32_t kObjectSize = 0x30;
constexpr uint16_t kLineUnit = 154;

// Reads and writes of the design being converted, each checked against the block. A design from a
// file may say anything about its own offsets, so one failed check spoils the whole conversion.
class DesignBytes {
public:
    explicit DesignBytes(std::span<uint8_t> block) : m_block(block) { }

    bool failed() const { return m_failed; }
    uint32_t size() const { return static_cast<uint32_t>(m_block.size()); }

    bool fits(uint32_t offset, uint32_t width)
    {
        if (offset > m_block.size() || width > m_block.size() - offset)
            m_failed = true;
        return !m_failed;
    }
    uint8_t u8(uint32_t at) { return fits(at, 1) ? m_block[at] : 0; }
    uint16_t u16(uint32_t at) { return fits(at, 2) ? get_u16(m_block, at) : 0; }
    void set_u8(uint32_t at, uint8_t v)
    {
        if (fits(at, 1))
            m_block[at] = v;
    }
    void set_u16(uint32_t at, uint16_t v)
    {
        if (fits(at, 2))
            put_u16(m_block, at, v);
    }
    // A word that would leave 0..0xFFFF names no place in a design: the design is spoiled.
    void add_u16(uint32_t at, int32_t delta)
    {
        int32_t value = u16(at) + delta;
        if (value < 0 || value > 0xFFFF)
            m_failed = true;
        else
            set_u16(at, static_cast<uint16_t>(value));
    }
    // Moves [from, from + n) to `to` (ranges may overlap).
    void move(uint32_t to, uint32_t from, uint32_t n)
    {
        if (fits(from, n) && fits(to, n))
            std::memmove(m_block.data() + to, m_block.data() + from, n);
    }
    void zero(uint32_t at, uint32_t n)
    {
        if (fits(at, n))
            std::memset(m_block.data() + at, 0, n);
    }

private:
    std::span<uint8_t> m_block;
    bool m_failed = false;
};

// Moves a coarse position byte pair set (x, y, width, height as bytes at `at`) to words in pixels and
// line units: x and width in units of 8 pixels, y and height in lines.
void widen_positions(DesignBytes& d, uint32_t at)
{
    uint8_t x = d.u8(at), y = d.u8(at + 1), w = d.u8(at + 2), h = d.u8(at + 3);
    d.set_u16(at, static_cast<uint16_t>(x * 8));
    d.set_u16(at + 2, static_cast<uint16_t>(y * kLineUnit));
    d.set_u16(at + 4, static_cast<uint16_t>(w * 8));
    d.set_u16(at + 6, static_cast<uint16_t>(h * kLineUnit));
}

// The offset just past the binding list's last entry (where its 0xFFFF ends the walk).
uint32_t binding_list_end(DesignBytes& d, uint32_t start)
{
    uint32_t at = start;
    while (!d.failed() && d.u16(at) != 0xFFFF) {
        uint16_t length = d.u16(at + 2);
        if (length < 4) {
            d.fits(d.size(), 1); // a binding that does not advance would loop forever
            break;
        }
        at += length;
    }
    return at;
}

void convert_objects(DesignBytes& d, uint32_t display_list)
{
    uint32_t count = d.u8(3);
    for (uint32_t i = 1; i < count && !d.failed(); ++i) {
        uint32_t rec = kDesignHeader + kObjectSize * i;
        if (!d.fits(rec, kObjectSize))
            return;
        uint8_t type = d.u8(rec);
        uint16_t old_w0a = d.u16(rec + 0x0A);
        uint16_t old_w0c = d.u16(rec + 0x0C);
        uint8_t old_b8 = d.u8(rec + 8);

        uint16_t options = static_cast<uint16_t>(d.u16(rec + 2) & 0x0007);
        uint8_t flags = d.u8(rec + 1);
        if (type == 3 || ((flags & 0x80) && (options & 0x0002))) {
            uint16_t y = d.u16(rec + 8);
            d.set_u16(rec + 8, static_cast<uint16_t>((y >> 3) * kLineUnit + (y & 7) * 19));
            options = static_cast<uint16_t>((options | 0x0200) & ~0x0002);
        } else {
            widen_positions(d, rec + 6);
        }

        if (type == 13 || type == 12) {
            options |= 0x0008;
            if (flags & 0x08) {
                d.set_u8(rec + 1, static_cast<uint8_t>((flags & ~0x03) | 0x02));
            } else if ((options & 0x0006) == 0x0006) {
                d.set_u16(rec + 0x0E, 0);
                options = static_cast<uint16_t>((options | 0x0010) & ~0x0002);
            } else {
                uint32_t entry = display_list + d.u16(rec + 0x0E);
                d.set_u8(entry + 1, static_cast<uint8_t>(d.u8(entry + 1) | 0x01));
            }
        } else if (type == 11) {
            d.set_u16(rec + 0x2C, old_w0c);
            uint32_t entry = display_list + d.u16(rec + 0x0E);
            d.set_u16(entry + 4, old_w0a);
            d.set_u8(entry + 1, static_cast<uint8_t>(d.u8(entry + 1) | 0x02));
        } else if (type == 7) {
            d.set_u8(rec + 1, static_cast<uint8_t>((d.u8(rec + 1) | 0x10) & ~0x20));
            d.set_u16(rec + 0x0E, 0);
            uint16_t length = static_cast<uint16_t>(old_b8 + 1);
            if (d.u8(rec + 1) & 0x40)
                length = static_cast<uint16_t>(length * d.u16(rec + 0x2E));
            d.set_u16(rec + 0x2C, length);
        } else {
            d.set_u16(rec + 0x2C, old_w0a);
        }
        d.set_u16(rec + 2, options);
    }
}

// Closes the gap the old format left between the end of the binding list and the display list. The
// display list's old start is preceded by the list's 0xFFFF end word, which moves with it.
void close_binding_gap(DesignBytes& d)
{
    uint32_t bindings = d.u16(0x0A);
    uint32_t display = d.u16(0x08);
    uint32_t design_end = d.u16(0x06);
    uint32_t entries_end = binding_list_end(d, bindings);
    if (d.failed() || display < 2 || display - 2 <= entries_end || design_end < display)
        return;
    uint32_t distance = display - 2 - entries_end;
    d.move(entries_end, display - 2, design_end - (display - 2));
    d.zero(design_end - distance, distance);
    d.add_u16(0x04, -static_cast<int32_t>(distance));
    d.add_u16(0x06, -static_cast<int32_t>(distance));
    d.add_u16(0x08, -static_cast<int32_t>(distance));
}

// Turns a label text that starts at `from` into one at `from - 2`: carriage returns (and tabs, for which
// the text has no room of its own) become spaces, and the two bytes gained carry two trailing spaces.
void shift_label_text(DesignBytes& d, uint32_t from, uint32_t entry_end)
{
    std::vector<uint8_t> text;
    uint32_t at = from;
    while (at < entry_end && d.u8(at) != 0) {
        uint8_t c = d.u8(at);
        text.push_back(c == 13 || c == 9 ? ' ' : c);
        ++at;
    }
    if (at >= entry_end || d.failed())
        return;
    text.push_back(' ');
    text.push_back(' ');
    text.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
        d.set_u8(from - 2 + static_cast<uint32_t>(i), text[i]);
}

void convert_display_entries(DesignBytes& d)
{
    uint32_t entries = static_cast<uint32_t>(d.u8(2) > d.u8(3) ? d.u8(2) - d.u8(3) : 0);
    uint32_t entry = d.u16(0x08);
    for (uint32_t n = 0; n < entries && !d.failed(); ++n) {
        uint8_t type = d.u8(entry);
        uint8_t flags = d.u8(entry + 1);
        uint16_t length = d.u16(entry + 2);
        if (length < 4 || !d.fits(entry, length))
            return;
        if (type == 1) {
            d.set_u8(entry + 1, static_cast<uint8_t>(flags | 0x10));
        } else if (!(flags & 0x01)) {
            uint32_t design_end = d.u16(0x06);
            uint32_t at = entry + 8;
            if (at > design_end || !d.fits(design_end, 4))
                return;
            d.move(at + 4, at, design_end - at);
            d.zero(at, 4);
            d.add_u16(0x04, 4);
            d.add_u16(0x06, 4);
            uint32_t count = d.u8(3);
            uint32_t display_list = d.u16(0x08);
            for (uint32_t i = 1; i < count; ++i) {
                uint32_t rec = kDesignHeader + kObjectSize * i;
                uint8_t kind = d.u8(rec);
                if ((kind == 11 || kind == 12 || kind == 13) && !(d.u16(rec + 2) & 0x0010)
                    && display_list + d.u16(rec + 0x0E) > entry)
                    d.add_u16(rec + 0x0E, 4);
            }
            widen_positions(d, entry + 4);
            length = static_cast<uint16_t>(length + 4);
            d.set_u16(entry + 2, length);
            if (flags & 0x02)
                shift_label_text(d, entry + 0x0E, entry + length);
        }
        entry += length;
    }
}

} // namespace

bool convert_old_design(std::span<uint8_t> block)
{
    DesignBytes d(block);
    uint32_t stored_end = d.u16(0x06);
    if (d.failed() || stored_end < kDesignHeader || d.u16(0x08) > stored_end || d.u16(0x0A) > stored_end
        || !d.fits(kDesignHeader + kObjectSize, stored_end - kDesignHeader))
        return false;

    // 1. Room for the card's own record.
    d.move(kDesignHeader + kObjectSize, kDesignHeader, stored_end - kDesignHeader);
    d.set_u8(2, static_cast<uint8_t>(d.u8(2) + 1));
    d.set_u8(3, static_cast<uint8_t>(d.u8(3) + 1));
    for (uint32_t field : { 0x04u, 0x06u, 0x08u, 0x0Au })
        d.add_u16(field, kObjectSize);

    // 2. The card record, its size from the header's coarse bytes.
    d.zero(kDesignHeader, kObjectSize);
    d.set_u8(kDesignHeader, 32);
    d.set_u8(kDesignHeader + 1, 2);
    d.set_u16(kDesignHeader + 6, static_cast<uint16_t>(d.u8(0x0E) * 8));
    d.set_u16(kDesignHeader + 8, static_cast<uint16_t>(d.u8(0x0F) * kLineUnit));

    // 3. Event bindings of type 0x1E name their object by design offset, which moved.
    uint32_t at = d.u16(0x0A);
    while (!d.failed() && d.u16(at) != 0xFFFF) {
        uint16_t length = d.u16(at + 2);
        if (length < 4)
            return false;
        if (d.u8(at) == 0x1E)
            d.add_u16(at + 4, kObjectSize);
        at += length;
    }

    // 4. to 7.
    convert_objects(d, d.u16(0x08));
    close_binding_gap(d);
    convert_display_entries(d);
    d.set_u16(0, static_cast<uint16_t>((d.u16(0) & 0x1777) | 0x0180));

    uint32_t total = d.u16(0x04);
    uint32_t design_end = d.u16(0x06);
    if (d.failed() || design_end > total || total > block.size() || d.u16(0x08) > design_end
        || d.u16(0x0A) > design_end)
        return false;
    return true;
}

} // namespace cardfile
