/*
 * Assembles a card design byte image. Adding objects, display entries and bindings only records
 * them. build() then lays out the header, object records, the binding list with its end word, the
 * display entries and the zeroed data area. Along the way it patches each binding's target, each
 * owner's extra word and each variable's offset once those positions are known. Object 0 is always
 * the card record, so object indices start at 1; problem() should report nothing before build(),
 * which only asserts it.
 */
#include "runtime/designs/design_builder.h"

#include "runtime/designs/coding.h"
#include "runtime/designs/design_reader.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace cards {

namespace {

// Little-endian: low byte first.
void append_u16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void append_u32(std::vector<uint8_t>& out, uint32_t value)
{
    append_u16(out, static_cast<uint16_t>(value));
    append_u16(out, static_cast<uint16_t>(value >> 16));
}

// Texts are stored NUL-terminated.
void append_text(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void append_rect(std::vector<uint8_t>& out, const DesignBuilder::Rect& r)
{
    append_u16(out, static_cast<uint16_t>(r.x));
    append_u16(out, static_cast<uint16_t>(r.y));
    append_u16(out, static_cast<uint16_t>(r.width));
    append_u16(out, static_cast<uint16_t>(r.height));
}

// Every binding starts with type, flags, its length and the design offset of what it is bound to;
// the length is written once the binding is complete and the target when the design is laid out.
std::vector<uint8_t> binding_head(uint8_t type, uint8_t flags) { return { type, flags, 0, 0, 0, 0 }; }

// Writes the whole vector's size, so it must run after the last byte is appended.
void finish_length(std::vector<uint8_t>& bytes, size_t length_offset)
{
    put_u16(bytes.data() + length_offset, static_cast<uint16_t>(bytes.size()));
}

} // namespace

DesignBuilder::DesignBuilder(std::string card_name) : m_name(std::move(card_name))
{
    Object card;
    card.kind = design::kCardRecord;
    card.flags = design::card_record::kNoChildWindow;
    m_objects.push_back(card);
}

DesignBuilder& DesignBuilder::set_flags(uint16_t flags)
{
    // The design mark is always set, whatever flags are passed.
    m_flags = static_cast<uint16_t>(flags | design::kDesignMark);
    return *this;
}

DesignBuilder& DesignBuilder::set_origin(int16_t x, int16_t y)
{
    m_origin_x = x;
    m_origin_y = y;
    return *this;
}

DesignBuilder& DesignBuilder::set_card_size(uint16_t width, uint16_t height)
{
    m_card_width = width;
    m_card_height = height;
    return *this;
}

size_t DesignBuilder::add_object(const Object& object)
{
    m_objects.push_back(object);
    return m_objects.size() - 1;
}

size_t DesignBuilder::add_number(uint8_t kind, std::string name, uint8_t display_flags, uint8_t decimals)
{
    Object o;
    o.kind = kind;
    o.name = std::move(name);
    // Display flags fill the low byte and decimals the high byte: flags 0x01 with 2 decimals give
    // 0x0201.
    o.kind_word = static_cast<uint16_t>(display_flags | (decimals << 8));
    return add_object(o);
}

size_t DesignBuilder::add_text(std::string name, uint16_t declared_length)
{
    Object o;
    o.kind = design::kText;
    o.name = std::move(name);
    o.kind_word = declared_length;
    return add_object(o);
}

size_t DesignBuilder::add_number_list(uint8_t kind, std::string name, uint16_t capacity, ListForm form)
{
    Object o;
    o.kind = kind;
    o.flags = design::kListVariable;
    // A detached list's variable is a 10-byte cell instead of an inline header and items.
    o.options = form == ListForm::Detached ? design::kDetachedList : 0;
    o.name = std::move(name);
    o.capacity = capacity;
    return add_object(o);
}

size_t DesignBuilder::add_text_list(std::string name, uint16_t declared_length, ListForm form)
{
    Object o;
    o.kind = design::kText;
    o.flags = design::kListVariable;
    o.options = form == ListForm::Detached ? design::kDetachedList : 0;
    o.name = std::move(name);
    o.kind_word = declared_length;
    return add_object(o);
}

size_t DesignBuilder::add_check_boxes(
    std::string name, const std::vector<std::string>& labels, BoxKind kind, uint8_t per_row)
{
    Object o;
    o.kind = design::kCheckBoxGroup;
    o.flags = kind == BoxKind::CheckBoxes ? design::kCheckBoxes : 0;
    o.name = std::move(name);
    // Boxes per row go in the low byte and the label count in the high byte: 3 labels at 2 per row
    // give 0x0302.
    o.kind_word = static_cast<uint16_t>(per_row | (labels.size() << 8));
    size_t index = add_object(o);
    // The entry is added with the group as owner, so build() writes the entry's offset into the
    // group's extra word; the width and height here are the object's defaults.
    std::vector<uint8_t> entry = { design::kDisplayText, design::kCheckBoxLabels, 0, 0 };
    append_u16(entry, 0); // gaps between columns and rows
    append_u16(entry, 0);
    append_u16(entry, o.width);
    append_u16(entry, o.height);
    for (const std::string& label : labels)
        append_text(entry, label);
    finish_length(entry, design::display::kLength);
    add_entry(std::move(entry), index);
    return index;
}

size_t DesignBuilder::add_card_link(std::string name, std::string label)
{
    Object o;
    o.kind = design::kCardLink;
    o.name = std::move(name);
    size_t index = add_object(o);
    std::vector<uint8_t> entry = { design::kDisplayText, design::kLinkLabel, 0, 0 };
    append_text(entry, label);
    finish_length(entry, design::display::kLength);
    add_entry(std::move(entry), index);
    return index;
}

size_t DesignBuilder::add_push_button(std::string name, std::string label, uint8_t close_code)
{
    Object o;
    o.kind = design::kPushButton;
    o.name = std::move(name);
    // The close code takes the variable offset's place; push buttons never advance the data
    // layout, so it uses no room.
    o.variable_offset = close_code;
    size_t index = add_object(o);
    std::vector<uint8_t> entry = { design::kDisplayText, design::kLinkLabel, 0, 0 };
    append_text(entry, label);
    finish_length(entry, design::display::kLength);
    add_entry(std::move(entry), index);
    return index;
}

void DesignBuilder::add_event_binding(size_t object, uint8_t flags, std::string procedure_name)
{
    std::vector<uint8_t> b = binding_head(design::kEventBinding, flags);
    b.push_back(0); // bytes from offset 6 to the end, written below
    b.push_back(6);
    append_u32(b, 0); // the program fills in its procedure's address
    b.push_back(7);
    append_text(b, procedure_name);
    b[design::event_binding::kTailLength] = static_cast<uint8_t>(b.size() - design::event_binding::kTailLength);
    finish_length(b, design::binding::kLength);
    m_bindings.push_back({ { false, object }, std::move(b), false });
}

std::vector<uint8_t> DesignBuilder::font_binding(FontPlace place, uint16_t resource_record, uint32_t file_position)
{
    std::vector<uint8_t> b = binding_head(design::kFontBinding, 0);
    b.push_back(11);
    b.push_back(2);
    // A cardfile font stores a marker dword; a resource font stores its record number between zero
    // bytes and forces the file position to 0.
    if (place == FontPlace::Cardfile) {
        append_u32(b, design::font_binding::kInCardfile);
    } else {
        b.push_back(0);
        append_u16(b, resource_record);
        b.push_back(0);
        file_position = 0;
    }
    b.push_back(4);
    append_u32(b, file_position);
    finish_length(b, design::binding::kLength);
    return b;
}

void DesignBuilder::add_font_binding(size_t object, FontPlace place, uint16_t resource_record, uint32_t file_position)
{
    m_bindings.push_back({ { false, object }, font_binding(place, resource_record, file_position), false });
    m_objects[object].options |= design::kFontBound;
}

void DesignBuilder::add_display_font_binding(
    size_t entry, FontPlace place, uint16_t resource_record, uint32_t file_position)
{
    m_bindings.push_back({ { true, entry }, font_binding(place, resource_record, file_position), false });
    m_entries[entry].bytes[design::display::kFlags] |= design::kFontBoundEntry;
}

// Marked extra, so build() writes the binding's offset from the list start into the object's extra
// word; the stored length counts the closing NUL.
void DesignBuilder::set_text_template(size_t object, std::string template_bytes)
{
    std::vector<uint8_t> b = binding_head(design::kInitialValueBinding, 0);
    append_u16(b, static_cast<uint16_t>(template_bytes.size() + 1));
    append_text(b, template_bytes);
    finish_length(b, design::binding::kLength);
    m_bindings.push_back({ { false, object }, std::move(b), true });
    m_objects[object].flags |= design::kInitialValue;
}

void DesignBuilder::set_list_items(size_t object, uint16_t count, std::string items)
{
    std::vector<uint8_t> b = binding_head(design::kInitialValueBinding, 0);
    // Also extra; the count and the item bytes follow a zero word and a zero byte, and the items
    // are copied as given.
    append_u16(b, 0);
    b.push_back(0);
    append_u16(b, count);
    append_u16(b, 0);
    b.insert(b.end(), items.begin(), items.end());
    finish_length(b, design::binding::kLength);
    m_bindings.push_back({ { false, object }, std::move(b), true });
    m_objects[object].flags |= design::kInitialValue;
}

void DesignBuilder::set_range(size_t object, std::vector<uint8_t> minimum, std::vector<uint8_t> maximum)
{
    std::vector<uint8_t> b = binding_head(design::kRangeBinding, 0);
    append_u16(b, 0);
    b.push_back(0);
    b.insert(b.end(), minimum.begin(), minimum.end());
    b.push_back(0);
    b.insert(b.end(), maximum.begin(), maximum.end());
    finish_length(b, design::binding::kLength);
    m_bindings.push_back({ { false, object }, std::move(b), true });
    // The range flag goes into the kind word rather than the flags byte.
    m_objects[object].kind_word |= design::kRangeBound;
}

size_t DesignBuilder::add_entry(std::vector<uint8_t> bytes, std::optional<size_t> owner)
{
    m_entries.push_back({ std::move(bytes), owner });
    return m_entries.size() - 1;
}

size_t DesignBuilder::add_display_text(Rect rect, std::string text, uint8_t flags)
{
    std::vector<uint8_t> entry = { design::kDisplayText, flags, 0, 0 };
    append_rect(entry, rect);
    append_text(entry, text);
    finish_length(entry, design::display::kLength);
    return add_entry(std::move(entry), std::nullopt);
}

size_t DesignBuilder::add_display_picture(Rect rect, uint32_t picture_number, uint8_t flags)
{
    std::vector<uint8_t> entry = { design::kDisplayPicture, flags, 0, 0 };
    append_rect(entry, rect);
    append_u32(entry, picture_number);
    entry.resize(design::display::kImage + design::display::kImageSize, 0);
    put_u16(entry.data() + design::display::kImage, design::display::kImageSize);
    finish_length(entry, design::display::kLength);
    return add_entry(std::move(entry), std::nullopt);
}

void DesignBuilder::set_initial_value(size_t object, std::vector<uint8_t> bytes)
{
    // Only recorded here; build() copies these into the data area after writing the list headers,
    // so an initial value can overwrite an inline list's header.
    m_initial.emplace_back(object, std::move(bytes));
}

std::vector<uint8_t> DesignBuilder::object_record(size_t index) const
{
    const Object& o = m_objects[index];
    std::vector<uint8_t> r(design::kObjectSize, 0);
    r[design::object::kKind] = o.kind;
    r[design::object::kFlags] = o.flags;
    // The card record carries only its kind, flags and card size; its name, options and other
    // fields stay zero.
    if (index == 0) {
        put_u16(r.data() + design::card_record::kWidth, m_card_width);
        put_u16(r.data() + design::card_record::kHeight, m_card_height);
        return r;
    }
    put_u16(r.data() + design::object::kOptions, o.options);
    put_u16(r.data() + design::object::kX, static_cast<uint16_t>(o.x));
    put_u16(r.data() + design::object::kY, static_cast<uint16_t>(o.y));
    put_u16(r.data() + design::object::kWidth, o.width);
    put_u16(r.data() + design::object::kHeight, o.height);
    // A name longer than the field is cut one byte short, so the zeroed vector keeps a terminating
    // NUL.
    std::memcpy(
        r.data() + design::object::kName, o.name.data(), std::min(o.name.size(), design::object::kNameSize - 1));
    put_u16(r.data() + design::object::kKindWord, o.kind_word);
    put_u16(r.data() + design::object::kCapacity, o.capacity);
    return r;
}

uint32_t DesignBuilder::variable_width_of(size_t index) const
{
    std::vector<uint8_t> record = object_record(index);
    // A temporary record at offset 0 lets the shared variable_width rules size this object.
    return variable_width(ObjectRecord(record.data(), 0));
}

// Variables are laid out in object order. Each object without an explicit offset starts at the
// furthest end reached so far, and explicit offsets are used as given. Widths 2 and 10 place two
// objects at 0 and 2, and an index past the last object returns the data size, 12.
uint16_t DesignBuilder::variable_offset(size_t object) const
{
    uint32_t next = 0;
    for (size_t i = 1; i < m_objects.size(); ++i) {
        const Object& o = m_objects[i];
        uint32_t at = o.variable_offset.value_or(static_cast<uint16_t>(next));
        if (i == object)
            return static_cast<uint16_t>(at);
        // Push buttons are skipped because their offset holds the close code.
        if (o.kind != design::kPushButton)
            next = std::max(next, at + variable_width_of(i));
    }
    return static_cast<uint16_t>(next);
}

// Checks run in order, and only the first problem found is reported.
std::optional<std::string> DesignBuilder::problem() const
{
    if (m_name.size() >= design::kNameSize)
        return "the card name \"" + m_name + "\" is longer than 15 characters";
    // The entry count byte covers objects and display entries together.
    if (m_objects.size() > 0xFF || m_objects.size() + m_entries.size() > 0xFF)
        return std::string("more than 255 objects and display entries");
    for (const Object& o : m_objects) {
        if (o.name.size() >= design::object::kNameSize)
            return "the object name \"" + o.name + "\" is longer than 19 characters";
    }
    for (const PendingBinding& b : m_bindings) {
        size_t limit = b.target.display ? m_entries.size() : m_objects.size();
        // Display bindings are checked against the entries and object bindings against the
        // objects; extra bindings may not name the card record.
        if (b.target.index >= limit || (!b.target.display && b.target.index == 0 && b.is_extra))
            return std::string("a binding names an object that does not exist");
    }
    for (const auto& [object, bytes] : m_initial) {
        if (object == 0 || object >= m_objects.size())
            return std::string("an initial value names an object that does not exist");
    }
    // The 2 bytes are the binding list's end word.
    size_t design_bytes = design::object_offset(m_objects.size()) + 2;
    for (const PendingBinding& b : m_bindings)
        design_bytes += b.bytes.size();
    for (const PendingEntry& e : m_entries)
        design_bytes += e.bytes.size();
    uint32_t data = 0;
    for (size_t i = 1; i < m_objects.size(); ++i) {
        if (m_objects[i].kind != design::kPushButton)
            data = std::max(data, variable_offset(i) + variable_width_of(i));
    }
    // The design and its data share one block whose offsets and total size are 16-bit words.
    if (design_bytes + data > 0xFFFF)
        return std::string("the design and its data area exceed 65535 bytes");
    return std::nullopt;
}

std::vector<uint8_t> DesignBuilder::build() const
{
    // The assert vanishes in release builds, where an invalid design would be laid out without
    // complaint.
    assert(!problem());
    std::vector<uint8_t> out(design::kHeaderSize, 0);
    for (size_t i = 0; i < m_objects.size(); ++i) {
        std::vector<uint8_t> record = object_record(i);
        out.insert(out.end(), record.begin(), record.end());
    }

    // Bindings start right after the last object record.
    size_t binding_offset = out.size();
    // Starts at 2 for the end word.
    size_t bindings_length = 2;
    for (const PendingBinding& b : m_bindings)
        bindings_length += b.bytes.size();
    // Display entries follow the binding list, whose size is known before it is written.
    size_t display_offset = binding_offset + bindings_length;
    std::vector<size_t> entry_offsets;
    // Entry offsets count from the start of the display entries, not from the design start.
    size_t entry_at = 0;
    for (const PendingEntry& e : m_entries) {
        entry_offsets.push_back(entry_at);
        entry_at += e.bytes.size();
    }

    // Records are addressed through out.data() on each call, since inserting into out may move its
    // storage.
    auto record_of = [&](size_t object) { return out.data() + design::object_offset(object); };
    for (const PendingBinding& b : m_bindings) {
        size_t at = out.size();
        out.insert(out.end(), b.bytes.begin(), b.bytes.end());
        // A display target is that entry's design offset; an object target is its record's offset.
        size_t target
            = b.target.display ? display_offset + entry_offsets[b.target.index] : object_offset(b.target.index);
        put_u16(out.data() + at + design::binding::kTarget, static_cast<uint16_t>(target));
        // The extra word holds the binding's offset from the start of the binding list.
        if (b.is_extra)
            put_u16(record_of(b.target.index) + design::object::kExtra, static_cast<uint16_t>(at - binding_offset));
    }
    // The end word follows the last binding; the display entries start here, at display_offset.
    append_u16(out, design::kBindingListEnd);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        out.insert(out.end(), m_entries[i].bytes.begin(), m_entries[i].bytes.end());
        // An owned entry's offset within the display entries goes into its object's extra word.
        if (m_entries[i].owner)
            put_u16(record_of(*m_entries[i].owner) + design::object::kExtra, static_cast<uint16_t>(entry_offsets[i]));
    }

