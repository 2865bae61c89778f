// Views over a card descriptor (a card design followed by its data area) that read and write its
// parts in place. Designs come from cardfiles and other programs, so every part a view hands out has
// been checked to lie inside the descriptor: a view never reaches past the block that holds the card
// or past the card's total size, and a part that does not fit is refused (an empty optional or span).
//
// A view does not own the bytes. It stays valid while the block that holds the card does.
#pragma once

#include "runtime/designs/design_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace cards {

// Zero-terminated text inside `bytes`, without the zero; the whole span when no zero ends it.
std::string_view bounded_text(std::span<const uint8_t> bytes);

// One 0x30-byte object record.
class ObjectRecord {
public:
    // The record at `address` when it lies in a registered block with a whole record behind it.
    static std::optional<ObjectRecord> at(void* address);
    ObjectRecord(uint8_t* bytes, uint16_t design_offset) : m_bytes(bytes), m_offset(design_offset) { }

    uint8_t* bytes() const { return m_bytes; }
    std::span<uint8_t> span() const { return { m_bytes, design::kObjectSize }; }
    // Offset of the record from the start of its design (0 when read through at()).
    uint16_t design_offset() const { return m_offset; }

    uint8_t kind() const { return m_bytes[design::object::kKind]; }
    uint8_t flags() const { return m_bytes[design::object::kFlags]; }
    uint16_t options() const;
    int16_t x() const;
    int16_t y() const;
    uint16_t width() const;
    uint16_t height() const;
    uint16_t extra_offset() const;
    uint16_t variable_offset() const;
    std::string_view name() const;
    uint16_t kind_word() const;
    uint16_t list_capacity() const;

    bool has_variable() const { return kind() != design::kPushButton && kind() != design::kCardRecord; }
    // Push buttons and the card record hold no variable, whatever their flags say.
    bool is_list() const { return has_variable() && (flags() & design::kListVariable); }
    bool is_detached_list() const { return is_list() && (options() & design::kDetachedList); }
    // Texts: the declared length n (at most n - 1 characters and a zero).
    uint16_t declared_length() const { return kind_word(); }
    uint8_t boxes_in_group() const { return static_cast<uint8_t>(kind_word() >> 8); }
    uint8_t boxes_per_row() const { return static_cast<uint8_t>(kind_word() & 0xFF); }

    void set_name_mapping(uint16_t object_offset, uint16_t variable_offset, uint16_t bytes);

private:
    uint8_t* m_bytes;
    uint16_t m_offset;
};

// One binding of the binding list: at least its 6-byte head, and as long as its length word says.
class Binding {
public:
    Binding(uint8_t* bytes, uint16_t length, uint16_t design_offset)
        : m_bytes(bytes)
        , m_length(length)
        , m_offset(design_offset)
    {
    }

    uint8_t* bytes() const { return m_bytes; }
    std::span<uint8_t> span() const { return { m_bytes, m_length }; }
    uint16_t length() const { return m_length; }
    uint16_t design_offset() const { return m_offset; }
    uint8_t type() const { return m_bytes[design::binding::kType]; }
    uint8_t flags() const { return m_bytes[design::binding::kFlags]; }
    uint16_t target() const;

private:
    uint8_t* m_bytes;
    uint16_t m_length;
    uint16_t m_offset;
};

// One display entry: at least its 4-byte head, and as long as its length word says.
class DisplayEntry {
public:
    DisplayEntry(uint8_t* bytes, uint16_t length, uint16_t design_offset)
        : m_bytes(bytes)
        , m_length(length)
        , m_offset(design_offset)
    {
    }

    uint8_t* bytes() const { return m_bytes; }
    std::span<uint8_t> span() const { return { m_bytes, m_length }; }
    uint16_t length() const { return m_length; }
    uint16_t design_offset() const { return m_offset; }
    uint8_t type() const { return m_bytes[design::display::kType]; }
    uint8_t flags() const { return m_bytes[design::display::kFlags]; }
    // Referred to from an object record (a label), never painted by itself.
    bool is_object_extra() const { return flags() & design::kObjectExtraMask; }

    struct Rect {
        int16_t x, y, width, height;
    };
    // The rectangle of a display text or picture; empty when the entry is too short for one.
    std::optional<Rect> rect() const;
    // The text of a display text (entry offset 0x0C) or of a link's label (offset 4), bounded by
    // the entry; empty when the entry is too short.
    std::string_view text() const;
    std::string_view label() const;
    // The labels of a check box group, one per box, as far as the entry holds them.
    std::vector<std::string_view> box_labels() const;

private:
    uint8_t* m_bytes;
    uint16_t m_length;
    uint16_t m_offset;
};

