/*
 * Reads card designs in place, checking every access against the bytes actually there.
 * `bytes_in_block` bounds a raw pointer by the registered data segment that holds it, and
 * `CardDesign::bounded` clamps the view to the smaller of that room and the header's total size.
 * Object records, bindings and display entries are each checked to end within `design_end()`, so a
 * damaged header yields empty results or `nullopt` rather than reads past the design. `follow` and
 * `resolve` chase unknown-card placeholders through their far pointers. `arrangement_holds` checks
 * that the parts lie in the stored order without gaps.
 */
#include "runtime/designs/design_reader.h"

#include "platform/kernel/segments.h"
#include "runtime/designs/coding.h"
#include "runtime/designs/variable_layout.h"

#include <algorithm>
#include <cstring>

namespace cards {

namespace {

// Unknown cards may stand for unknown cards; a chain longer than this is taken to be a loop.
constexpr int kMaxUnknownHops = 16;

// The bytes from `address` to the end of the registered data block that holds it, or 0.
uint32_t bytes_in_block(const void* address)
{
    kernel::SegmentInfo seg = kernel::segment_of_address(address);
    // Only a data segment with a known base can bound the address; any other case gives no room at
    // all.
    if (!seg.first_selector || seg.kind != kernel::SegmentKind::Data || !seg.base)
        return 0;
    // Example: base 0x1000, address 0x1030, segment size 0x100 gives 0xD0 bytes; an address at or
    // past the segment end gives 0.
    auto delta = static_cast<uint32_t>(static_cast<const uint8_t*>(address) - static_cast<const uint8_t*>(seg.base));
    return delta < seg.size ? seg.size - delta : 0;
}

} // namespace

// Cuts a fixed-size field at its first zero byte.
std::string_view bounded_text(std::span<const uint8_t> bytes)
{
    // An empty span may carry no address at all, which memchr must not be given.
    if (bytes.empty())
        return {};
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    // With no zero the whole span is the text, so a 16-byte card name that fills its field reads
    // as 16 characters.
    size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes.data()) : bytes.size();
    return { reinterpret_cast<const char*>(bytes.data()), length };
}

// ---- ObjectRecord ------------------------------------------------------------------------------

std::optional<ObjectRecord> ObjectRecord::at(void* address)
{
    // A record found by address alone has no known design offset, so it is made with offset 0.
    if (bytes_in_block(address) < design::kObjectSize)
        return std::nullopt;
    return ObjectRecord(static_cast<uint8_t*>(address), 0);
}

uint16_t ObjectRecord::options() const { return get_u16(m_bytes + design::object::kOptions); }
int16_t ObjectRecord::x() const { return static_cast<int16_t>(get_u16(m_bytes + design::object::kX)); }
int16_t ObjectRecord::y() const { return static_cast<int16_t>(get_u16(m_bytes + design::object::kY)); }
uint16_t ObjectRecord::width() const { return get_u16(m_bytes + design::object::kWidth); }
uint16_t ObjectRecord::height() const { return get_u16(m_bytes + design::object::kHeight); }
uint16_t ObjectRecord::extra_offset() const { return get_u16(m_bytes + design::object::kExtra); }
uint16_t ObjectRecord::variable_offset() const { return get_u16(m_bytes + design::object::kVariable); }
uint16_t ObjectRecord::kind_word() const { return get_u16(m_bytes + design::object::kKindWord); }
uint16_t ObjectRecord::list_capacity() const { return get_u16(m_bytes + design::object::kCapacity); }

std::string_view ObjectRecord::name() const
{
    // At most 20 bytes are read, even when the stored name lacks its zero.
    return bounded_text({ m_bytes + design::object::kName, design::object::kNameSize });
}

void ObjectRecord::set_name_mapping(uint16_t object_offset, uint16_t variable_offset, uint16_t bytes)
{
    // These three words are written straight into the record's bytes, so they change the design
    // this record lies in.
    put_u16(m_bytes + design::object::kMapObject, object_offset);
    put_u16(m_bytes + design::object::kMapVariable, variable_offset);
    put_u16(m_bytes + design::object::kMapBytes, bytes);
}

// ---- Binding, DisplayEntry ---------------------------------------------------------------------

uint16_t Binding::target() const { return get_u16(m_bytes + design::binding::kTarget); }