    size_t data_offset = out.size();
    uint32_t data_size = 0;
    for (size_t i = 1; i < m_objects.size(); ++i) {
        uint16_t at = variable_offset(i);
        // Every object, push buttons included, gets its offset written, so a button's record
        // stores its close code.
        put_u16(record_of(i) + design::object::kVariable, at);
        if (m_objects[i].kind != design::kPushButton)
            data_size = std::max(data_size, at + variable_width_of(i));
    }
    // The data area starts zeroed.
    out.resize(data_offset + data_size, 0);
    for (size_t i = 1; i < m_objects.size(); ++i) {
        ObjectRecord record(record_of(i), object_offset(i));
        // Inline lists get their capacity word in the header; detached lists keep an all-zero cell
        // with no block.
        if (record.is_list() && !record.is_detached_list())
            put_u16(out.data() + data_offset + record.variable_offset() + list_header::kCapacity,
                list_capacity_word(record));
    }
    for (const auto& [object, bytes] : m_initial) {
        ObjectRecord record(record_of(object), object_offset(object));
        // Initial bytes longer than the variable are cut to its width.
        size_t n = std::min<size_t>(bytes.size(), variable_width(record));
        std::memcpy(out.data() + data_offset + record.variable_offset(), bytes.data(), n);
    }