class CardDesign {
public:
    // The descriptor at `card`, bounded by the block that holds it and by its total-size word.
    // Empty when `card` lies in no registered block or the block cannot hold a card header.
    static std::optional<CardDesign> of(void* card);
    // As of(), after following unknown cards to the card they stand for. Empty when an unknown
    // card names no card (or unknown cards name each other in a loop).
    static std::optional<CardDesign> resolve(void* card);
    // The last card of the chain of unknown cards that starts at `card`: the card used, or an
    // unknown card that names no card. Empty when `card` cannot be read or the chain loops.
    static std::optional<CardDesign> follow(void* card);
    // A view over bytes that are not in a registered block (tests, tools), bounded by the span and
    // by the total-size word. Empty when the span cannot hold a card header.
    static std::optional<CardDesign> over(std::span<uint8_t> bytes);

    uint8_t* base() const { return m_bytes; }
    // The descriptor's extent: the smaller of its total-size word and what its block holds.
    uint32_t size() const { return m_size; }
    std::span<uint8_t> bytes() const { return { m_bytes, m_size }; }

    uint16_t flags() const;
    bool is_unknown() const { return flags() & design::kUnknownCard; }
    uint8_t entry_count() const { return m_bytes[design::kEntryCount]; }
    uint8_t object_count() const { return m_bytes[design::kObjectCount]; }
    uint16_t total_size() const;
    uint16_t data_offset() const;
    uint16_t display_offset() const;
    uint16_t binding_offset() const;
    std::string_view name() const;
    // Where the design proper ends: the data-area offset, or the extent when that is smaller.
    // Object records, bindings and display entries must lie before it.
    uint32_t design_end() const;

    // Unknown cards: the far pointer to the card used instead (0 when none or not held).
    uint32_t unknown_target() const;
    void set_unknown_target(uint32_t far);

    // Object record `index` (0 = the card record), when the header counts it and it fits.
    std::optional<ObjectRecord> object(size_t index) const;
    // The object records that fit, in record order (the card record first).
    std::vector<ObjectRecord> objects() const;
    // The object record at a design offset, when it is one of the design's records.
    std::optional<ObjectRecord> object_at_offset(uint32_t design_offset) const;

    // The card's width and height from the card record, as stored (no line-unit conversion).
    std::optional<uint16_t> card_width() const;
    std::optional<uint16_t> card_height() const;

    // The binding at an offset from the start of the binding list, when it fits.
    std::optional<Binding> binding_at(uint32_t list_offset) const;
    // The bindings in list order, up to the 0xFFFF end mark or the first one that does not fit.
    std::vector<Binding> bindings() const;
    // The first binding whose type is `type_low` (or `type_high` when that is not 0) and whose
    // target is `design_offset`.
    std::optional<Binding> find_binding(uint8_t type_low, uint8_t type_high, uint16_t design_offset) const;

    // The display entry at an offset from the start of the display list, when it fits.
    std::optional<DisplayEntry> display_entry_at(uint32_t list_offset) const;
    // The display entries (entry count minus object count of them) as far as they fit.
    std::vector<DisplayEntry> display_entries() const;

    // The data area: from the data-area offset to the extent; empty when the offset lies beyond it.
    std::span<uint8_t> data_area() const;
    // `width` bytes of the data area at `offset`; empty when they do not all fit.
    std::span<uint8_t> data_at(uint32_t offset, uint32_t width) const;
    // The variable of `object` in this card's data area, as wide as the object's variable; empty
    // when it does not fit.
    std::span<uint8_t> variable(const ObjectRecord& object) const;

    // The cell of the detached list of `object` in this card, when it lies inside the data area and
    // no other variable of the card shares its bytes; empty otherwise. A cell's block pointer decides
    // which block is written and freed, so a damaged design must not be able to steer it through an
    // overlapping variable.
    std::span<uint8_t> list_cell(const ObjectRecord& object) const;

    // True when the parts follow each other as every design's do: the binding list right after the
    // object records, the display list right after the binding list's end mark, the data area right
    // after the last display entry.
    bool arrangement_holds() const;

private:
    CardDesign(uint8_t* bytes, uint32_t size) : m_bytes(bytes), m_size(size) { }
    static std::optional<CardDesign> bounded(uint8_t* bytes, uint32_t available);

    uint8_t* m_bytes;
    uint32_t m_size;
};

} // namespace cards
