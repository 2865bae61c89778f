// Changing a list's items: insert, remove and replace, and keeping the current and top items in step.
#include "runtime/values/lists.h"

#include <algorithm>
#include <cstring>

namespace tav {

using namespace list_format;

namespace {

// The characters a text value gives a list item: up to its first byte below 14 that is no tab mark,
// a carriage return that ends it taken along. Scanning stops once more than `limit` bytes are found,
// since no more could be stored.
uint32_t text_value_length(const uint8_t* value, uint32_t limit)
{
    uint32_t len = 0;
    while (len <= limit) {
        uint8_t b = value[len];
        if (b == kTabMark) {
            len += kTabMarkSize;
        } else if (b < kFirstPlainCharacter) {
            if (b == kCarriageReturn)
                ++len;
            break;
        } else {
            ++len;
        }
    }
    return len;
}

// The longest prefix of a text value's characters within `room` bytes that does not split a tab mark.
uint32_t whole_characters_within(const uint8_t* value, uint32_t length, uint32_t room)
{
    uint32_t pos = 0;
    while (pos < length) {
        uint32_t step = value[pos] == kTabMark ? kTabMarkSize : 1;
        if (pos + step > room)
            break;
        pos += step;
    }
    return std::min(pos, length);
}

} // namespace

void ListView::set_used(uint32_t used) const { put_u16(m_header + kUsedBytes, static_cast<uint16_t>(used)); }
void ListView::set_count(uint16_t count) const { put_u16(m_header + kCount, count); }

uint32_t ListView::offset_of_index(uint16_t index) const
{
    return index < count() ? item_offset(static_cast<uint16_t>(index + 1)) : 0;
}

// Opens `bytes` bytes at `at`, moving the rest of the data up. Refused when the data would exceed
// `limit` bytes.
bool ListView::make_room(uint32_t at, uint32_t bytes, uint32_t limit) const
{
    uint32_t u = used();
    if (at > u || u + bytes > limit)
        return false;
    std::memmove(data() + at + bytes, data() + at, u - at);
    std::memset(data() + at, 0, bytes);
    set_used(u + bytes);
    return true;
}

void ListView::remove_bytes(uint32_t at, uint32_t bytes) const
{
    uint32_t u = used();
    if (at >= u)
        return;
    bytes = std::min(bytes, u - at);
    std::memmove(data() + at, data() + at + bytes, u - at - bytes);
    // The freed tail is cleared, so bytes behind the data never look like items.
    std::memset(data() + u - bytes, 0, bytes);
    set_used(u - bytes);
}

// Indices beyond the count move to the last item; byte offsets are worked out again from the indices,
// so that after any change the offset names the start of the item its index names.
void ListView::settle_positions() const
{
    if (m_placeholder)
        return;
    uint16_t n = count();
    constexpr uint16_t kPairs[2][2] = { { kCurrentIndex, kCurrentOffset }, { kTopIndex, kTopOffset } };
    for (const auto& pair : kPairs) {
        uint16_t index = get_u16(m_header + pair[0]);
        if (index >= n)
            index = n ? static_cast<uint16_t>(n - 1) : 0;
        put_u16(m_header + pair[0], index);
        put_u16(m_header + pair[1], static_cast<uint16_t>(offset_of_index(index)));
    }
}

bool ListView::insert_item(uint16_t item) const
{
    if (m_placeholder)
        return false;
    if (item == 0)
        item = 1;
    if (item > capacity_word())
        return false;
    uint16_t n = count();
    uint32_t new_items = item <= n ? 1u : uint32_t { item } - n;
    uint32_t u = used();
    uint32_t item_size = is_text() ? 2u : width();
    uint32_t final_zero = is_text() && u == 0 ? 1u : 0u;
    uint32_t at = item <= n ? item_offset(item) : (is_text() ? text_end() : u);
    if (!make_room(at, new_items * item_size + final_zero, m_max_data))
        return false;
    if (is_text()) {
        for (uint32_t k = 0; k < new_items; ++k) {
            data()[at + 2 * k] = kLineFeed;
            data()[at + 2 * k + 1] = kCarriageReturn;
        }
    }
    set_count(static_cast<uint16_t>(n + new_items));
    settle_positions();
    return true;
}

bool ListView::pad_to(uint16_t item) const
{
    if (item <= count())
        return !m_placeholder;
    return insert_item(item);
}

bool ListView::remove_item(uint16_t item) const
{
    if (m_placeholder || item == 0 || item > count())
        return false;
    if (is_text()) {
        uint32_t start = item_offset(item);
        // The terminator goes with the item; the final zero of the list stays.
        remove_bytes(start, next_item_start(start) - start);
    } else {
        uint32_t offset = uint32_t { item - 1u } * width();
        if (offset < used())
            remove_bytes(offset, width());
    }
    set_count(static_cast<uint16_t>(count() - 1));
    settle_positions();
    return true;
}

bool ListView::replace_item(uint16_t item, const uint8_t* value) const
{
    if (m_placeholder || !value)
        return false;
    if (item == 0)
        item = 1;
    if (!pad_to(item))
        return false;
    if (!is_text()) {
        uint32_t offset = uint32_t { item - 1u } * width();
        if (offset + width() > used())
            return false;
        std::memcpy(data() + offset, value, width());
        return true;
    }

    uint32_t length = text_value_length(value, m_max_data);
    uint32_t start = item_offset(item);
    bool last = item == count();
    remove_bytes(start, next_item_start(start) - start);

    // Another item follows: it needs its terminator back whatever else fits, or the two would merge.
    // The old terminator's two bytes were just freed, so the block has room for it.
    uint32_t terminator = last ? 0u : 2u;
    uint32_t u = used();
    uint32_t room = m_max_data > u + terminator ? m_max_data - u - terminator : 0u;
    uint32_t take = length <= room ? length : whole_characters_within(value, length, room);
    if (!make_room(start, take + terminator, m_room))
        return false;
    std::memcpy(data() + start, value, take);
    if (terminator) {
        data()[start + take] = kLineFeed;
        data()[start + take + 1] = kCarriageReturn;
    }
    settle_positions();
    return true;
}

} // namespace tav

namespace tav {

uint32_t ListView::fitting_prefix(uint32_t limit, uint16_t* items) const
{
    uint16_t n = count();
    uint16_t whole = 0;
    uint32_t bytes = 0;
    if (!is_text()) {
        uint32_t by_data = std::min(used(), limit) / width();
        whole = static_cast<uint16_t>(std::min<uint32_t>(n, by_data));
        bytes = uint32_t { whole } * width();
    } else {
        uint32_t end = text_end();
        uint32_t pos = 0;
        while (whole < n && pos < end) {
            uint32_t next = next_item_start(pos);
            if (next <= pos || next + 1 > limit)
                break;
            bytes = next;
            pos = next;
            ++whole;
        }
    }
    if (items)
        *items = whole;
    return bytes;
}

void ListView::truncate_to(uint32_t limit) const
{
    if (m_placeholder || used() <= limit)
        return;
    uint16_t items = 0;
    uint32_t keep = fitting_prefix(limit, &items);
    uint32_t u = used();
    if (is_text() && items > 0) {
        data()[keep] = 0;
        ++keep;
    }
    std::memset(data() + keep, 0, u - keep);
    set_used(keep);
    set_count(items);
    settle_positions();
}

} // namespace tav
