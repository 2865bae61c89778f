/*
 * Orders index entries and finds where a new card's key belongs. The caller first reads the layout
 * with parse_index_header, then fills a key with build_key, then calls insertion_point, which
 * calls compare_entry on the entries it reads. compare_entry decides each field by its type
 * through compare_field, and the first field that differs settles the order. Entries and key share
 * one layout, so each field sits at the same offset and width in both.
 */
#include "runtime/cardfile/index_keys.h"

#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/values/list_format.h"
#include "runtime/values/value_types.h"

#include "platform/ascii.h"
#include "platform/kernel/segments.h"

#include <algorithm>
#include <cstring>

namespace cardfile {

namespace {

namespace type_code = tav::type_code;
namespace list_format = tav::list_format;

int sign_of(int v) { return (v > 0) - (v < 0); }

// Integers and decimals: the sign first (a negative value below a positive one), then the words from
// the highest down as unsigned; for two negative decimals the order reverses.
int compare_number(std::span<const uint8_t> a, std::span<const uint8_t> b, bool decimal)
{
    // Both spans are one field's bytes, so b is read with a's width.
    size_t width = a.size();
    if (width == 0)
        return 0;
    // Little-endian storage puts the sign bit in the last byte. Example: -5 as a dword ends in
    // 0xFF and 3 ends in 0x00, so -5 comes out below without reading further.
    bool neg_a = a[width - 1] & 0x80;
    bool neg_b = b[width - 1] & 0x80;
    if (neg_a != neg_b)
        return neg_a ? -1 : 1;
    int order = 0;
    // Bytes are compared from the most significant down. Two's-complement integers of the same
    // sign then order correctly as unsigned.
    for (size_t i = width; i-- > 0;) {
        if (a[i] != b[i]) {
            order = a[i] < b[i] ? -1 : 1;
            break;
        }
    }
    // Decimals keep their magnitude beside the sign bit, so a larger negative pattern is the
    // smaller value. Example: -2.5 has a larger pattern than -1.0, and the order flips to below.
    return decimal && neg_a ? -order : order;
}

bool is_letter_range(uint8_t c) { return c >= 65 && c <= 122; }

// Texts, up to the end of the new key's text: letters (65..122) compared with bit 5 cleared.
int compare_text(std::span<const uint8_t> entry, std::span<const uint8_t> key)
{
    for (size_t i = 0; i < key.size(); ++i) {
        uint8_t a = entry[i], b = key[i];
        if (a != b) {
            if (is_letter_range(a) && is_letter_range(b)) {
                // Clearing bit 5 folds 'a'..'z' onto 'A'..'Z', so "Smith" equals "SMITH".
                uint8_t fa = a & 0xDF, fb = b & 0xDF;
                if (fa != fb)
                    return fa < fb ? -1 : 1;
            } else {
                // If either byte is outside 65..122, the raw byte decides. A shorter entry text
                // ends in 0, which lies below any letter: "Ab" is below "Abc".
                return a < b ? -1 : 1;
            }
        }
        // Both texts ended together, because a and b were equal at this point.
        if (b == 0)
            return 0;
    }
    return 0;
}

int compare_card_link(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    // Link text starts after the card ID. It is compared case-folded up to its zero. The ID bytes
    // only break a tie, so "game" with ID 1 lies below "GAME" with ID 2.
    for (size_t i = kCardIdSize; i < a.size(); ++i) {
        uint8_t ca = ascii::to_upper(a[i]), cb = ascii::to_upper(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            break;
    }
    for (size_t i = 0; i < kCardIdSize && i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

int compare_bytes(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    int r = std::memcmp(a.data(), b.data(), a.size());
    return sign_of(r);
}

// A list field holds the list's image (header and items): number lists compare item by item over the
// shorter list, a prefix first; text lists compare their text.
int compare_list(const KeyField& f, std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    // Fewer bytes than the list header leave nothing to read items from, so the raw bytes decide.
    if (a.size() < kListHeaderSize)
        return compare_bytes(a, b);
    auto items_a = a.subspan(kListHeaderSize), items_b = b.subspan(kListHeaderSize);
    if (f.type == type_code::kText)
        return compare_text(items_a, items_b);
    uint16_t width = tav::number_width(f.type);
    if (width == 0)
        return compare_bytes(a, b);
    // The stored count is capped at the items that fit in the field's width, so a large count
    // never reads past the span.
    uint32_t count_a
        = std::min<uint32_t>(get_u16(a, list_format::kCount), static_cast<uint32_t>(items_a.size() / width));
    uint32_t count_b
        = std::min<uint32_t>(get_u16(b, list_format::kCount), static_cast<uint32_t>(items_b.size() / width));
    for (uint32_t i = 0; i < std::min(count_a, count_b); ++i) {
        int r = compare_number(
            items_a.subspan(i * width, width), items_b.subspan(i * width, width), f.type == type_code::kDecimal);
        if (r)
            return r;
    }
    // When all shared items are equal, the shorter list comes first.
    return count_a < count_b ? -1 : count_a > count_b ? 1 : 0;
}

int compare_field(const KeyField& f, std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    if (f.is_list())
        return compare_list(f, a, b);
    switch (f.type) {
    case type_code::kText: return compare_text(a, b);
    case type_code::kBillion:
    case type_code::k32767: return compare_number(a, b, false);
    case type_code::kDecimal: return compare_number(a, b, true);
    case type_code::kCardLink: return compare_card_link(a, b);
    default: return compare_bytes(a, b);
    }
}

// The bytes of a detached list's block, from its cell's far pointer, bounded by the block.
std::span<const uint8_t> detached_block(std::span<const uint8_t> cell)
{
    // The block's far pointer is stored as the offset word, then the segment word.
    FarPtr far = make_far(get_u16(cell, list_format::kCellBlock + 2), get_u16(cell, list_format::kCellBlock));
    auto* p = static_cast<const uint8_t*>(kernel::near_of(far));
    // A pointer that does not resolve yields an empty span, and build_key then leaves the field
    // zero.
    if (!p)
        return {};
    return { p, kernel::bytes_after(far) };
}

} // namespace

bool IndexLayout::equal_keys_allowed() const { return options & kIndexEqualKeys; }
bool IndexLayout::descending() const { return options & kIndexDescending; }
uint32_t IndexLayout::entries_offset() const { return index_entries_offset(static_cast<uint16_t>(fields.size())); }

std::optional<IndexLayout> parse_index_header(std::span<const uint8_t> header, std::span<const uint8_t> fields)
{
    if (header.size() < kIndexHeaderSize)
        return std::nullopt;
    IndexLayout layout;
    layout.options = get_u16(header, kIndexOptionsField);
    layout.entry_size = get_u16(header, kIndexEntrySizeField);
    uint16_t count = get_u16(header, kIndexKeyCountField);
    // Key fields start after the 12-byte card entry.
    if (layout.entry_size < kEntryCardEntrySize || fields.size() < size_t { kKeyFieldSize } * count)
        return std::nullopt;
    for (uint16_t i = 0; i < count; ++i) {
        auto d = fields.subspan(size_t { kKeyFieldSize } * i, kKeyFieldSize);
        KeyField f;
        f.type = get_u8(d, kKeyFieldType);
        f.object_flags = get_u8(d, kKeyFieldObjectFlags);
        f.object_options = get_u16(d, kKeyFieldObjectOptions);
        f.width = get_u16(d, kKeyFieldWidth);
        f.variable = get_u16(d, kKeyFieldVariable);
        f.entry_offset = get_u16(d, kKeyFieldEntryOffset);
        // The sum is taken in 32 bits so that offset plus width cannot wrap a 16-bit word and slip
        // past the entry_size check.
        if (f.entry_offset < kEntryCardEntrySize || uint32_t { f.entry_offset } + f.width > layout.entry_size)
            return std::nullopt;
        layout.fields.push_back(f);
    }
    return layout;
}

void build_key(const IndexLayout& layout, std::span<const uint8_t> data_area, std::span<uint8_t> key)
{
    // Zeroing first means a field whose source is short or missing keeps zero padding. Bytes left
    // over from an earlier key never remain.
    std::fill(key.begin(), key.end(), 0);
    for (const KeyField& f : layout.fields) {
        std::span<const uint8_t> source;
        if (f.is_detached()) {
            if (uint32_t { f.variable } + list_format::kCellSize <= data_area.size())
                source = detached_block(data_area.subspan(f.variable, list_format::kCellSize));
        } else if (f.variable < data_area.size()) {
            source = data_area.subspan(f.variable);
        }
        // A source that is empty or shorter than the field copies only what exists.
        size_t n = std::min<size_t>(f.width, source.size());
        std::copy_n(source.begin(), n, key.begin() + f.entry_offset);
    }
}

int compare_entry(const IndexLayout& layout, std::span<const uint8_t> entry, std::span<const uint8_t> key)
{
    // The sentinel is tested before any field, and descending never negates it, so it stays above
    // every key in both directions.
    if (get_u32(entry, kCardEntryRecordOffset) == kSentinel)
        return 1;
    for (const KeyField& f : layout.fields) {
        int r = compare_field(f, entry.subspan(f.entry_offset, f.width), key.subspan(f.entry_offset, f.width));
        if (r)
            return layout.descending() ? -r : r;
    }
    return 0;
}

uint32_t insertion_point(const IndexLayout& layout, uint32_t count,
    const std::function<std::span<const uint8_t>(uint32_t)>& entry_at, std::span<const uint8_t> key, bool* equal,
    const std::function<void(uint32_t, uint32_t)>& window)
{
    *equal = false;
    if (count == 0)
        return 0;
    // Cards are mostly added in key order: a key above the last entry goes at the end at once.
    if (compare_entry(layout, entry_at(count - 1), key) < 0)
        return count;
    uint32_t lo = 0, hi = count - 1;
    // The search halves [lo, hi] until fewer than 20 entries separate them. Entry hi is never
    // below the key. Entry lo is below the key once lo has moved. Example: with 100 entries, about
    // three halvings leave a gap under 20.
    while (hi - lo >= 20) {
        uint32_t mid = lo + (hi - lo) / 2;
        int r = compare_entry(layout, entry_at(mid), key);
        if (r < 0) {
            lo = mid;
        } else {
            hi = mid;
            // hi moves onto an equal entry, but equal entries before it may remain, and the scan
            // below walks down over them.
            if (r == 0)
                break;
        }
    }
    // The entries left to look at, and the one after them, are read together.
    if (window)
        window(lo, std::min(hi + 1, count - 1));
    uint32_t point = 0;
    // The scan goes from hi downward to the first entry below the key, and the point is the entry
    // after it. If no entry lies below, the point stays 0.
    for (uint32_t q = hi;; --q) {
        if (compare_entry(layout, entry_at(q), key) < 0) {
            point = q + 1;
            break;
        }
        if (q == 0)
            break;
    }
    if (point < count)
        *equal = compare_entry(layout, entry_at(point), key) == 0;
    return point;
}

} // namespace cardfile
