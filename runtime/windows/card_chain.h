// The chain of card instances and display-object blocks of a window (window word 0), and the
// lookups that the card display, the object controls and the display objects share.
#pragma once

#include "platform/types.h"
#include "runtime/designs/design_reader.h"
#include "runtime/windows/card_instance_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace windows {

// A view over one element of the chain. Elements live in TAVALLOC blocks; a view never reaches past
// its block.
class ChainElement {
public:
    explicit ChainElement(uint8_t* bytes) : m_bytes(bytes) { }
    // The element at a far pointer, when its block can hold its head (and its entries).
    static std::optional<ChainElement> at(uint32_t far);

    uint8_t* bytes() const { return m_bytes; }
    uint32_t far() const;
    bool is_display_block() const { return word(instance_format::kFirstId) == instance_format::kDisplayBlockMark; }
    uint16_t word(size_t offset) const;
    void set_word(size_t offset, uint16_t value) const;
    uint32_t dword(size_t offset) const;
    void set_dword(size_t offset, uint32_t value) const;

    uint16_t first_id() const { return word(instance_format::kFirstId); }
    // Window entries that the block holds (never more than its size allows).
    uint16_t entry_count() const;
    uint8_t* entry(size_t k) const { return m_bytes + instance_format::kHeaderSize + instance_format::kEntrySize * k; }
    uint32_t card_far() const { return dword(instance_format::kCard); }
    void* card() const;
    uint32_t cardfile() const { return dword(instance_format::kCardfile); }
    bool has_cardfile() const { return cardfile() != 0 && cardfile() != 0xFFFFFFFF; }
    uint16_t inactivity() const { return word(instance_format::kInactivity); }

private:
    uint8_t* m_bytes;
};

// The elements of a window's chain in order (the walk stops at an element it cannot read or at a
// loop).
std::vector<ChainElement> chain_of(HWND window);
// The card instance of `card` in the window (display-object blocks skipped).
std::optional<ChainElement> find_instance(HWND window, const void* card);
// A new instance of n entries appended at the end of the chain, with its identifiers; empty when no
// memory.
std::optional<ChainElement> append_instance(HWND window, void* card, uint16_t entries);
// Appends an already made element (a display-object block) at the end of the chain.
void append_element(HWND window, ChainElement element);
// Takes the element out of the chain and frees it.
void unlink_element(HWND window, ChainElement element);
// Fixes the neighbours' links of an element whose block moved.
void relink_element(HWND window, ChainElement element);

// The card window of a control: its parent, or the parent's parent when the parent is a card's own
// child window (class name beginning "TavEW").
HWND card_window_of(HWND control);

// An object control found in its card window.
struct LocatedControl {
    HWND card_window = 0;
    ChainElement instance { nullptr };
    uint8_t* entry = nullptr;
    cards::CardDesign card;
    cards::ObjectRecord object;
    uint16_t box = 0;
};
std::optional<LocatedControl> locate_control(HWND control);
// The control with identifier `id` in the card window (the instance whose range holds it).
std::optional<LocatedControl> locate_identifier(HWND card_window, uint16_t id);

// The card behind a card argument: unknown cards followed; empty when none.
std::optional<cards::CardDesign> card_of(void* card);

// A cardfile handle argument as the instance keeps it: 0, 0xFFFFFFFF, or the handle's far pointer.
uint32_t cardfile_word(uintptr_t handle);
void* cardfile_pointer(uint32_t word);

} // namespace windows