std::optional<DisplayEntry::Rect> DisplayEntry::rect() const
{
    // The rectangle's last word ends at 0x0C, so an entry must be at least 12 bytes long; one of
    // 11 bytes has no rectangle.
    if (m_length < design::display::kHeight + 2)
        return std::nullopt;
    auto word = [this](size_t offset) { return static_cast<int16_t>(get_u16(m_bytes + offset)); };
    return Rect { word(design::display::kX), word(design::display::kY), word(design::display::kWidth),
        word(design::display::kHeight) };
}

std::string_view DisplayEntry::text() const
{
    // At least one byte must follow offset 0x0C, or there is no text to read.
    if (m_length <= design::display::kText)
        return {};
    return bounded_text(span().subspan(design::display::kText));
}

std::string_view DisplayEntry::label() const
{
    if (m_length <= design::display::kLabel)
        return {};
    return bounded_text(span().subspan(design::display::kLabel));
}

std::vector<std::string_view> DisplayEntry::box_labels() const
{
    std::vector<std::string_view> labels;
    if (m_length <= design::display::kBoxLabels)
        return labels;
    std::span<const uint8_t> rest = span().subspan(design::display::kBoxLabels);
    // Example: bytes "A\0BC\0D" give "A" and "BC"; the unterminated "D" is dropped. An empty label
    // "\0" still counts and advances the walk by one byte.
    while (!rest.empty()) {
        std::string_view label = bounded_text(rest);
        if (label.size() == rest.size())
            break; // a label without its zero does not count
        labels.push_back(label);
        rest = rest.subspan(label.size() + 1);
    }
    return labels;
}

// ---- CardDesign --------------------------------------------------------------------------------

std::optional<CardDesign> CardDesign::bounded(uint8_t* bytes, uint32_t available)
{
    // Without the whole 0x20-byte header there is no total size to read.
    if (!bytes || available < design::kHeaderSize)
        return std::nullopt;
    uint16_t total = get_u16(bytes + design::kTotalSize);
    if (total < design::kHeaderSize)
        return std::nullopt;
    // Example: 0x400 bytes available and a total of 0x180 give a 0x180-byte view; a total larger
    // than the block is cut to the block.
    return CardDesign(bytes, std::min<uint32_t>(available, total));
}

std::optional<CardDesign> CardDesign::of(void* card)
{
    return bounded(static_cast<uint8_t*>(card), bytes_in_block(card));
}

std::optional<CardDesign> CardDesign::over(std::span<uint8_t> bytes)
{
    // The span's size is capped so it fits the 32-bit bound.
    return bounded(bytes.data(), static_cast<uint32_t>(std::min<size_t>(bytes.size(), 0xFFFFFFFFu)));
}

std::optional<CardDesign> CardDesign::follow(void* card)
{
    std::optional<CardDesign> design = of(card);
    // Each pass steps from an unknown card to the card its far pointer names; reaching 16 hops
    // returns `nullopt`, taking the chain to be a loop.
    for (int hop = 0; design && design->is_unknown(); ++hop) {
        if (hop == kMaxUnknownHops)
            return std::nullopt;
        std::optional<CardDesign> next = of(kernel::near_of(design->unknown_target()));
        // A target that is not in a registered block ends the walk, and the last unknown card
        // found is returned.
        if (!next)
            break;
        design = next;
    }
    return design;
}

std::optional<CardDesign> CardDesign::resolve(void* card)
{
    std::optional<CardDesign> design = follow(card);
    // A chain that ends at an unknown card whose target could not be reached gives no design.
    if (design && design->is_unknown())
        return std::nullopt;
    return design;
}

uint16_t CardDesign::flags() const { return get_u16(m_bytes + design::kFlags); }
uint16_t CardDesign::total_size() const { return get_u16(m_bytes + design::kTotalSize); }
uint16_t CardDesign::data_offset() const { return get_u16(m_bytes + design::kDataOffset); }
uint16_t CardDesign::display_offset() const { return get_u16(m_bytes + design::kDisplayOffset); }
uint16_t CardDesign::binding_offset() const { return get_u16(m_bytes + design::kBindingOffset); }

std::string_view CardDesign::name() const { return bounded_text({ m_bytes + design::kName, design::kNameSize }); }

// Records, bindings and display entries must end before the data area and within the bytes in
// view.
uint32_t CardDesign::design_end() const { return std::min<uint32_t>(data_offset(), m_size); }

uint32_t CardDesign::unknown_target() const
{
    // The target lies at 0x22 in the data area, so the view needs 0x26 bytes; a shorter view reads
    // as 0.
    if (m_size < design::kUnknownCardSize)
        return 0;
    return get_u32(m_bytes + design::kUnknownTarget);
}