    put_u16(out.data() + design::kFlags, m_flags);
    // problem() keeps both counts within a byte.
    out[design::kEntryCount] = static_cast<uint8_t>(m_objects.size() + m_entries.size());
    out[design::kObjectCount] = static_cast<uint8_t>(m_objects.size());
    put_u16(out.data() + design::kTotalSize, static_cast<uint16_t>(out.size()));
    put_u16(out.data() + design::kDataOffset, static_cast<uint16_t>(data_offset));
    put_u16(out.data() + design::kDisplayOffset, static_cast<uint16_t>(display_offset));
    put_u16(out.data() + design::kBindingOffset, static_cast<uint16_t>(binding_offset));
    put_u16(out.data() + design::kOriginX, static_cast<uint16_t>(m_origin_x));
    put_u16(out.data() + design::kOriginY, static_cast<uint16_t>(m_origin_y));
    // The card name is cut like object names, keeping a closing NUL.
    std::memcpy(out.data() + design::kName, m_name.data(), std::min(m_name.size(), design::kNameSize - 1));
    return out;
}

void* DesignBuilder::build_in_block() const
{
    std::vector<uint8_t> bytes = build();
    // Null when no memory is left; otherwise the caller owns the block.
    void* block = TAVALLOC(static_cast<uint32_t>(bytes.size()));
    if (block)
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

} // namespace cards
