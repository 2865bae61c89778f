#include "runtime/cardfile/old_design_conversion.h"

#include "runtime/cardfile/le_bytes.h"
#include "runtime/cardfile/old_design_format.h"

#include "runtime/designs/design_format.h"

#include <cstring>
#include <vector>

namespace cardfile {

namespace {

namespace header = cards::design;
namespace object = cards::design::object;
using namespace old_design;

constexpr uint32_t kDesignHeader = cards::design::kHeaderSize;
constexpr uint32_t kObjectSize = cards::design::kObjectSize;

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
    while (!d.failed() && d.u16(at) != cards::design::kBindingListEnd) {
        uint16_t length = d.u16(at + cards::design::binding::kLength);
        if (length < cards::design::binding::kTarget) {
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
        uint16_t old_w0a = d.u16(rec + kObjectOldWord0A);
        uint16_t old_w0c = d.u16(rec + kObjectOldWord0C);
        uint8_t old_b8 = d.u8(rec + kObjectTextLength);

        uint16_t options = static_cast<uint16_t>(d.u16(rec + object::kOptions) & kOldOptionsKept);
        uint8_t flags = d.u8(rec + object::kFlags);
        if (type == header::kPicture || ((flags & kOldFlagLineY) && (options & header::kDropDown))) {
            uint16_t y = d.u16(rec + kObjectOldY);
            d.set_u16(rec + object::kY, static_cast<uint16_t>((y >> 3) * kLineUnit + (y & 7) * kLineRow));
            options = static_cast<uint16_t>((options | header::kPixelHeight) & ~header::kDropDown);
        } else {
            widen_positions(d, rec + kObjectPositions);
        }

        if (type == header::kPushButton || type == header::kCardLink) {
            options |= header::kEnterEnds;
            if (flags & header::kFlag08) {
                d.set_u8(rec + object::kFlags, static_cast<uint8_t>((flags & ~header::kStateMask) | 0x02));
            } else if ((options & (header::kDropDown | header::kShownAsList))
                == (header::kDropDown | header::kShownAsList)) {
                d.set_u16(rec + object::kExtra, 0);
                options = static_cast<uint16_t>((options | header::kDetachedList) & ~header::kDropDown);
            } else {
                uint32_t entry = display_list + d.u16(rec + object::kExtra);
                d.set_u8(entry + kEntryFlags, static_cast<uint8_t>(d.u8(entry + kEntryFlags) | kEntryHasWordPositions));
            }
        } else if (type == header::kCheckBoxGroup) {
            d.set_u16(rec + object::kKindWord, old_w0c);
            uint32_t entry = display_list + d.u16(rec + object::kExtra);
            d.set_u16(entry + kEntryGroupWord, old_w0a);
            d.set_u8(entry + kEntryFlags, static_cast<uint8_t>(d.u8(entry + kEntryFlags) | kEntryIsLabel));
        } else if (type == header::kText) {
            d.set_u8(rec + object::kFlags,
                static_cast<uint8_t>((d.u8(rec + object::kFlags) | header::kCheckBoxes) & ~header::kInitialValue));
            d.set_u16(rec + object::kExtra, 0);
            uint16_t length = static_cast<uint16_t>(old_b8 + 1);
            if (d.u8(rec + object::kFlags) & header::kListVariable)
                length = static_cast<uint16_t>(length * d.u16(rec + object::kCapacity));
            d.set_u16(rec + object::kKindWord, length);
        } else {
            d.set_u16(rec + object::kKindWord, old_w0a);
        }
        d.set_u16(rec + object::kOptions, options);
    }
}

// Closes the gap the old format left between the end of the binding list and the display list. The
// display list's old start is preceded by the list's 0xFFFF end word, which moves with it.
void close_binding_gap(DesignBytes& d)
{
    uint32_t bindings = d.u16(header::kBindingOffset);
    uint32_t display = d.u16(header::kDisplayOffset);
    uint32_t design_end = d.u16(header::kDataOffset);
    uint32_t entries_end = binding_list_end(d, bindings);
    if (d.failed() || display < 2 || display - 2 <= entries_end || design_end < display)
        return;
    uint32_t distance = display - 2 - entries_end;
    d.move(entries_end, display - 2, design_end - (display - 2));
    d.zero(design_end - distance, distance);
    d.add_u16(header::kTotalSize, -static_cast<int32_t>(distance));
    d.add_u16(header::kDataOffset, -static_cast<int32_t>(distance));
    d.add_u16(header::kDisplayOffset, -static_cast<int32_t>(distance));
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
    uint8_t all = d.u8(header::kEntryCount), objects = d.u8(header::kObjectCount);
    uint32_t entries = static_cast<uint32_t>(all > objects ? all - objects : 0);
    uint32_t entry = d.u16(header::kDisplayOffset);
    for (uint32_t n = 0; n < entries && !d.failed(); ++n) {
        uint8_t type = d.u8(entry);
        uint8_t flags = d.u8(entry + kEntryFlags);
        uint16_t length = d.u16(entry + kEntryLength);
        if (length < kEntryPositions || !d.fits(entry, length))
            return;
        if (type == kEntryTypeText) {
            d.set_u8(entry + kEntryFlags, static_cast<uint8_t>(flags | 0x10));
        } else if (!(flags & kEntryHasWordPositions)) {
            uint32_t design_end = d.u16(header::kDataOffset);
            uint32_t at = entry + kEntryOldEnd;
            if (at > design_end || !d.fits(design_end, 4))
                return;
            d.move(at + 4, at, design_end - at);
            d.zero(at, 4);
            d.add_u16(header::kTotalSize, 4);
            d.add_u16(header::kDataOffset, 4);
            uint32_t count = d.u8(header::kObjectCount);
            uint32_t display_list = d.u16(header::kDisplayOffset);
            for (uint32_t i = 1; i < count; ++i) {
                uint32_t rec = kDesignHeader + kObjectSize * i;
                uint8_t kind = d.u8(rec);
                if ((kind == header::kCheckBoxGroup || kind == header::kCardLink || kind == header::kPushButton)
                    && !(d.u16(rec + object::kOptions) & header::kDetachedList)
                    && display_list + d.u16(rec + object::kExtra) > entry)
                    d.add_u16(rec + object::kExtra, 4);
            }
            widen_positions(d, entry + kEntryPositions);
            length = static_cast<uint16_t>(length + 4);
            d.set_u16(entry + kEntryLength, length);
            if (flags & kEntryIsLabel)
                shift_label_text(d, entry + kEntryLabelText, entry + length);
        }
        entry += length;
    }
}

} // namespace

bool convert_old_design(std::span<uint8_t> block)
{
    DesignBytes d(block);
    uint32_t stored_end = d.u16(header::kDataOffset);
    if (d.failed() || stored_end < kDesignHeader || d.u16(header::kDisplayOffset) > stored_end
        || d.u16(header::kBindingOffset) > stored_end
        || !d.fits(kDesignHeader + kObjectSize, stored_end - kDesignHeader))
        return false;

    // 1. Room for the card's own record.
    d.move(kDesignHeader + kObjectSize, kDesignHeader, stored_end - kDesignHeader);
    d.set_u8(header::kEntryCount, static_cast<uint8_t>(d.u8(header::kEntryCount) + 1));
    d.set_u8(header::kObjectCount, static_cast<uint8_t>(d.u8(header::kObjectCount) + 1));
    for (size_t field : { header::kTotalSize, header::kDataOffset, header::kDisplayOffset, header::kBindingOffset })
        d.add_u16(static_cast<uint32_t>(field), kObjectSize);

    // 2. The card record, its size from the header's coarse bytes.
    d.zero(kDesignHeader, kObjectSize);
    d.set_u8(kDesignHeader + object::kKind, header::kCardRecord);
    d.set_u8(kDesignHeader + header::card_record::kState, header::card_record::kNoChildWindow);
    d.set_u16(kDesignHeader + header::card_record::kWidth, static_cast<uint16_t>(d.u8(kCardWidthEighths) * 8));
    d.set_u16(kDesignHeader + header::card_record::kHeight, static_cast<uint16_t>(d.u8(kCardHeightLines) * kLineUnit));

    // 3. Event bindings of type 0x1E name their object by design offset, which moved.
    uint32_t at = d.u16(header::kBindingOffset);
    while (!d.failed() && d.u16(at) != header::kBindingListEnd) {
        uint16_t length = d.u16(at + header::binding::kLength);
        if (length < header::binding::kTarget)
            return false;
        if (d.u8(at + header::binding::kType) == kEventByObjectOffset)
            d.add_u16(at + header::binding::kTarget, kObjectSize);
        at += length;
    }

    // 4. to 7.
    convert_objects(d, d.u16(header::kDisplayOffset));
    close_binding_gap(d);
    convert_display_entries(d);
    d.set_u16(header::kFlags, static_cast<uint16_t>((d.u16(header::kFlags) & kCardFlagsKept) | kCardFlagsConverted));

    uint32_t total = d.u16(header::kTotalSize);
    uint32_t design_end = d.u16(header::kDataOffset);
    if (d.failed() || design_end > total || total > block.size() || d.u16(header::kDisplayOffset) > design_end
        || d.u16(header::kBindingOffset) > design_end)
        return false;
    return true;
}

} // namespace cardfile