void CardDesign::set_unknown_target(uint32_t far)
{
    // On a view too short to hold the pointer, the write is skipped.
    if (m_size >= design::kUnknownCardSize)
        put_u32(m_bytes + design::kUnknownTarget, far);
}

std::optional<ObjectRecord> CardDesign::object(size_t index) const
{
    if (index >= object_count())
        return std::nullopt;
    // The binding list follows the object records, so no record reaches into it.
    size_t offset = design::object_offset(index);
    // Records must end before the binding list. Example: with three objects the bindings start at
    // 0xB0, and record 2 at 0x80 ends at exactly 0xB0. A binding offset below 0x20 leaves room for
    // no record.
    uint32_t end = std::min<uint32_t>(design_end(), std::max<uint32_t>(binding_offset(), design::kObjectsStart));
    if (offset + design::kObjectSize > end)
        return std::nullopt;
    return ObjectRecord(m_bytes + offset, static_cast<uint16_t>(offset));
}

std::vector<ObjectRecord> CardDesign::objects() const
{
    std::vector<ObjectRecord> records;
    for (size_t i = 0; i < object_count(); ++i) {
        std::optional<ObjectRecord> record = object(i);
        // Records lie at rising offsets, so once one does not fit, none after it can.
        if (!record)
            break;
        records.push_back(*record);
    }
    return records;
}

std::optional<ObjectRecord> CardDesign::object_at_offset(uint32_t design_offset) const
{
    // Only the exact start of a record is accepted: 0x50 gives record 1, but 0x51 gives nothing.
    if (design_offset < design::kObjectsStart || (design_offset - design::kObjectsStart) % design::kObjectSize)
        return std::nullopt;
    return object((design_offset - design::kObjectsStart) / design::kObjectSize);
}

std::optional<uint16_t> CardDesign::card_width() const
{
    std::optional<ObjectRecord> card = object(0);
    if (!card)
        return std::nullopt;
    // The card's width is read from the card record (object 0) at 0x06, not from the header.
    return get_u16(card->bytes() + design::card_record::kWidth);
}

std::optional<uint16_t> CardDesign::card_height() const
{
    std::optional<ObjectRecord> card = object(0);
    if (!card)
        return std::nullopt;
    return get_u16(card->bytes() + design::card_record::kHeight);
}

std::optional<Binding> CardDesign::binding_at(uint32_t list_offset) const
{
    uint32_t at = binding_offset() + list_offset;
    uint32_t end = design_end();
    // The 6-byte binding header must fit before the design ends.
    if (at + design::binding::kHeaderSize > end)
        return std::nullopt;
    // The end mark is read as one word over the type and flags bytes, so it is any binding whose
    // first two bytes are both 0xFF.
    if (get_u16(m_bytes + at) == design::kBindingListEnd)
        return std::nullopt;
    uint16_t length = get_u16(m_bytes + at + design::binding::kLength);
    // A stored length below 6 would keep the walk in `bindings()` from moving forward, so it ends
    // the list.
    if (length < design::binding::kHeaderSize || at + length > end)
        return std::nullopt;
    return Binding(m_bytes + at, length, static_cast<uint16_t>(at));
}

std::vector<Binding> CardDesign::bindings() const
{
    std::vector<Binding> list;
    uint32_t offset = 0;
    // Every binding is at least 6 bytes long, so the walk ends within the design.
    while (std::optional<Binding> b = binding_at(offset)) {
        list.push_back(*b);
        offset += b->length();
    }
    return list;
}

std::optional<Binding> CardDesign::find_binding(uint8_t type_low, uint8_t type_high, uint16_t design_offset) const
{
    for (const Binding& b : bindings()) {
        // A `type_high` of 0 means no second type, so only `type_low` can match the event
        // binding's type 0.
        bool type_matches = b.type() == type_low || (type_high != 0 && b.type() == type_high);
        // The first matching binding in list order is returned.
        if (type_matches && b.target() == design_offset)
            return b;
    }
    return std::nullopt;
}

std::optional<DisplayEntry> CardDesign::display_entry_at(uint32_t list_offset) const
{
    uint32_t at = display_offset() + list_offset;
    uint32_t end = design_end();
    if (at + design::display::kHeaderSize > end)
        return std::nullopt;
    uint16_t length = get_u16(m_bytes + at + design::display::kLength);
    if (length < design::display::kHeaderSize || at + length > end)
        return std::nullopt;
    return DisplayEntry(m_bytes + at, length, static_cast<uint16_t>(at));
}

