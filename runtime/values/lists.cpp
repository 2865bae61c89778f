#include "runtime/values/lists.h"

#include "platform/kernel/segments.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tav {

using namespace list_format;

namespace {

// The placeholder lives in a registered segment of its own, so that a pointer handed out into it can
// be kept as a far pointer like any other list address. It is as large as the largest list, so a
// caller that writes an item through such a pointer stays inside it.
struct Placeholder {
    alignas(16) std::array<uint8_t, kMaxBlockBytes> bytes {};
    uint16_t selector = 0;

    Placeholder() { selector = kernel::add_segment(bytes.data(), kMaxBlockBytes); }
};

Placeholder& placeholder()
{
    static Placeholder p;
    return p;
}

// Registered at load time, so that the first list without a block does not show up as a new segment.
[[maybe_unused]] const bool g_placeholder_ready = (placeholder(), true);

// Bytes that may be read from a header on: bounded by its segment, trusted when no segment holds it.
uint32_t bytes_from(const uint8_t* header)
{
    FarPtr far = kernel::far_of(header);
    if (!far)
        return kMaxBlockBytes;
    return std::min(kernel::bytes_after(far), kMaxBlockBytes);
}

// Clears what a caller may have written into the placeholder since it was last handed out.
constexpr size_t kPlaceholderClearBytes = kHeaderSize + 512;

} // namespace

uint8_t* placeholder_header()
{
    uint8_t* bytes = placeholder().bytes.data();
    std::memset(bytes, 0, kPlaceholderClearBytes);
    return bytes;
}

uint32_t max_data_bytes(uint16_t type_word, uint16_t capacity)
{
    uint8_t type = type_of(type_word);
    uint32_t bytes = 0;
    if (is_number_type(type))
        bytes = uint32_t { number_width(type) } * capacity;
    else if (type == type_code::kText)
        bytes = storage_kind_of(type_word) == StorageKind::Reference ? 80u * capacity : capacity;
    if (bytes + kHeaderSize > kMaxBlockBytes)
        bytes = kMaxDataBytes;
    return bytes;
}

ListView list_view_at(uint8_t type, uint32_t max_data, uint8_t* header)
{
    ListView view;
    view.m_type = type;
    uint32_t available = header ? bytes_from(header) : 0;
    bool known_type = is_number_type(type) || type == type_code::kText;
    if (!header || available < kHeaderSize || !known_type) {
        view.m_header = placeholder_header();
        return view;
    }
    view.m_header = header;
    view.m_room = std::min(available - kHeaderSize, kMaxDataBytes);
    view.m_max_data = std::min(max_data, view.m_room);
    view.m_placeholder = false;
    return view;
}

uint8_t* cell_block(const uint8_t* cell)
{
    return cell ? kernel::near_as<uint8_t>(get_u32(cell + kCellBlock)) : nullptr;
}

uint8_t* detached_list_block(uint8_t* cell, uint8_t type, uint16_t capacity)
{
    if (!cell)
        return nullptr;
    if (uint8_t* block = cell_block(cell))
        return block;
    uint32_t max_data = max_data_bytes(make_type_word(type, StorageKind::Cell), capacity);
    auto* block = static_cast<uint8_t*>(TAVALLOC(max_data + kHeaderSize));
    if (!block)
        return nullptr;
    put_u16(block + kCapacity, capacity);
    put_u16(cell + kCellFlags, static_cast<uint16_t>((get_u16(cell + kCellFlags) & ~kCellShared) | kCellHasBlock));
    put_u32(cell + kCellBlock, kernel::far_of(block));
    return block;
}

void free_detached_list(uint8_t* cell)
{
    if (!cell)
        return;
    uint8_t* block = cell_block(cell);
    if (block && !(get_u16(cell + kCellFlags) & kCellShared))
        TAVDEALLOC(block);
    put_u16(cell + kCellFlags, 0);
    put_u32(cell + kCellBlock, 0);
}

ListView resolve_list(uint16_t type_word, uint16_t capacity, void* list, CellUse use)
{
    uint8_t type = type_of(type_word);
    uint32_t max_data = max_data_bytes(type_word, capacity);
    auto* bytes = static_cast<uint8_t*>(list);
    uint8_t* header = nullptr;
    if (bytes) {
        switch (storage_kind_of(type_word)) {
        case StorageKind::Reference: header = kernel::near_as<uint8_t>(get_u32(bytes + kReferenceBlock)); break;
        case StorageKind::Cell:
            header = use == CellUse::Allocate ? detached_list_block(bytes, type, capacity) : cell_block(bytes);
            break;
        case StorageKind::Header: header = bytes; break;
        }
    }
    return list_view_at(type, max_data, header);
}

uint16_t ListView::count() const { return get_u16(m_header + kCount); }
uint16_t ListView::capacity_word() const { return get_u16(m_header + kCapacity); }
uint32_t ListView::used() const { return std::min<uint32_t>(get_u16(m_header + kUsedBytes), m_room); }

uint32_t ListView::text_end() const
{
    uint32_t u = used();
    return u ? u - 1 : 0;
}

// The start of the item after the one that holds `from`: just behind the next line feed and its
// carriage return. Tab marks and embedded object records are passed over whole, since their words may
// hold any byte. Returns text_end() when no further item follows.
uint32_t ListView::next_item_start(uint32_t from) const
{
    uint32_t end = text_end();
    const uint8_t* d = data();
    uint32_t pos = from;
    while (pos < end) {
        uint8_t b = d[pos];
        if (b == kTabMark) {
            pos += kTabMarkSize;
        } else if (b == kObjectMark) {
            pos += kObjectRecordSize;
        } else if (b == kLineFeed) {
            ++pos;
            if (pos < end && d[pos] == kCarriageReturn)
                ++pos;
            return std::min(pos, end);
        } else if (b == 0) {
            return end;
        } else {
            ++pos;
        }
    }
    return end;
}

uint32_t ListView::item_offset(uint16_t item) const
{
    uint16_t n = count();
    if (item == 0 || item > n) {
        return is_text() ? text_end() : used();
    }
    if (!is_text()) {
        uint32_t offset = uint32_t { item - 1u } * width();
        return offset + width() <= used() ? offset : used();
    }
    uint32_t pos = 0;
    for (uint16_t k = 1; k < item; ++k) {
        pos = next_item_start(pos);
        if (pos >= text_end())
            return text_end();
    }
    return pos;
}

std::span<uint8_t> ListView::item_bytes(uint16_t item) const
{
    if (item == 0 || item > count())
        return {};
    if (!is_text()) {
        uint32_t offset = uint32_t { item - 1u } * width();
        if (offset + width() > used())
            return {};
        return { data() + offset, width() };
    }
    uint32_t start = item_offset(item);
    uint32_t end = text_end();
    if (start >= end)
        return {};
    const uint8_t* d = data();
    uint32_t pos = start;
    while (pos < end && d[pos] != kLineFeed && d[pos] != 0) {
        if (d[pos] == kTabMark)
            pos += kTabMarkSize;
        else if (d[pos] == kObjectMark)
            pos += kObjectRecordSize;
        else
            ++pos;
    }
    return { data() + start, std::min(pos, end) - start };
}

} // namespace tav
