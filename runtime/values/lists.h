// Lists inside the run time: finding a list through any of its storage forms, reading and changing
// its items, and the blocks of detached lists. The exported list routines (runtime/tavlib.h) are thin
// faces over these helpers; card records, the cardfile engine, the expression engine and the routine
// libraries call them directly.
//
// Byte layouts are in list_format.h. Items are numbered from 1.
//
// Every reader is bounded by the block that holds the list: a list header inside a registered segment
// (a memory block, a module's data segment) is never read or written past the end of that segment,
// whatever its used-bytes and count words say. A header in memory no segment holds is trusted up to
// the largest list size.
#pragma once

#include "runtime/values/list_format.h"
#include "runtime/values/type_word.h"
#include "runtime/values/value_types.h"

#include <cstdint>
#include <span>

namespace tav {

// The largest number of data bytes a list may hold, from its type word and the capacity that the
// caller gives: width x capacity for numbers; for texts 80 x capacity in a list reference and the
// capacity itself in a cell or header. A result that would not fit in 64 KB with the header becomes
// 65519. Types other than numbers and texts hold nothing.
uint32_t max_data_bytes(uint16_t type_word, uint16_t capacity);

// Whether resolving a list cell may give it its block.
enum class CellUse {
    Allocate, // the first use of a detached list allocates its block
    Read,     // a cell without a block reads as an empty list
};

// A list found through its storage form. A list without a block (a null list reference, a cell whose
// block cannot be had, an unknown storage kind) is a placeholder: it reads as an empty list and every
// change to it is dropped. The view stays valid while the list's block is neither freed nor resized.
class ListView {
public:
    uint8_t* header() const { return m_header; }
    uint8_t* data() const { return m_header + list_format::kHeaderSize; }
    uint8_t type() const { return m_type; }
    bool is_text() const { return m_type == type_code::kText; }
    uint16_t width() const { return number_width(m_type); } // 0 for texts
    bool is_placeholder() const { return m_placeholder; }
    // The most data bytes a change may leave behind: the size rule, bounded by the block.
    uint32_t max_data() const { return m_max_data; }

    uint16_t count() const;
    // Used bytes, bounded by the bytes the block holds after the header.
    uint32_t used() const;
    uint16_t capacity_word() const;

    // Byte offset of item i from the first item; beyond the last item (or for i = 0) the end of the
    // data: used bytes for numbers, the final zero byte of a text list (0 when it is empty).
    uint32_t item_offset(uint16_t item) const;
    // The bytes of item i: a number's width, or a text item's characters without their terminator.
    // Empty when there is no item i.
    std::span<uint8_t> item_bytes(uint16_t item) const;

    // The positions of the current and top items: indices are kept below the count (0 for an empty
    // list) and byte offsets are recomputed from them. Every change below calls this.
    void settle_positions() const;

    // Inserts an empty item at i (0 counts as 1): items i.. move up by one; when i is beyond the count,
    // empty items are added until item i exists. Fails, changing nothing, when i exceeds the header's
    // capacity word or the new items do not fit in the maximum data size.
    bool insert_item(uint16_t item) const;
    // Makes sure item i exists by adding empty items at the end (nothing when it exists already).
    bool pad_to(uint16_t item) const;
    // Removes item i when 1 <= i <= count.
    bool remove_item(uint16_t item) const;
    // Stores a value as item i (0 counts as 1), padding first. A number is copied by its width. A text
    // is taken up to its first byte below 14 that is no tab mark (a carriage return that ends it is
    // taken along) and cut to what still fits; a replaced last item keeps no terminator.
    // REQUIRES: a number value holds its width in bytes; a text value is ended by a byte below 14 and
    // its tab marks are whole (three bytes). Returns whether the item was stored (a cut text counts).
    bool replace_item(uint16_t item, const uint8_t* value) const;

    // The bytes of the longest run of whole items from the first that fits in `limit` data bytes
    // together with a text list's final zero (which the result does not count); `items` receives how
    // many items that is.
    uint32_t fitting_prefix(uint32_t limit, uint16_t* items) const;
    // Cuts the list to the whole items that fit in `limit` data bytes; a text list keeps its final
    // zero. Nothing changes when the list fits already.
    void truncate_to(uint32_t limit) const;

private:
    friend ListView list_view_at(uint8_t type, uint32_t max_data, uint8_t* header);
    friend ListView resolve_list(uint16_t type_word, uint16_t capacity, void* list, CellUse use);

    uint32_t text_end() const;
    uint32_t next_item_start(uint32_t from) const;
    bool make_room(uint32_t at, uint32_t bytes, uint32_t limit) const;
    void remove_bytes(uint32_t at, uint32_t bytes) const;
    void set_used(uint32_t used) const;
    void set_count(uint16_t count) const;
    uint32_t offset_of_index(uint16_t index) const;

    uint8_t* m_header = nullptr;
    uint8_t m_type = 0;
    uint32_t m_max_data = 0;
    uint32_t m_room = 0; // bytes after the header that may be read
    bool m_placeholder = true;
};

// Resolves a list argument of the exported routines: a type word (low byte the element type, high byte
// the storage kind), the caller's capacity and the list variable. A cell without a block gets one of
// maximum data bytes + 16 with the capacity word set (CellUse::Allocate), or reads as empty.
ListView resolve_list(uint16_t type_word, uint16_t capacity, void* list, CellUse use = CellUse::Allocate);

// A view of a list header that the caller has already found, allowing max_data bytes of data.
ListView list_view_at(uint8_t type, uint32_t max_data, uint8_t* header);

// Copies the header and data of `from` into `to`, which keeps its capacity word. A list longer than the
// target's maximum data keeps the whole items that fit (a text list its final zero), its count made to
// agree. Nothing happens when the target is a placeholder or both are one list.
void copy_list_contents(const ListView& to, const ListView& from);

// The run time's placeholder header: 16 zero bytes followed by zero data. It is cleared every time a
// list resolves to it, so what a caller wrote there is dropped.
uint8_t* placeholder_header();

// Detached lists. A cell's block belongs to the cell, except when flag kCellShared says it belongs to
// another card's list.

// The block of a detached list, or null when it has none.
uint8_t* cell_block(const uint8_t* cell);
// The block of a detached list, allocated on first use with room for the list's maximum data size (by
// type and capacity, as for storage kind 1) and its capacity word set; null when there is no memory.
uint8_t* detached_list_block(uint8_t* cell, uint8_t type, uint16_t capacity);
// Gives a detached list's block back (not when it is shared) and zeroes the cell's flags and block
// pointer; the stored-list number stays.
void free_detached_list(uint8_t* cell);

} // namespace tav