std::vector<DisplayEntry> CardDesign::display_entries() const
{
    std::vector<DisplayEntry> list;
    // Display entries are the entries beyond the object records; if the count is not larger, there
    // are none.
    if (entry_count() <= object_count())
        return list;
    size_t wanted = static_cast<size_t>(entry_count() - object_count());
    uint32_t offset = 0;
    // The walk stops early at the first entry that does not fit, so fewer entries than the header
    // counts may be returned.
    while (list.size() < wanted) {
        std::optional<DisplayEntry> entry = display_entry_at(offset);
        if (!entry)
            break;
        list.push_back(*entry);
        offset += entry->length();
    }
    return list;
}

std::span<uint8_t> CardDesign::data_area() const
{
    // A data offset at or past the end of the view leaves no data area.
    if (data_offset() >= m_size)
        return {};
    return { m_bytes + data_offset(), m_size - data_offset() };
}

std::span<uint8_t> CardDesign::data_at(uint32_t offset, uint32_t width) const
{
    std::span<uint8_t> area = data_area();
    // Written so that offset plus width cannot overflow. Example: a 0x40-byte area, offset 0x3E
    // and width 4: 4 > 2, so the result is empty.
    if (width == 0 || offset > area.size() || width > area.size() - offset)
        return {};
    return area.subspan(offset, width);
}

std::span<uint8_t> CardDesign::variable(const ObjectRecord& object) const
{
    // The width comes from `variable_width`, applied to this record.
    return data_at(object.variable_offset(), variable_width(object));
}

std::span<uint8_t> CardDesign::list_cell(const ObjectRecord& object) const
{
    if (!object.is_detached_list())
        return {};
    std::span<uint8_t> cell = data_at(object.variable_offset(), kListCellSize);
    if (cell.empty())
        return {};
    uint32_t start = object.variable_offset();
    uint32_t end = start + kListCellSize;
    // A record of another design (a card copied by names) names the list by this card's own record
    // for it, which is therefore no other variable; two records of one design never share a cell.
    auto at = reinterpret_cast<uintptr_t>(object.bytes());
    auto base = reinterpret_cast<uintptr_t>(m_bytes);
    // A record counts as this design's own when its bytes lie inside this view.
    bool own_record = at >= base && at - base < m_size;
    bool counterpart_seen = own_record;
    for (const ObjectRecord& other : objects()) {
        if (!other.has_variable() || other.bytes() == object.bytes())
            continue;
        // For a record from another design, the first detached list here at the same offset is its
        // counterpart. It is skipped once, so it does not count as a clash.
        if (!counterpart_seen && other.is_detached_list() && other.variable_offset() == start) {
            counterpart_seen = true;
            continue;
        }
        uint32_t other_start = other.variable_offset();
        uint32_t other_end = other_start + variable_width(other);
        // The ranges are half-open: a variable that ends exactly where the cell starts does not
        // overlap it. Any real overlap gives no cell.
        if (other_start < end && start < other_end)
            return {};
    }
    return cell;
}

bool CardDesign::arrangement_holds() const
{
    // The header counts and sizes must agree: entries at least as many as objects, and data offset
    // ≤ total ≤ bytes in view.
    if (entry_count() < object_count() || data_offset() > total_size() || total_size() > m_size)
        return false;
    // Bindings must follow the records directly; with four objects that is 0x20 + 4 × 0x30 = 0xE0.
    if (binding_offset() != design::object_offset(object_count()))
        return false;
    uint32_t end_mark = binding_offset();
    for (const Binding& b : bindings())
        end_mark += b.length();
    // The walk must stop at a real 0xFFFF end mark, not at a binding that failed its bounds check.
    if (end_mark + 2 > design_end() || get_u16(m_bytes + end_mark) != design::kBindingListEnd)
        return false;
    // The display list must start right after the two-byte end mark.
    if (display_offset() != end_mark + 2)
        return false;
    std::vector<DisplayEntry> entries = display_entries();
    // Every display entry the header counts must parse.
    if (entries.size() != static_cast<size_t>(entry_count() - object_count()))
        return false;
    uint32_t display_end = display_offset();
    for (const DisplayEntry& e : entries)
        display_end += e.length();
    // The display list must end exactly where the data area begins, leaving no gap.
    return display_end == data_offset();
}

} // namespace cards
